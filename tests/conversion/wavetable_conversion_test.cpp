/*
 * These tests cover convert_table_wav, which turns a WAV into a table of 8192 16-bit mono samples
 * at 48000 Hz (64 frames of 128). A 16-bit mono file of 8192 samples is accepted byte for byte,
 * and other formats of a table's length are converted. Auto blends wavetables of 2048-sample
 * frames, Slice cuts any audio into 64 pieces, and Pitch cuts 64 cycles of the detected
 * fundamental, slicing when none is found. The helpers round_to_i16, pitch_cycle_start,
 * cycle_to_128 and finish_table are each tested alone, followed by the caps on rate and length and
 * the reader's errors passed through unchanged.
 */
#include "conversion/wavetable_conversion.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "formats/audio_limits.hpp"
#include "formats/pcm16.hpp"
#include "formats/wav_file.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

using fixture::Bytes;
using fixture::Format;
using fixture::Riff;

// Checks that must hold whatever the method loop over all three.
constexpr TableMethod ALL_METHODS[] = {TableMethod::Auto, TableMethod::Slice, TableMethod::Pitch};

// On error this fails the test and returns an empty ConvertedWav, so the later checks still run.
ConvertedWav convert(const Bytes& file, TableMethod method) {
  auto result = convert_table_wav(file, method);
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? std::move(result).value() : ConvertedWav{};
}

// Reads the written data chunk back as little-endian 16-bit values, one per frame, starting at
// data_offset.
std::vector<std::int16_t> samples_of(const ConvertedWav& converted) {
  const WavHeader header = *parse_wav(converted.wav);
  std::vector<std::int16_t> out;
  const auto* data = converted.wav.data() + header.data_offset;
  for (std::uint64_t i = 0; i < header.frames; ++i) {
    out.push_back(static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
  }
  return out;
}

// Returns the error text, or "(converted)", so that an unexpected success shows in the failed
// comparison.
std::string failure_of(const Bytes& file, TableMethod method) {
  const auto result = convert_table_wav(file, method);
  return result.ok() ? "(converted)" : result.error();
}

TEST(ParseTableMethod, AcceptsExactlyTheThreeNames) {
  EXPECT_EQ(*parse_table_method("auto"), TableMethod::Auto);
  EXPECT_EQ(*parse_table_method("slice"), TableMethod::Slice);
  EXPECT_EQ(*parse_table_method("pitch"), TableMethod::Pitch);
  // Matching is exact: a capital letter, a trailing space or empty text are each refused, with the
  // text quoted in the message.
  for (const char* text : {"Auto", "auto ", "", "PITCH"}) {
    const auto method = parse_table_method(text);
    ASSERT_FALSE(method.ok()) << text;
    EXPECT_EQ(method.error(), fmt::format("unknown table method '{}'", text));
  }
}

TEST(ConvertTableWav, TakesATableOfTheRightFormatAsItIs) {
  // 8192 frames of 16-bit mono at 44.1 kHz, with a comment and a smpl chunk; every method must
  // return the file unchanged, extra chunks and all, with no f0.
  const Bytes file = Riff()
                         .fmt({.rate = 44100})
                         .data(Bytes(2 * 8192, 1))
                         .comment("keep me")
                         .chunk("smpl", Bytes{1, 2, 3})
                         .bytes();
  for (const TableMethod method : ALL_METHODS) {
    const ConvertedWav out = convert(file, method);
    EXPECT_EQ(out.wav, file);
    EXPECT_EQ(out.note, "accepted as-is");
    EXPECT_FALSE(out.has_f0);
    EXPECT_FALSE(out.converted);
  }
}

TEST(ConvertTableWav, BringsOtherFormatsOfTableLengthTo16BitMono) {
  // 16384 stereo frames with equal channels, so mixing keeps the values: the first four are 0.5,
  // −0.5, −1.0 and 0.25, and the rest are zero.
  std::vector<float> stereo(2 * 16384, 0.0f);
  const float firsts[] = {0.5f, -0.5f, -1.0f, 0.25f};
  for (std::size_t i = 0; i < 4; ++i) stereo[2 * i] = stereo[2 * i + 1] = firsts[i];
  const ConvertedWav out = convert(
      fixture::wav_file({.channels = 2, .rate = 32000, .bits = 24}, stereo), TableMethod::Auto);
  EXPECT_EQ(out.note, "converted to 16-bit mono (length OK)");
  EXPECT_TRUE(out.converted);
  EXPECT_FALSE(out.has_f0);
  const auto samples = samples_of(out);
  ASSERT_EQ(samples.size(), 16384u);
  // A rate the pedal has none of is written as the rate of the tables built here.
  EXPECT_EQ(parse_wav(out.wav)->sample_rate, 48000u);
  // This path does no normalizing: 0.5 × 32767 = 16383.5 rounds to 16384, and −1.0 gives −32767,
  // not −32768.
  EXPECT_EQ(samples[0], 16384);
  EXPECT_EQ(samples[1], -16384);
  EXPECT_EQ(samples[2], -32767);
  EXPECT_EQ(samples[3], 8192);

  std::vector<float> loud(8192, 0.0f);
  loud[0] = 2.5f;
  loud[1] = -7.0f;
  const auto clipped = samples_of(convert(
      fixture::wav_file({.format = 3, .rate = 8000, .bits = 32}, loud), TableMethod::Slice));
  // Float values past ±1 clip symmetrically at ±32767.
  EXPECT_EQ(clipped[0], 32767);
  EXPECT_EQ(clipped[1], -32767);
}

TEST(RoundToI16, RoundsHalvesAwayFromZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Values are scaled by 32767 and halves round away from zero, so 0.5 → 16383.5 → 16384. 3.0
  // clips to 32767 and NaN becomes 0.
  EXPECT_EQ(round_to_i16(std::vector<float>{0.5f, -0.5f, 1.0f, -1.0f, 3.0f, nan, 0.0f}),
            (std::vector<std::int16_t>{16384, -16384, 32767, -32767, 32767, 0, 0}));
}

TEST(ConvertTableWav, AutoBlendsWavetableFrames) {
  // One source frame: 64 identical output frames.
  const ConvertedWav single =
      convert(fixture::wav_file({.rate = 48000}, fixture::sine(48000.0 / 2048, 48000, 2048, 0.5f)),
              TableMethod::Auto);
  EXPECT_EQ(single.note, "wavetable 1×2048 → 64×128");
  const auto frames = samples_of(single);
  ASSERT_EQ(frames.size(), 8192u);
  // Every 128-sample frame after the first must repeat frame 0.
  for (std::size_t i = 128; i < frames.size(); ++i) ASSERT_EQ(frames[i], frames[i % 128]) << i;

  // Two source frames of constant 0.5 and −0.5: frame o holds 0.5 − o/63.
  std::vector<float> two(4096, 0.5f);
  // Two source frames: 2048 samples of 0.5, then 2048 of −0.5, written as 32-bit float.
  std::fill(two.begin() + 2048, two.end(), -0.5f);
  const ConvertedWav blended =
      convert(fixture::wav_file({.format = 3, .bits = 32}, two), TableMethod::Auto);
  EXPECT_EQ(blended.note, "wavetable 2×2048 → 64×128");
  const auto values = samples_of(blended);
  // The output is scaled so its peak is 0.999; a peak of 0.5 gives a factor of 1.998.
  const float scale = 0.999f / 0.5f;
  for (std::size_t o = 0; o < 64; ++o) {
    const float t = static_cast<float>(o) * 1.0f / 63.0f;
    const float value = (0.5f * (1.0f - t) + -0.5f * t) * scale;
    EXPECT_EQ(values[o * 128 + 5], static_cast<std::int16_t>(std::round(value * 32767.0f))) << o;
  }
  // Frame 0 is 0.5 × 1.998 = 0.999, and 0.999 × 32767 = 32734.2 rounds to 32734; frame 63 is its
  // negative.
  EXPECT_EQ(values[0], 32734);
  EXPECT_EQ(values[63 * 128], -32734);
}

TEST(ConvertTableWav, AutoAveragesGroupsOf16AndMapsSourceFramesInOrder) {
  // 64 source frames, each a constant ramp value: output frame o is source frame o.
  std::vector<float> ramp(64 * 2048);
  for (std::size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<float>(i / 2048) / 64.0f - 0.5f;
  const auto values =
      samples_of(convert(fixture::wav_file({.format = 3, .bits = 32}, ramp), TableMethod::Auto));
  for (std::size_t o = 0; o < 64; ++o) {
    // The peak magnitude is 0.5 (frame 0 holds −0.5), so the scale is again 0.999 / 0.5.
    const float value = (static_cast<float>(o) / 64.0f - 0.5f) * (0.999f / 0.5f);
    EXPECT_EQ(values[o * 128], static_cast<std::int16_t>(std::round(value * 32767.0f))) << o;
  }
}

TEST(ConvertTableWav, AutoRefusesOtherLengths) {
  // 10000 is neither a table length nor a multiple of 2048, 0 is empty, and 2047 is one short of a
  // wavetable frame.
  for (const std::size_t frames : {10000u, 0u, 2047u}) {
    const Bytes file = Riff().fmt({}).data(Bytes(2 * frames)).bytes();
    EXPECT_EQ(
        failure_of(file, TableMethod::Auto),
        fmt::format("length {}: accepts exactly 8192/16384 samples or 2048×N wavetables (choose "
                    "Slice or Pitch to convert any audio)",
                    frames));
  }
}

TEST(ConvertTableWav, SliceCutsAnyAudioIntoSixtyFourPieces) {
  // 63 samples cannot be cut into 64 pieces.
  EXPECT_EQ(failure_of(fixture::wav_file({}, std::vector<float>(63, 0.1f)), TableMethod::Slice),
            "too short (63 samples, need ≥64)");

  std::vector<float> steps(64);
  // 64 steps make pieces of one sample each, so each 128-sample frame is flat and neighbouring
  // frames differ.
  for (std::size_t k = 0; k < 64; ++k) steps[k] = static_cast<float>(k) / 64.0f - 0.5f;
  const ConvertedWav out =
      convert(fixture::wav_file({.format = 3, .bits = 32}, steps), TableMethod::Slice);
  EXPECT_EQ(out.note, "sliced 64smp → 64×128");
  const auto values = samples_of(out);
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], values[i / 128 * 128]) << i;
  EXPECT_NE(values[0], values[128]);

  const ConvertedWav long_one = convert(
      fixture::wav_file({.rate = 22050}, fixture::sine(100.0, 22050, 12800)), TableMethod::Slice);
  EXPECT_EQ(long_one.note, "sliced 12800smp → 64×128");
  EXPECT_EQ(parse_wav(long_one.wav)->sample_rate, 48000u);
  EXPECT_EQ(parse_wav(long_one.wav)->icmt, std::nullopt);
}

TEST(ConvertTableWav, PitchCutsCyclesOfTheFundamentalUnderAStrongerOctave) {
  // A2 with its octave loudest: one cycle is 24000 / 110 = 218 samples, not 109.
  const auto a2 = fixture::harmonics(110.0, 48000, 48000, {0.08f, 0.45f, 0.2f, 0.1f});
  const ConvertedWav out = convert(fixture::wav_file({.rate = 48000}, a2), TableMethod::Pitch);
  // 64 cycles are cut at the fundamental, 110 Hz, not at the louder octave, and the note shows the
  // pitch with two decimals.
  EXPECT_EQ(out.note, "pitch 110.00Hz, 64 cycles → 64×128");
  EXPECT_TRUE(out.has_f0);
  EXPECT_EQ(out.f0, 110.0f);
}

TEST(ConvertTableWav, PitchCutsSingleCyclesOfA440HzTone) {
  const ConvertedWav out =
      convert(fixture::wav_file({.rate = 48000}, fixture::sine(440.0, 48000, 48000, 0.5f)),
              TableMethod::Pitch);
  EXPECT_EQ(out.note, "pitch 440.00Hz, 64 cycles → 64×128");
  EXPECT_TRUE(out.has_f0);
  EXPECT_EQ(out.f0, 440.0f);
  const auto values = samples_of(out);
  ASSERT_EQ(values.size(), 8192u);
  // Each frame is one cycle of 55 samples (54.55 rounded) that starts at a rising zero
  // crossing: it begins near zero, peaks a quarter in and dips three quarters in. Frame 0
  // aims at the start, where the halving filter's uncompensated delay still shows.
  for (std::size_t f = 1; f < 64; ++f) {
    const auto* frame = &values[f * 128];
    EXPECT_LT(std::abs(frame[0]), 4000) << f;
    EXPECT_GT(frame[32], 25000) << f;
    EXPECT_LT(frame[96], -25000) << f;
  }
}

TEST(ConvertTableWav, PitchFindsTheToneOfSlowRecordings) {
  // Ten seconds of 220 Hz at the rates recorders and old samplers write, brought to
  // 24 kHz (up to six samples a frame), where one cycle is 109 samples.
  const Format formats[] = {
      {.rate = 4000, .bits = 8}, {.rate = 5512}, {.rate = 6000}, {.rate = 7999}, {.rate = 8000}};
  for (const Format& format : formats) {
    // Each rate gets exactly ten seconds, so the frame count is 10 × rate.
    const auto tone = fixture::sine(220.0, format.rate, 10 * format.rate);
    const ConvertedWav out = convert(fixture::wav_file(format, tone), TableMethod::Pitch);
    EXPECT_EQ(out.note, "pitch 220.00Hz, 64 cycles → 64×128") << format.rate;
    EXPECT_EQ(out.f0, 220.0f) << format.rate;
    const auto values = samples_of(out);
    ASSERT_EQ(values.size(), 8192u);
    for (std::size_t f = 1; f < 64; ++f) {
      const auto* frame = &values[f * 128];
      EXPECT_LT(std::abs(frame[0]), 4000) << format.rate << " Hz, frame " << f;
      EXPECT_GT(frame[32], 25000) << format.rate << " Hz, frame " << f;
      EXPECT_LT(frame[96], -25000) << format.rate << " Hz, frame " << f;
    }
  }

  // Slower still, a file of that length would ask the search for more than six samples a
  // frame; slicing takes it.
  const Bytes slower = fixture::wav_file({.rate = 3999}, fixture::sine(220.0, 3999, 39990));
  EXPECT_EQ(
      failure_of(slower, TableMethod::Pitch),
      "pitch search too long at this rate (3999Hz: 39990 frames would become 240000 "
      "samples at 24000Hz, more than the 239940 searched at most for that length; choose Slice)");
  EXPECT_EQ(convert(slower, TableMethod::Slice).note, "sliced 39990smp → 64×128");
}

TEST(ConvertTableWav, PitchFallsBackToSlicing) {
  // 30000 silent frames at 44.1 kHz: no pitch is found, so the file is sliced and f0 stays 0.
  const ConvertedWav silent = convert(
      fixture::wav_file({.rate = 44100}, std::vector<float>(30000, 0.0f)), TableMethod::Pitch);
  EXPECT_EQ(silent.note, "pitch not found → sliced 30000smp → 64×128");
  EXPECT_FALSE(silent.has_f0);
  EXPECT_EQ(silent.f0, 0.0f);

  // 1,921 values at the working rate close no detector window.
  const ConvertedWav brief = convert(
      fixture::wav_file({.rate = 24000}, fixture::sine(440.0, 24000, 1921)), TableMethod::Pitch);
  EXPECT_EQ(brief.note, "pitch not found → sliced 1921smp → 64×128");

  // 127 frames at 44.1 kHz halve to 63, one short of the 64 slices, so the fallback fails with
  // Slice's length error.
  EXPECT_EQ(failure_of(fixture::wav_file({.rate = 44100}, std::vector<float>(127, 0.0f)),
                       TableMethod::Pitch),
            "too short (63 samples, need ≥64)");
}

TEST(PitchCycleStart, TakesTheNearestRisingCrossingAndTheEarlierOnATie) {
  // Rising crossings at 3 and 9, target 6: equally near, the earlier wins.
  std::vector<float> x(20, 1.0f);
  x[3] = x[9] = -1.0f;
  // The crossings at 3 and 9 lie equally far from the target 6, and the earlier one is returned.
  EXPECT_EQ(pitch_cycle_start(x, 6, 8), 3);
  x[3] = 1.0f;
  // With index 3 set back to 1.0, the crossing at 9 is the only one left.
  EXPECT_EQ(pitch_cycle_start(x, 6, 8), 9);
  // No crossing in the window: the target itself.
  EXPECT_EQ(pitch_cycle_start(std::vector<float>(20, 1.0f), 6, 8), 6);
  // A NaN is neither below nor above zero.
  x[9] = std::numeric_limits<float>::quiet_NaN();
  // With a NaN at 9, no rising crossing remains, so the target 6 comes back.
  EXPECT_EQ(pitch_cycle_start(x, 6, 8), 6);
}

TEST(CycleTo128, AveragesOrInterpolates) {
  std::vector<float> ramp(256);
  std::iota(ramp.begin(), ramp.end(), 0.0f);
  // 256 samples into 128: each adjacent pair 2i, 2i+1 is averaged to 2i + 0.5.
  const auto pairs = cycle_to_128(ramp);
  for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(pairs[i], 2.0f * i + 0.5f) << i;

  // From 255 samples the values are exactly 2i, not pair averages.
  const auto thinned = cycle_to_128(std::span(ramp).first(255));
  for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(thinned[i], 2.0f * i) << i;

  // 127 samples are stretched over 128 by interpolation: the ends stay 0 and 126, and position 64
  // falls at 64 × 126 / 127.
  const auto stretched = cycle_to_128(std::span(ramp).first(127));
  EXPECT_EQ(stretched[0], 0.0f);
  EXPECT_EQ(stretched[127], 126.0f);
  EXPECT_FLOAT_EQ(stretched[64], 64.0f * 126.0f / 127.0f);

  // Exactly 128 samples come back unchanged; a single value fills all 128 places, and an empty
  // cycle gives zeros.
  EXPECT_EQ(cycle_to_128(std::span(ramp).first(128))[77], 77.0f);
  const float one[] = {0.3f};
  for (const float v : cycle_to_128(one)) EXPECT_EQ(v, 0.3f);
  for (const float v : cycle_to_128({})) EXPECT_EQ(v, 0.0f);
}

TEST(FinishTable, ScalesThePeakTo0999AndWritesAt48k) {
  std::vector<float> table(8192, 0.0f);
  table[10] = -4.0f;
  table[11] = 2.0f;
  // The peak magnitude 4 gives a scale of 0.999 / 4. −4 → −0.999 → −32734, and 2 → 0.4995 × 32767
  // = 16367.1 → 16367. The file is a 44-byte header plus 16384 bytes of data.
  const ConvertedWav out = finish_table(table, "note", true, 123.5f);
  EXPECT_EQ(out.note, "note");
  EXPECT_TRUE(out.has_f0);
  EXPECT_EQ(out.f0, 123.5f);
  EXPECT_TRUE(out.converted);
  const auto values = samples_of(out);
  EXPECT_EQ(values[10], -32734);
  EXPECT_EQ(values[11], 16367);
  EXPECT_EQ(parse_wav(out.wav)->sample_rate, 48000u);
  EXPECT_EQ(out.wav.size(), 44u + 2 * 8192);
}

TEST(ConvertTableWav, RefusesInputBeyondTheSizeCap) {
  // A declared rate of 1 Hz would make the Pitch method's working signal 24,000 times longer.
  const Bytes slow = Riff().fmt({.rate = 1}).data(Bytes(2 * 2000)).bytes();
  // At 24000 Hz, 2000 frames at 1 Hz would be 48,000,000 samples, over the 33554432 limit. Slice
  // does not resample, so it takes the same file.
  EXPECT_EQ(failure_of(slow, TableMethod::Pitch),
            "too long to convert (48000000 samples, limit 33554432)");
  EXPECT_EQ(convert(slow, TableMethod::Slice).note, "sliced 2000smp → 64×128");

  // CONVERT_MAX_SAMPLES + 2048 one-byte frames is 33556480 samples, and every method must refuse
  // it.
  const Bytes huge = Riff().fmt({.bits = 8}).data(Bytes(CONVERT_MAX_SAMPLES + 2048, 128)).bytes();
  for (const TableMethod method : ALL_METHODS) {
    EXPECT_EQ(failure_of(huge, method), "too long to convert (33556480 samples, limit 33554432)");
  }
}

TEST(ConvertTableWav, RefusesRatesItCannotConvertWhateverTheMethod) {
  for (const std::uint32_t rate : {0u, CONVERT_MAX_RATE + 1, 4294967295u}) {
    // One table's length, which every method would otherwise take as it is.
    const Bytes file = Riff().fmt({.rate = rate}).data(Bytes(2 * 8192)).bytes();
    for (const TableMethod method : ALL_METHODS) {
      EXPECT_EQ(failure_of(file, method),
                fmt::format("unsupported sample rate ({}Hz, must be 1-768000Hz)", rate));
    }
  }
}

TEST(ConvertTableWav, PassesReaderAndDecoderErrorsOn) {
  EXPECT_EQ(failure_of(Bytes{1, 2, 3}, TableMethod::Slice), "not a RIFF/WAVE file");
  // The decoder refuses 12-bit samples in 2-byte blocks, and both Slice and Pitch must report its
  // message unchanged.
  const Bytes odd = Riff().fmt({.bits = 12, .block_align = 2}).data(Bytes(200)).bytes();
  for (const TableMethod method : {TableMethod::Slice, TableMethod::Pitch}) {
    EXPECT_EQ(failure_of(odd, method), "unsupported format (format=1, 12-bit)");
  }
}

}  // namespace
}  // namespace vesparo
