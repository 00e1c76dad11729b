// What a conversion really holds at its peak, counted allocation by allocation, against
// what it reckons with beforehand (sample_conversion_bytes, table_conversion_bytes): the
// listings' memory budget lets conversions run side by side on those figures, so a
// figure below the real peak lets them hold more than the budget together, and one far
// above it converts fewer files at a time than the budget allows.
// A program of its own: it counts every allocation of the process.

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/audio_limits.hpp"
#include "formats/byte_source.hpp"
#include "formats/rate_conversion.hpp"
#include "formats/wav_file.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Every allocation carries its size in front of it, so a release knows what it frees.
constexpr std::size_t SIZE_PREFIX = alignof(std::max_align_t);
std::atomic<std::uint64_t> live_bytes{0};
std::atomic<std::uint64_t> peak_bytes{0};

void* counted_allocation(std::size_t size) {
  void* block = std::malloc(size + SIZE_PREFIX);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::uint64_t now = live_bytes += size;
  std::uint64_t seen = peak_bytes;
  while (now > seen && !peak_bytes.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(block) + SIZE_PREFIX;
}

void counted_release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - SIZE_PREFIX;
  live_bytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_allocation(size);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void* pointer) noexcept {
  counted_release(pointer);
}
void operator delete[](void* pointer) noexcept {
  counted_release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  counted_release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  counted_release(pointer);
}

namespace vesparo {
namespace {

// A PCM file reached only through reads, as one on disk is, holding a square wave of
// 64 frames in every channel, so the Pitch method finds its note and cuts cycles.
class SquareWaveFile final : public ByteSource {
 public:
  SquareWaveFile(fixture::Format format, std::uint64_t frames) : format_(format), frames_(frames) {
    frame_bytes_ = std::uint64_t{format.channels} * (format.bits / 8u);
    const auto data_bytes = static_cast<std::uint32_t>(frames * frame_bytes_);
    head_ = fixture::Riff().fmt(format).data({}, data_bytes).bytes(36 + data_bytes);
  }
  std::uint64_t size() const override { return head_.size() + frame_bytes_ * frames_; }
  Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = byte_at(offset + i);
    return {};
  }

 private:
  std::uint8_t byte_at(std::uint64_t offset) const {
    if (offset < head_.size()) return head_[offset];
    const std::uint64_t data = offset - head_.size();
    const std::uint64_t sample_bytes = format_.bits / 8u;
    const bool high = (data / frame_bytes_) % 64 < 32;
    const std::uint64_t byte = data % sample_bytes;
    // A quarter of full scale, up or down, little-endian.
    const std::uint64_t level = std::uint64_t{1} << (format_.bits - 3);
    const std::uint64_t value = high ? level : (~level + 1);
    return static_cast<std::uint8_t>(value >> (8 * byte));
  }

  fixture::Format format_;
  std::uint64_t frames_;
  std::uint64_t frame_bytes_ = 0;
  fixture::Bytes head_;
};

struct Shape {
  const char* name;
  fixture::Format format;
  std::uint64_t frames;
  // Whether the figure is reckoned from what the conversion holds; a file of a table's
  // length is reckoned at the cap of one read whole.
  bool reckoned_from_samples = true;
};

// The most the conversion held above what was held before it.
template <typename Convert>
std::uint64_t peak_of(Convert&& convert) {
  const std::uint64_t before = live_bytes;
  peak_bytes = before;
  convert();
  return peak_bytes - before;
}

std::string megabytes(std::uint64_t bytes) {
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

// The figure covers the peak and, when reckoned from the samples, exceeds it by no more
// than a tenth and the small things a conversion holds besides.
void expect_reckoned(const std::string& what, std::uint64_t reckoned, std::uint64_t peak,
                     bool from_samples) {
  EXPECT_GE(reckoned, peak) << what << ": reckons " << megabytes(reckoned) << ", holds "
                            << megabytes(peak);
  if (from_samples) {
    EXPECT_LE(reckoned, peak + peak / 10 + CONVERSION_SMALL_BYTES)
        << what << ": reckons " << megabytes(reckoned) << ", holds " << megabytes(peak);
  }
}

// Rates of each road: kept as they are, halved, and brought to 24 kHz with one kernel
// (an exact multiple), or with as many as the converter's cache keeps (44057 Hz).
TEST(ConversionMemory, ASampleHoldsNoMoreThanItReckonsWith) {
  const Shape shapes[] = {
      {"stereo 24-bit 768 kHz, past the input limit",
       {.channels = 2, .rate = 768000, .bits = 24},
       6000000},
      {"mono 16-bit 96 kHz", {.channels = 1, .rate = 96000, .bits = 16}, 1000000},
      {"mono 16-bit 44057 Hz", {.channels = 1, .rate = 44057, .bits = 16}, 400000},
      {"mono 16-bit 767999 Hz", {.channels = 1, .rate = 767999, .bits = 16}, 400000},
      {"mono 16-bit 1 Hz", {.channels = 1, .rate = 1, .bits = 16}, 1000},
      {"stereo 8-bit 7 Hz", {.channels = 2, .rate = 7, .bits = 8}, 1000},
      {"stereo 16-bit 44.1 kHz", {.channels = 2, .rate = 44100, .bits = 16}, 400000},
      {"mono 32-bit float 22.05 kHz",
       {.format = 3, .channels = 1, .rate = 22050, .bits = 32},
       200000},
  };
  for (const Shape& shape : shapes) {
    SquareWaveFile file(shape.format, shape.frames);
    const WavHeader header = *parse_wav(file);
    const std::uint64_t reckoned = sample_conversion_bytes(header);
    bool converted = false;
    const std::uint64_t peak = peak_of([&] { converted = convert_sample_wav(file).ok(); });
    EXPECT_TRUE(converted) << shape.name;
    expect_reckoned(shape.name, reckoned, peak, shape.reckoned_from_samples);
  }
}

TEST(ConversionMemory, ATableHoldsNoMoreThanItReckonsWith) {
  const Shape shapes[] = {
      {"mono 16-bit 96 kHz", {.channels = 1, .rate = 96000, .bits = 16}, 2048 * 1465},
      {"mono 16-bit 44057 Hz", {.channels = 1, .rate = 44057, .bits = 16}, 2048 * 489},
      {"mono 16-bit 767999 Hz", {.channels = 1, .rate = 767999, .bits = 16}, 2048 * 200},
      {"stereo 24-bit 48 kHz", {.channels = 2, .rate = 48000, .bits = 24}, 2048 * 500},
      {"mono 16-bit 24 kHz", {.channels = 1, .rate = 24000, .bits = 16}, 2048 * 500},
      {"mono 8-bit 4000 Hz", {.channels = 1, .rate = 4000, .bits = 8}, 2048 * 1000},
      {"stereo 16-bit 7999 Hz", {.channels = 2, .rate = 7999, .bits = 16}, 2048 * 100},
      {"stereo 24-bit of a table's length",
       {.channels = 2, .rate = 44100, .bits = 24},
       16384,
       false},
  };
  for (const Shape& shape : shapes) {
    for (const TableMethod method : {TableMethod::Auto, TableMethod::Slice, TableMethod::Pitch}) {
      SquareWaveFile file(shape.format, shape.frames);
      const WavHeader header = *parse_wav(file);
      const std::uint64_t reckoned = table_conversion_bytes(header, method);
      bool converted = false;
      const std::uint64_t peak = peak_of([&] { converted = convert_table_wav(file, method).ok(); });
      EXPECT_TRUE(converted) << shape.name << ", method " << static_cast<int>(method);
      expect_reckoned(fmt::format("{}, method {}", shape.name, static_cast<int>(method)), reckoned,
                      peak, shape.reckoned_from_samples);
    }
  }
}

// The 24 kHz converter's own figure, which the conversions add to theirs: a kernel for each
// fraction the outputs fall on (4001 Hz: all 24000; 11025 Hz: 320), as many as the cache
// holds of wide ones (44057 and 767999 Hz), one for a whole-number step (96 kHz), and no
// more than the outputs of a short head (1 Hz).
TEST(ConversionMemory, TheRateConverterHoldsWhatItReckonsWith) {
  struct Case {
    std::uint32_t rate;
    std::uint64_t count;
    std::uint64_t head;
    std::uint64_t most_megabytes;  // what it may hold at most
  };
  const Case cases[] = {
      {4001, 100000, UINT64_MAX, 14},  {11025, 100000, UINT64_MAX, 1},
      {44057, 400000, UINT64_MAX, 18}, {767999, 400000, UINT64_MAX, 18},
      {96000, 100000, UINT64_MAX, 1},  {1, 1000, 1000, 1},
  };
  for (const Case& c : cases) {
    const std::vector<float> x(c.count, 0.25f);
    const std::uint64_t reckoned = resample_working_bytes(c.count, c.rate, c.head);
    std::uint64_t given = 0;
    const std::uint64_t peak =
        peak_of([&] { given = resample_head_to_24k(x, c.rate, c.head).size() * sizeof(float); });
    const std::string what = fmt::format("{} samples at {} Hz", c.count, c.rate);
    expect_reckoned(what, reckoned, peak - given, true);
    EXPECT_LE(reckoned, c.most_megabytes * 1000000) << what;
  }
}

// Tiny files that declare absurd rates: what a trial conversion holds follows the samples
// it reads and gives, whatever the ratio of the rates, and the verdict is the one such a
// file always had, or a refusal where the Pitch method's working signal would outgrow the
// file by more than a file at 4000 Hz does. The kernel cache of the rate converter is bounded
// whatever the rate.
TEST(ConversionMemory, ATinyFileHoldsWhatItsSamplesNeedWhateverItsRate) {
  constexpr std::uint64_t KERNEL_CACHE_BYTES = std::uint64_t{20} << 20;
  constexpr std::uint64_t BYTES_PER_SAMPLE = 64;
  enum class Kind { Sample, Slice, Pitch, Auto };
  struct Tiny {
    Kind kind;
    fixture::Format format;
    std::uint64_t frames;
    std::uint64_t given;  // samples the conversion gives at most
    std::string verdict;  // the note, or the refusal
  };
  const Tiny files[] = {
      {Kind::Sample,
       {.rate = 1},
       1000,
       SAMPLE_MAX_FRAMES,
       "normalized・1Hz→24000Hz・trimmed to first 172032 samples・pitch not found"},
      {Kind::Sample,
       {.channels = 2, .rate = 2, .bits = 24},
       300,
       SAMPLE_MAX_FRAMES,
       "2ch→mono・24bit→16bit・normalized・2Hz→24000Hz・trimmed to first 172032 samples・pitch "
       "not found"},
      {Kind::Sample,
       {.format = 3, .rate = 767999, .bits = 32},
       200000,
       6250,
       "32bit→16bit・normalized・767999Hz→24000Hz・pitch not found"},
      {Kind::Pitch,
       {.rate = 1},
       1000,
       WAVETABLE_SAMPLES,
       "pitch search too long at this rate (1Hz: 1000 frames would become 24000000 samples "
       "at 24000Hz, more than the 172032 searched at most for that length; choose Slice)"},
      {Kind::Pitch,
       {.channels = 2, .rate = 100, .bits = 8},
       1000,
       WAVETABLE_SAMPLES,
       "pitch search too long at this rate (100Hz: 1000 frames would become 240000 samples "
       "at 24000Hz, more than the 172032 searched at most for that length; choose Slice)"},
      {Kind::Pitch,
       {.rate = 3999},
       100000,
       WAVETABLE_SAMPLES,
       "pitch search too long at this rate (3999Hz: 100000 frames would become 600150 samples "
       "at 24000Hz, more than the 600000 searched at most for that length; choose Slice)"},
      {Kind::Pitch,
       {.rate = 4000},
       100000,
       WAVETABLE_SAMPLES,
       "pitch 185.00Hz, 64 cycles → 64×128"},
      {Kind::Pitch,
       {.rate = 7999},
       100000,
       WAVETABLE_SAMPLES,
       "pitch 123.47Hz, 64 cycles → 64×128"},
      {Kind::Pitch,
       {.rate = 8000},
       100000,
       WAVETABLE_SAMPLES,
       "pitch 123.47Hz, 64 cycles → 64×128"},
      {Kind::Pitch,
       {.format = 3, .rate = 7, .bits = 32},
       50,
       WAVETABLE_SAMPLES,
       "pitch not found → sliced 50smp → 64×128"},
      {Kind::Pitch,
       {.rate = 13, .bits = 24},
       93,
       WAVETABLE_SAMPLES,
       "pitch not found → sliced 93smp → 64×128"},
      {Kind::Pitch,
       {.rate = 767999},
       200000,
       WAVETABLE_SAMPLES,
       "pitch not found → sliced 200000smp → 64×128"},
      {Kind::Slice, {.rate = 1}, 1000, WAVETABLE_SAMPLES, "sliced 1000smp → 64×128"},
      {Kind::Auto, {.rate = 1, .bits = 8}, 4096, WAVETABLE_SAMPLES, "wavetable 2×2048 → 64×128"},
  };
  for (const Tiny& tiny : files) {
    SquareWaveFile file(tiny.format, tiny.frames);
    const WavHeader header = *parse_wav(file);
    const std::string what = fmt::format("{} frames at {} Hz, {}", tiny.frames, tiny.format.rate,
                                         static_cast<int>(tiny.kind));
    const TableMethod method = tiny.kind == Kind::Slice   ? TableMethod::Slice
                               : tiny.kind == Kind::Pitch ? TableMethod::Pitch
                                                          : TableMethod::Auto;
    const std::uint64_t reckoned = tiny.kind == Kind::Sample
                                       ? sample_conversion_bytes(header)
                                       : table_conversion_bytes(header, method);
    std::string verdict;
    const std::uint64_t peak = peak_of([&] {
      const auto converted =
          tiny.kind == Kind::Sample ? convert_sample_wav(file) : convert_table_wav(file, method);
      verdict = converted ? converted->note : converted.error();
    });
    EXPECT_EQ(verdict, tiny.verdict) << what;
    const std::uint64_t samples = tiny.frames * tiny.format.channels + tiny.given;
    EXPECT_LE(peak, BYTES_PER_SAMPLE * samples + KERNEL_CACHE_BYTES) << what;
    expect_reckoned(what, reckoned, peak, true);
  }
}

}  // namespace
}  // namespace vesparo
