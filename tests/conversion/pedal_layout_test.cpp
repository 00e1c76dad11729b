// Only a file laid out exactly as the pedal reads it goes into a slot byte for byte:
// headers that lie about sizes, chunks or format are written anew, for both kinds.

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/wav_layout.hpp"

#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vesparo {
namespace {

using namespace fixture;

// The length every rewritten table must have; a table's clean file is built from exactly this many
// frames, so that in each hostile row only the header is at fault.
constexpr std::uint32_t TABLE_LENGTH = 8192;

// The samples of the file the row starts from: a sample with its pitch comment, a
// table of a table's length.
Bytes samples_of(const std::string& kind) {
  // A sample gets 4000 frames, matching the end frame 3999 in its comment; a table gets exactly
  // TABLE_LENGTH frames; both hold a 220 Hz sine at 48 kHz.
  const std::size_t frames = kind == "sample" ? 4000 : TABLE_LENGTH;
  return encode(sine(220.0, 48000.0, frames), 1, 16);
}

std::string comment_of(const std::string& kind) {
  // Start frame 0, end frame 3999 and the sine's frequency 220.00; a table never gets a comment,
  // because with_comment skips it.
  return kind == "sample" ? "0,3999,220.00" : "";
}

// Only samples get the comment chunk, so each row's file differs from the clean one of its kind
// only in the fault it names.
void with_comment(Riff& riff, const std::string& kind) {
  if (kind == "sample") riff.comment(comment_of(kind));
}

// One malformed file per row; build returns that file for either kind, so every fault is tried on
// both a sample and a table.
struct HostileRow {
  std::string name;
  std::function<Bytes(const std::string& kind)> build;
};

// `riff_size` puts another size than the file's into the RIFF header.
Bytes plain(const std::string& kind, Format f = {},
            std::optional<std::uint32_t> riff_size = std::nullopt) {
  // With no riff_size, Riff::bytes chooses the header size itself; that gives the clean file the
  // first test expects to pass through unchanged.
  Riff riff;
  riff.fmt(f).data(samples_of(kind));
  with_comment(riff, kind);
  return riff.bytes(riff_size);
}

// Each entry is an 8-byte "junk" chunk header whose body length is 0, so 400 of them add 3200
// bytes between fmt and data.
Bytes junk_chunks(std::size_t count) {
  Bytes junk;
  for (std::size_t i = 0; i < count; ++i) {
    put_text(junk, "junk");
    put_u32(junk, 0);
  }
  return junk;
}

std::vector<HostileRow> hostile_rows() {
  return {
      {"RIFF size 0xFFFFFFF0", [](const std::string& k) { return plain(k, {}, 0xFFFFFFF0u); }},
      {"RIFF size 0xFFFFFFFF", [](const std::string& k) { return plain(k, {}, 0xFFFFFFFFu); }},
      {"data size 0xFFFFFFFF",
       [](const std::string& k) {
         // In a sample the comment chunk is placed before the data chunk, whose declared size then
         // runs past the end of the file.
         Riff riff;
         if (k == "sample")
           riff.fmt({}).comment(comment_of(k));
         else
           riff.fmt({});
         riff.data(samples_of(k), 0xFFFFFFFFu);
         return riff.bytes();
       }},
      {"RIFF size short of the file, chunks whole to its end",
       [](const std::string& k) {
         // This is the declared size of the clean file: its length minus the 8-byte RIFF header.
         // Two bytes less lets the last chunk reach past the declared end, while the chunks still
         // fill the file exactly.
         const auto whole = static_cast<std::uint32_t>(plain(k).size() - 8);
         return plain(k, {}, whole - 2);
       }},
      {"block_align 0", [](const std::string& k) { return plain(k, Format{.block_align = 0}); }},
      {"data before fmt",
       [](const std::string& k) {
         Riff riff;
         riff.data(samples_of(k)).fmt({});
         with_comment(riff, k);
         return riff.bytes();
       }},
      {"400 junk chunks",
       [](const std::string& k) {
         Riff riff;
         riff.fmt({}).raw(junk_chunks(400)).data(samples_of(k));
         with_comment(riff, k);
         return riff.bytes();
       }},
      {"odd data length",
       [](const std::string& k) {
         Bytes data = samples_of(k);
         // One extra byte makes the data length odd, which no whole number of 16-bit mono frames
         // fills.
         data.push_back(0x7F);
         Riff riff;
         riff.fmt({}).data(data);
         with_comment(riff, k);
         return riff.bytes();
       }},
      {"bytes after the RIFF",
       [](const std::string& k) {
         Bytes file = plain(k);
         file.insert(file.end(), {1, 2, 3, 4});
         // file.size() − 12 equals the clean file's own RIFF size, so the declared RIFF ends just
         // before the four appended bytes.
         const std::uint32_t size = static_cast<std::uint32_t>(file.size() - 12);
         std::memcpy(file.data() + 4, &size, 4);
         return file;
       }},
      {"1 Hz", [](const std::string& k) { return plain(k, Format{.rate = 1}); }},
      {"extensible", [](const std::string& k) { return plain(k, Format{.extensible_body = 40}); }},
  };
}

// Samples go to the sample converter; every other kind is converted as a table with the Auto
// method.
Result<ConvertedWav> convert(const std::string& kind, const Bytes& file) {
  if (kind == "sample") return convert_sample_wav(file);
  return convert_table_wav(file, TableMethod::Auto);
}

TEST(PedalLayout, APlainFileIsTakenAsItIsAndEveryLyingOneIsWrittenAnew) {
  for (const std::string kind : {"sample", "table"}) {
    SCOPED_TRACE(kind);
    // The well-formed file must come back unchanged and not be marked as converted.
    const Bytes clean = plain(kind);
    Result<ConvertedWav> kept = convert(kind, clean);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_FALSE(kept->converted);
    EXPECT_EQ(kept->wav, clean);

    for (const auto& row : hostile_rows()) {
      SCOPED_TRACE(row.name);
      const Bytes file = row.build(kind);
      Result<ConvertedWav> result = convert(kind, file);
      ASSERT_TRUE(result) << result.error();
      EXPECT_TRUE(result->converted);
      // Output that differs from the input shows the header was written anew, not passed through.
      EXPECT_NE(result->wav, file);
      MemorySource written(result->wav);
      EXPECT_TRUE(has_pedal_layout(written));
      Result<WavHeader> header = parse_wav(result->wav);
      ASSERT_TRUE(header) << header.error();
      EXPECT_TRUE(is_pcm16_mono(*header));
      // Tables must also come out at TABLE_LENGTH frames and 48 kHz, whatever rate the row
      // declared, 1 Hz included.
      if (kind == "table") {
        EXPECT_EQ(header->frames, TABLE_LENGTH);
        EXPECT_TRUE(header->sample_rate == 48000u);
      }
    }
  }
}

// A table whose samples are the pedal's already keeps them exactly under its new header.
TEST(PedalLayout, ATableRewrittenForItsHeaderKeepsItsSamples) {
  const Bytes samples = samples_of("table");
  Riff riff;
  riff.fmt({}).data(samples);
  // Only the RIFF size is false here, so the header is rewritten and every byte after the 44-byte
  // header must equal the original samples.
  Result<ConvertedWav> result = convert_table_wav(riff.bytes(0xFFFFFFFFu), TableMethod::Slice);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->note, "header rewritten (length OK)");
  EXPECT_EQ(Bytes(result->wav.begin() + 44, result->wav.end()), samples);
}

TEST(PedalLayout, AFileTheReaderRefusesIsRefusedWithItsReason) {
  Riff riff;
  // The reader refuses a bits value of 0, and both converters must return its message as it is
  // instead of rewriting the file.
  riff.fmt(Format{.bits = 0}).data(samples_of("table"));
  for (const std::string kind : {"sample", "table"}) {
    Result<ConvertedWav> result = convert(kind, riff.bytes());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "bad fmt (ch/bits = 0)");
  }
}

}  // namespace
}  // namespace vesparo
