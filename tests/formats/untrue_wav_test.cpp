// Files whose header or samples do not say what is true, and files that change while they
// are read: each is refused with a text that says why, for a sample slot and a table slot
// alike, while its honest neighbours still go through.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/wav_file.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

using fixture::Bytes;
using fixture::Format;
using fixture::Riff;

// A file on disk cut to `cut_at` bytes after its size was taken: a read that reaches the
// lost bytes fails, as the reader of a real file does.
class ShrinkingSource final : public ByteSource {
 public:
  ShrinkingSource(Bytes bytes, std::uint64_t cut_at) : bytes_(std::move(bytes)), cut_at_(cut_at) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset + out.size() > cut_at_) return fail("file changed while it was read");
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return {};
  }

 private:
  Bytes bytes_;
  std::uint64_t cut_at_;
};

// A fmt chunk of `size` bytes: the first bytes of a plain 16-bit mono one.
Bytes fmt_cut_to(std::size_t size) {
  Bytes body = fixture::fmt_body({.rate = 22050});
  body.resize(size);
  return body;
}

// An extensible float fmt body whose extension size says 22 but which ends at `size`.
Bytes extensible_cut_to(std::size_t size) {
  Bytes body =
      fixture::fmt_body({.rate = 22050, .bits = 32, .extensible_body = 40, .sub_format = 3});
  body.resize(size);
  return body;
}

Bytes floats(std::vector<float> values) {
  return fixture::encode(values, 3, 32);
}

// 4096 frames of a tone with `odd` put in at `at`.
Bytes tone_with(float odd, std::size_t at) {
  std::vector<float> values = fixture::sine(440.0, 22050, 4096);
  values[at] = odd;
  return floats(values);
}

struct Case {
  const char* name;
  Bytes file;
  // The verdict for either slot: the refusal's text, or none when the file goes through.
  std::optional<std::string> refusal;
  // Bytes left once the file is cut while its samples are read; none for a file at rest.
  std::optional<std::uint64_t> cut_at = std::nullopt;
};

TEST(UntrueWav, IsRefusedWithATextThatSaysWhy) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const Format float_format{.format = 3, .rate = 22050, .bits = 32};
  const Bytes tone = floats(fixture::sine(440.0, 22050, 4096));
  const Bytes pcm_tone = fixture::encode(fixture::sine(440.0, 22050, 4096), 1, 16);
  Bytes nan64;
  for (int i = 0; i < 128; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
    fixture::put_u32(nan64, static_cast<std::uint32_t>(bits));
    fixture::put_u32(nan64, static_cast<std::uint32_t>(bits >> 32));
  }
  const Bytes pcm_file = Riff().fmt({.rate = 22050}).data(pcm_tone).bytes();

  const Case cases[] = {
      {"fmt chunk of 2 bytes", Riff().chunk("fmt ", fmt_cut_to(2)).data(pcm_tone).bytes(),
       "fmt chunk too short (2 bytes, need ≥16)"},
      {"fmt chunk of 14 bytes", Riff().chunk("fmt ", fmt_cut_to(14)).data(pcm_tone).bytes(),
       "fmt chunk too short (14 bytes, need ≥16)"},
      {"fmt chunk of 16 bytes", Riff().chunk("fmt ", fmt_cut_to(16)).data(pcm_tone).bytes(),
       std::nullopt},
      {"fmt chunk running past the end",
       Riff().data(pcm_tone).chunk("fmt ", fmt_cut_to(10), 16).bytes(), "fmt chunk too short"},
      {"extensible fmt short of its extension",
       Riff().chunk("fmt ", extensible_cut_to(24)).data(tone).bytes(),
       "extensible fmt chunk too short (24 bytes, need ≥40)"},
      {"extensible fmt cut by the end of the file",
       Riff().data(tone).chunk("fmt ", extensible_cut_to(16), 40).bytes(),
       "extensible fmt chunk too short (16 bytes, need ≥40)"},
      {"extensible fmt whole", Riff().chunk("fmt ", extensible_cut_to(40)).data(tone).bytes(),
       std::nullopt},
      {"all NaN", Riff().fmt(float_format).data(floats(std::vector<float>(4096, nan))).bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"all +infinity",
       Riff().fmt(float_format).data(floats(std::vector<float>(4096, inf))).bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"all -infinity",
       Riff().fmt(float_format).data(floats(std::vector<float>(4096, -inf))).bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"one NaN among numbers", Riff().fmt(float_format).data(tone_with(nan, 3000)).bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"NaN in one channel of two",
       Riff()
           .fmt({.format = 3, .channels = 2, .rate = 22050, .bits = 32})
           .data(floats({0.5f, nan, 0.25f, 0.25f}))
           .bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"64-bit NaN", Riff().fmt({.format = 3, .rate = 22050, .bits = 64}).data(nan64).bytes(),
       "holds samples that are not numbers (NaN or infinity)"},
      {"numbers far beyond full scale", Riff().fmt(float_format).data(tone_with(3e38f, 10)).bytes(),
       std::nullopt},
      {"file cut while its samples are read", pcm_file, "file changed while it was read",
       pcm_file.size() - 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = [&] { return ShrinkingSource(c.file, c.cut_at.value_or(c.file.size())); };
    ShrinkingSource for_sample = source();
    ShrinkingSource for_table = source();
    const Result<ConvertedWav> sample = convert_sample_wav(for_sample);
    const Result<ConvertedWav> table = convert_table_wav(for_table, TableMethod::Slice);
    if (!c.refusal) {
      EXPECT_TRUE(sample.ok()) << sample.error();
      EXPECT_TRUE(table.ok()) << table.error();
      continue;
    }
    ASSERT_FALSE(sample.ok());
    EXPECT_EQ(sample.error(), *c.refusal);
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error(), *c.refusal);
  }
}

// The listing shows a header's fields only when the reader returns one, so a refusal of
// the chunk is what keeps fields lent from the next chunk off the screen; samples that are
// not numbers leave the header true and readable.
TEST(UntrueWav, KeepsTheHeaderOfAFileWhoseSamplesAreNoNumbers) {
  const Bytes file =
      Riff()
          .fmt({.format = 3, .channels = 2, .rate = 22050, .bits = 32})
          .data(floats(std::vector<float>(64, std::numeric_limits<float>::infinity())))
          .bytes();
  const auto header = parse_wav(file);
  ASSERT_TRUE(header.ok()) << header.error();
  EXPECT_EQ(header->channels, 2);
  EXPECT_EQ(header->sample_rate, 22050u);
  EXPECT_EQ(header->frames, 32u);
  const auto decoded = decode_to_mono(file, *header);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(), "holds samples that are not numbers (NaN or infinity)");
}

}  // namespace
}  // namespace vesparo
