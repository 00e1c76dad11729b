// Odd files told truly, the same way wherever they are judged: the local listing's trial
// conversions (sample and table) and the drive's slot view. Silence has no pitch, the
// first fmt and data chunks are the file's, frames are counted as they are decoded, an
// unknown sub-format is named, and a file shorter than its header says is no valid slot
// file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/slot_file_status.hpp"
#include "formats/wav_file.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

using fixture::Bytes;
using fixture::Format;
using fixture::Riff;

// What one judge says: its note when it takes the file, its refusal when not.
struct Verdict {
  bool ok = false;
  std::string text;
};

Verdict taken(std::string text) {
  return {true, std::move(text)};
}
Verdict refused(std::string text) {
  return {false, std::move(text)};
}

// A converted file's note counts as taken, and a conversion error's text as refused.
Verdict judged(const Result<ConvertedWav>& converted) {
  return converted ? taken(converted->note) : refused(converted.error());
}

// The drive's slot view: a file the reader refuses shows the reader's text.
Verdict slot_view(std::string_view kind, const Bytes& file) {
  // The reader's refusal is reported in its own words here, which is why bad block aligns and
  // sub-formats read the same in all three judges.
  const auto header = parse_wav(file);
  if (!header) return refused(header.error());
  const SlotFileStatus status = wav_slot_status(kind, *header);
  return {status.valid, status.detail};
}

// The fixture's other defaults make this 16-bit mono PCM, as the block-align messages below show
// (1 ch × 2 bytes).
constexpr Format MONO_22K{.rate = 22050};

Bytes pcm16(const std::vector<float>& values) {
  // Format code 1 at 16 bits; the float case passes 3 and 32 in the same places.
  return fixture::encode(values, 1, 16);
}

// An extensible 16-bit mono fmt body whose sub-format is `guid`.
Bytes extensible_with(const std::array<std::uint8_t, 16>& guid) {
  // A 40-byte extensible fmt body keeps its 16-byte sub-format at offsets 24 to 39, which the copy
  // overwrites.
  Bytes body = fixture::fmt_body({.rate = 22050, .extensible_body = 40});
  std::copy(guid.begin(), guid.end(), body.begin() + 24);
  return body;
}

struct Case {
  const char* name;
  Bytes file;
  Verdict sample;
  Verdict table;  // by the Pitch method
  Verdict drive_sample;
};

TEST(OddWav, IsToldTrulyByEveryJudge) {
  // 4800 samples of a 440 Hz sine at 22050 Hz, the tone whose pitch the judges report as 440.00Hz.
  const std::vector<float> tone = fixture::sine(440.0, 22050, 4800);
  // 4800 16-bit samples of zero, 2 bytes each.
  const Bytes silence = Riff().fmt(MONO_22K).data(Bytes(2 * 4800)).bytes();
  // A constant 0.25 has no pitch; sample conversion still normalizes it, while the silence case
  // shows no such step.
  const Bytes offset = Riff().fmt(MONO_22K).data(pcm16(std::vector<float>(4800, 0.25f))).bytes();
  // 32-bit floats at the smallest denormal are converted down to 16 bits, and the drive view
  // refuses them because they are not 16-bit mono PCM.
  const Bytes denormals =
      fixture::wav_file({.format = 3, .rate = 22050, .bits = 32},
                        std::vector<float>(4800, std::numeric_limits<float>::denorm_min()));
  const Bytes plain_tone = Riff().fmt(MONO_22K).data(pcm16(tone)).bytes();
  const Verdict tone_sample = taken("normalized・f0 440.00Hz");
  const Verdict tone_table = taken("pitch 440.00Hz, 64 cycles → 64×128");
  // What the drive view says of a valid 16-bit mono sample file.
  const Verdict not_imported = taken("not imported yet (pedal converts after eject)");
  const std::array<std::uint8_t, 16> pcm_code_other_tail{
      1, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x72};
  const std::array<std::uint8_t, 16> adpcm_guid{2,    0,    0,    0,    0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  const std::array<std::uint8_t, 16> other_guid{0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xD3, 0x11,
                                                0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

  // The cut-short case declares 100000 data bytes but holds 101, which makes 50 whole 16-bit
  // samples. The sample conversion takes those, the table needs at least 64 and refuses them, and
  // the drive view refuses the file outright.
  const Case cases[] = {
      {"all-zero PCM", silence, taken("pitch not found"),
       taken("pitch not found → sliced 4800smp → 64×128"), not_imported},
      {"a DC offset", offset, taken("normalized・pitch not found"),
       taken("pitch not found → sliced 4800smp → 64×128"), not_imported},
      {"denormal floats", denormals, taken("32bit→16bit・normalized・pitch not found"),
       taken("pitch not found → sliced 4800smp → 64×128"), refused("not 16-bit mono PCM")},
      {"a tone, then a second data chunk of 10 samples",
       Riff().fmt(MONO_22K).data(pcm16(tone)).data(Bytes(20)).bytes(), tone_sample, tone_table,
       not_imported},
      {"a second fmt chunk after the data",
       Riff().fmt(MONO_22K).data(pcm16(tone)).fmt({.format = 3, .channels = 2, .bits = 32}).bytes(),
       tone_sample, tone_table, not_imported},
      {"the plain tone both of those hold", plain_tone, tone_sample, tone_table, not_imported},
      {"a block align over the frame",
       Riff().fmt({.rate = 22050, .block_align = 6}).data(pcm16(tone)).bytes(),
       refused("bad fmt (block align 6, but 1 ch × 2 bytes = 2)"),
       refused("bad fmt (block align 6, but 1 ch × 2 bytes = 2)"),
       refused("bad fmt (block align 6, but 1 ch × 2 bytes = 2)")},
      {"a block align under the frame",
       Riff().fmt({.channels = 2, .rate = 22050, .block_align = 2}).data(Bytes(4 * 8192)).bytes(),
       refused("bad fmt (block align 2, but 2 ch × 2 bytes = 4)"),
       refused("bad fmt (block align 2, but 2 ch × 2 bytes = 4)"),
       refused("bad fmt (block align 2, but 2 ch × 2 bytes = 4)")},
      {"a float file whose block align is not its channels × sample size",
       Riff()
           .fmt({.format = 3, .channels = 2, .rate = 22050, .bits = 32, .block_align = 4})
           .data(fixture::encode(fixture::sine(440.0, 22050, 4800, 0.5f, 2), 3, 32))
           .bytes(),
       refused("bad fmt (block align 4, but 2 ch × 4 bytes = 8)"),
       refused("bad fmt (block align 4, but 2 ch × 4 bytes = 8)"),
       refused("bad fmt (block align 4, but 2 ch × 4 bytes = 8)")},
      {"a sub-format that shares only the PCM code",
       Riff().chunk("fmt ", extensible_with(pcm_code_other_tail)).data(pcm16(tone)).bytes(),
       refused("unsupported sub-format 00000001-0000-0010-8000-00aa00389b72"),
       refused("unsupported sub-format 00000001-0000-0010-8000-00aa00389b72"),
       refused("unsupported sub-format 00000001-0000-0010-8000-00aa00389b72")},
      {"another sub-format beginning with 1",
       Riff().chunk("fmt ", extensible_with(other_guid)).data(pcm16(tone)).bytes(),
       refused("unsupported sub-format 00000001-0721-11d3-8644-c8c1ca000000"),
       refused("unsupported sub-format 00000001-0721-11d3-8644-c8c1ca000000"),
       refused("unsupported sub-format 00000001-0721-11d3-8644-c8c1ca000000")},
      {"the sub-format of another known code",
       Riff().chunk("fmt ", extensible_with(adpcm_guid)).data(pcm16(tone)).bytes(),
       refused("unsupported sub-format 00000002-0000-0010-8000-00aa00389b71"),
       refused("unsupported sub-format 00000002-0000-0010-8000-00aa00389b71"),
       refused("unsupported sub-format 00000002-0000-0010-8000-00aa00389b71")},
      {"the PCM sub-format itself",
       Riff().fmt({.rate = 22050, .extensible_body = 40}).data(pcm16(tone)).bytes(), tone_sample,
       tone_table, not_imported},
      {"a data chunk cut short",
       Riff().fmt(MONO_22K).chunk("data", Bytes(101, 0x11), 100000, false).bytes(),
       taken("normalized・pitch not found"), refused("too short (50 samples, need ≥64)"),
       refused("cut short (data chunk holds 101 of its 100000 bytes)")},
  };
  // The flag and the text are compared separately, so a failure shows which of the two differs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ConvertedWav> sample = convert_sample_wav(c.file);
    const Verdict sample_verdict = judged(sample);
    EXPECT_EQ(sample_verdict.ok, c.sample.ok);
    EXPECT_EQ(sample_verdict.text, c.sample.text);
    const Verdict table = judged(convert_table_wav(c.file, TableMethod::Pitch));
    EXPECT_EQ(table.ok, c.table.ok);
    EXPECT_EQ(table.text, c.table.text);
    const Verdict drive = slot_view("sample", c.file);
    EXPECT_EQ(drive.ok, c.drive_sample.ok);
    EXPECT_EQ(drive.text, c.drive_sample.text);
    // A refused conversion places no file, so there is nothing to read back.
    if (!sample) continue;
    // A pitch is written into the placed file exactly when one was found.
    const auto placed = parse_wav(sample->wav);
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_EQ(placed->icmt.has_value(), sample->has_f0);
    // The note names "f0 " exactly when a pitch was found, which ties has_f0 to the expected text.
    EXPECT_EQ(sample->has_f0, c.sample.text.find("f0 ") != std::string::npos);
  }
}

// A table file cut short is refused by the slot view as a sample file is, though what it
// holds comes to a table's length.
TEST(OddWav, ATableFileCutShortIsNoValidSlotFile) {
  // The data chunk declares 16386 bytes but holds 16384, which is 8192 samples, the size of a
  // 64×128 table.
  const Bytes cut = Riff().fmt(MONO_22K).data(Bytes(2 * 8192), 2 * 8192 + 2).bytes();
  const Verdict drive = slot_view("table", cut);
  EXPECT_FALSE(drive.ok);
  EXPECT_EQ(drive.text, "cut short (data chunk holds 16384 of its 16386 bytes)");
  // The same content with a header that matches it is valid and shows its table size.
  const Verdict whole = slot_view("table", Riff().fmt(MONO_22K).data(Bytes(2 * 8192)).bytes());
  EXPECT_TRUE(whole.ok);
  EXPECT_EQ(whole.text, "64×128");
}

}  // namespace
}  // namespace vesparo
