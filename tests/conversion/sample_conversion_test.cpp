/*
 * These tests cover convert_sample_wav. A 16-bit mono file that is ready, with a valid pitch
 * comment, passes byte for byte. Other files are mixed to mono, brought to 16 bit, normalized,
 * halved or resampled to 24000 Hz, trimmed to 172032 samples and given a pitch comment. Each test
 * checks the note, which lists the steps taken in order, then reads the written file back through
 * parse_wav to check its rate, length and comment. Errors from the reader and decoder, unusable
 * rates and oversized files must come back as the converter's error text, and a disk-like source
 * shows how far a file is read.
 */
#include "conversion/sample_conversion.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "formats/audio_limits.hpp"
#include "formats/slot_file_status.hpp"
#include "formats/wav_file.hpp"
#include "pitch/pitch_detection.hpp"
#include "support/disk_like_source.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

using fixture::Bytes;
using fixture::Format;
using fixture::Riff;

// On error this fails the test but still returns an empty ConvertedWav, so the checks that follow
// run on empty output.
ConvertedWav convert(const Bytes& file) {
  auto result = convert_sample_wav(file);
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? std::move(result).value() : ConvertedWav{};
}

// What a converted file holds: its header and its samples.
struct Written {
  WavHeader header;
  std::vector<std::int16_t> samples;
};

// This decodes the data chunk as little-endian 16-bit pairs, one per frame, starting at
// data_offset. It relies on parse_wav succeeding and on the output being mono.
Written read_back(const ConvertedWav& converted) {
  Written written{*parse_wav(converted.wav), {}};
  const auto* data = converted.wav.data() + written.header.data_offset;
  for (std::uint64_t i = 0; i < written.header.frames; ++i) {
    written.samples.push_back(static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
  }
  return written;
}

// A 440 Hz sine at 0.4 of full scale at the given rate, with an optional comment text.
Bytes mono16(std::uint32_t rate, std::size_t frames, std::optional<std::string_view> comment = {}) {
  return fixture::wav_file({.rate = rate}, fixture::sine(440.0, rate, frames, 0.4f), comment);
}

TEST(ConvertSampleWav, PassesAReadyFileThroughByteForByte) {
  // Start 0, end 99999 (the last frame) and pitch 261.63; the file counts as ready, and its f0
  // comes from this comment, not from detection.
  const Bytes file = mono16(22050, 100000, "0,99999,261.63");
  const ConvertedWav out = convert(file);
  EXPECT_EQ(out.wav, file);
  EXPECT_EQ(out.note, "ready (has pitch metadata)");
  EXPECT_TRUE(out.has_f0);
  EXPECT_EQ(out.f0, 261.63f);
  EXPECT_FALSE(out.converted);

  // 172032 frames at 48 kHz is still taken as it is; the next test adds one frame and forces
  // conversion.
  EXPECT_EQ(convert(mono16(48000, 172032, "0,172031,440.00")).converted, false);
}

TEST(ConvertSampleWav, HalvesA48kFileOneFrameTooLong) {
  // 172033 frames are too many, so the file is halved to 86016 samples and its comment is
  // rewritten to end at 86015. The header still says 48000 Hz.
  const ConvertedWav out = convert(mono16(48000, 172033, "0,172032,440.00"));
  EXPECT_TRUE(out.converted);
  EXPECT_EQ(out.note, "normalized・decimated 1/2 (FIR)・f0 440.00Hz");
  const Written written = read_back(out);
  EXPECT_EQ(written.header.sample_rate, 48000u);
  EXPECT_EQ(written.samples.size(), 86016u);
  EXPECT_EQ(written.header.icmt, "0,86015,440.00");
  EXPECT_TRUE(out.has_f0);
  EXPECT_EQ(out.f0, 440.0f);
}

TEST(ConvertSampleWav, WritesTheFundamentalUnderAStrongerThirdHarmonic) {
  // A low E whose fundamental is too weak to count and whose third harmonic is loudest,
  // as on an electric guitar: the strongest band is B3, the note is E2.
  const auto low_e = fixture::harmonics(82.407, 48000, 48000, {0.0f, 0.15f, 0.42f, 0.27f, 0.12f});
  const ConvertedWav out = convert(fixture::wav_file({.rate = 48000}, low_e));
  EXPECT_EQ(out.note, "normalized・decimated 1/2 (FIR)・f0 82.41Hz");
  // 48000 frames halved leave 24000 samples, so the comment ends at 23999.
  EXPECT_EQ(read_back(out).header.icmt, "0,23999,82.41");
  // The written pitch equals pitch_band_frequency(1), which the note prints as 82.41 Hz.
  EXPECT_EQ(out.f0, pitch_band_frequency(1));
}

TEST(ConvertSampleWav, ConvertsAFileWithoutAValidComment) {
  // Both no comment and "0,5,15" must lead to conversion, with the comment rewritten to cover all
  // 30000 frames at the detected 440 Hz.
  for (const std::optional<std::string_view> comment :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"0,5,15"}}) {
    const ConvertedWav out = convert(mono16(22050, 30000, comment));
    EXPECT_TRUE(out.converted);
    EXPECT_EQ(out.note, "normalized・f0 440.00Hz");
    const Written written = read_back(out);
    EXPECT_EQ(written.header.sample_rate, 22050u);
    EXPECT_EQ(written.header.icmt, "0,29999,440.00");
    // Normalised to the peak and truncated: the loudest sample is exactly full scale.
    const auto [low, high] = std::minmax_element(written.samples.begin(), written.samples.end());
    // Which extreme reaches full scale depends on the sign of the peak.
    EXPECT_TRUE(*high == 32767 || *low == -32768);
  }
}

TEST(ConvertSampleWav, SilenceKeepsItsLevelAndHasNoPitch) {
  // 5000 zero frames: the note lists no normalizing, and no comment is written because no pitch
  // was found.
  const ConvertedWav out =
      convert(fixture::wav_file({.rate = 24000}, std::vector<float>(5000, 0.0f)));
  EXPECT_EQ(out.note, "pitch not found");
  EXPECT_EQ(read_back(out).header.icmt, std::nullopt);
  EXPECT_FALSE(out.has_f0);
}

TEST(ConvertSampleWav, MixesConvertsAndTrimsTenSecondsOfStereo24Bit) {
  // 441000 stereo 24-bit frames at 44.1 kHz are mixed, brought to 16 bit, normalized, halved to
  // 220500 and trimmed to 172032. The note lists the steps in that order, and the header keeps
  // 44100 Hz.
  const Format format{.channels = 2, .rate = 44100, .bits = 24};
  const ConvertedWav out =
      convert(fixture::wav_file(format, fixture::sine(220.0, 44100, 441000, 0.3f, 2)));
  EXPECT_EQ(out.note,
            "2ch→mono・24bit→16bit・normalized・decimated 1/2 (FIR)・trimmed to first 172032 "
            "samples・f0 220.00Hz");
  const Written written = read_back(out);
  EXPECT_EQ(written.header.sample_rate, 44100u);
  EXPECT_EQ(written.samples.size(), 172032u);
  EXPECT_EQ(written.header.icmt, "0,172031,220.00");
}

TEST(ConvertSampleWav, ResamplesOtherRatesTo24k) {
  struct Case {
    std::uint32_t rate;
    std::size_t frames;
    std::size_t samples;
    const char* note;
    std::optional<std::string_view> comment = {};
  };
  // The counts scale by 24000 / rate. At 32000 Hz, 10000 frames give 7500 samples. At 96000 Hz,
  // 1000000 frames give 250000, trimmed to 172032.
  const Case cases[] = {
      {96000, 1000000, 172032,
       "normalized・96000Hz→24000Hz・trimmed to first 172032 samples・f0 440.00Hz"},
      {32000, 10000, 7500, "normalized・32000Hz→24000Hz・f0 440.00Hz"},
      // 16-bit mono with a valid pitch comment is still not ready at a rate the pedal
      // does not play.
      {32000, 10000, 7500, "normalized・32000Hz→24000Hz・f0 440.00Hz", "0,9999,440.00"},
      {1, 1000, 172032,
       "normalized・1Hz→24000Hz・trimmed to first 172032 samples・pitch not found"},
  };
  for (const auto& c : cases) {
    // For the 1 Hz case the sine is computed at 1000 Hz instead of the declared rate; its 1000
    // frames still give 24,000,000 samples, trimmed.
    const auto signal = fixture::sine(440.0, c.rate == 1 ? 1000.0 : c.rate, c.frames, 0.4f);
    const ConvertedWav out = convert(fixture::wav_file({.rate = c.rate}, signal, c.comment));
    EXPECT_EQ(out.note, c.note) << c.rate;
    const Written written = read_back(out);
    EXPECT_EQ(written.header.sample_rate, 24000u) << c.rate;
    EXPECT_EQ(written.samples.size(), c.samples) << c.rate;
  }
}

TEST(ConvertSampleWav, ReadsNoMoreInputThanItsLimit) {
  // These are the limits the converter reports: 256 at rate 0, 263 at 1 Hz, and 172032 at 22050
  // Hz, then twice and four times that at 48000 and 96000 Hz.
  EXPECT_EQ(sample_input_limit(0), 256u);
  EXPECT_EQ(sample_input_limit(1), 263u);
  EXPECT_EQ(sample_input_limit(22050), 172032u);
  EXPECT_EQ(sample_input_limit(48000), 344064u);
  EXPECT_EQ(sample_input_limit(96000), 688384u);
  // Samples past the limit cannot change the result.
  auto signal = fixture::sine(440.0, 96000, 700000, 0.4f);
  const Bytes plain = fixture::wav_file({.rate = 96000}, signal);
  // Everything from index 688384, the 96 kHz limit, is overwritten. The converted bytes must stay
  // identical, which shows nothing past the limit is read.
  for (std::size_t i = 688384; i < signal.size(); ++i) signal[i] = 1.0f;
  EXPECT_EQ(convert(plain).wav, convert(fixture::wav_file({.rate = 96000}, signal)).wav);
}

TEST(ConvertSampleWav, OneFrame) {
  // Halving a single frame at 44.1 kHz leaves no samples, so conversion fails.
  const auto at_44k = convert_sample_wav(mono16(44100, 1));
  ASSERT_FALSE(at_44k.ok());
  EXPECT_EQ(at_44k.error(), "too short (empty after conversion)");

  // At 22050 Hz the one frame is kept, and 0.5 normalizes to 32767. No pitch is found, so no
  // comment is written, and the slot status reports the file as not yet imported.
  const ConvertedWav one = convert(fixture::wav_file({.rate = 22050}, std::vector<float>{0.5f}));
  const Written written = read_back(one);
  ASSERT_EQ(written.samples.size(), 1u);
  EXPECT_EQ(written.samples[0], 32767);
  EXPECT_EQ(written.header.icmt, std::nullopt);
  EXPECT_EQ(wav_slot_status("sample", written.header).detail,
            "not imported yet (pedal converts after eject)");
}

TEST(ConvertSampleWav, ScalesFloatFilesByTheirPeak) {
  // The peak magnitude 3.0 maps to full scale: 1.5 → 16384, 0.75 → 8192 and −3.0 → −32768, while
  // 3.0 clips to 32767.
  const ConvertedWav out =
      convert(fixture::wav_file({.format = 3, .rate = 22050, .bits = 32},
                                std::vector<float>{1.5f, -3.0f, 0.0f, 3.0f, 0.75f}));
  EXPECT_EQ(out.note, "32bit→16bit・normalized・pitch not found");
  EXPECT_EQ(read_back(out).samples, (std::vector<std::int16_t>{16384, -32768, 0, 32767, 8192}));
}

TEST(ConvertSampleWav, NotesOnlyWhatChanges) {
  // Silence is not normalized, so each note names only the format step that applied and the pitch
  // result; 8000 stereo values make 4000 frames.
  const std::vector<float> quiet(4000, 0.0f);
  EXPECT_EQ(
      convert(fixture::wav_file({.channels = 2, .rate = 22050}, std::vector<float>(8000, 0.0f)))
          .note,
      "2ch→mono・pitch not found");
  EXPECT_EQ(convert(fixture::wav_file({.rate = 22050, .bits = 8}, quiet)).note,
            "8bit→16bit・pitch not found");
  EXPECT_EQ(convert(fixture::wav_file({.format = 3, .rate = 24000, .bits = 64}, quiet)).note,
            "64bit→16bit・pitch not found");
}

TEST(ConvertSampleWav, PassesReaderAndDecoderErrorsOn) {
  // A bare "RIFF" tag, an empty data chunk and a 16-bit float format must each return the reader's
  // or decoder's message unchanged.
  const std::pair<Bytes, const char*> cases[] = {
      {Bytes{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
      {Riff().fmt({}).data({}).bytes(), "empty data chunk"},
      {Riff().fmt({.format = 3, .bits = 16}).data(Bytes(8)).bytes(),
       "unsupported format (format=3, 16-bit)"},
  };
  for (const auto& [file, text] : cases) {
    const auto result = convert_sample_wav(file);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), text);
  }
}

// A rate that means nothing, or one whose converter filter would be wider than any file,
// is refused before a sample is read; the highest rate taken still converts.
TEST(ConvertSampleWav, RefusesRatesItCannotConvert) {
  for (const std::uint32_t rate : {0u, CONVERT_MAX_RATE + 1, 4294967295u}) {
    const auto result = convert_sample_wav(Riff().fmt({.rate = rate}).data(Bytes(4800)).bytes());
    ASSERT_FALSE(result.ok()) << rate;
    EXPECT_EQ(result.error(),
              fmt::format("unsupported sample rate ({}Hz, must be 1-768000Hz)", rate));
  }
  // CONVERT_MAX_RATE itself still converts: 384000 frames at 768000 Hz become 12000 samples at
  // 24000 Hz.
  EXPECT_EQ(convert(mono16(CONVERT_MAX_RATE, 384000)).note,
            "normalized・768000Hz→24000Hz・f0 440.00Hz");
}

// A file read where it lies: only the head of a long recording is read, and a ready file
// with gigantic extra chunks is refused rather than held whole.
TEST(ConvertSampleWav, ReadsAFileOnDiskNoFurtherThanItNeeds) {
  // A ready file read through the disk-like source must pass whole and byte for byte, as it does
  // from memory.
  const Bytes ready = mono16(22050, 100000, "0,99999,261.63");
  fixture::DiskLikeSource ready_on_disk(ready);
  auto passed = convert_sample_wav(ready_on_disk);
  ASSERT_TRUE(passed.ok()) << passed.error();
  EXPECT_EQ(passed->wav, ready);
  EXPECT_EQ(passed->note, "ready (has pitch metadata)");

  // A stereo 48 kHz data chunk declares 0xFFFFFFFF bytes, and the source reports that much data
  // past the header. Conversion must still succeed, reading only the head and trimming to 172032
  // samples.
  const Bytes recording =
      Riff().fmt({.channels = 2, .rate = 48000}).data(Bytes(), 0xFFFFFFFF).bytes();
  fixture::DiskLikeSource four_gigabytes(recording, recording.size() + 0xFFFFFFFFull);
  auto trimmed = convert_sample_wav(four_gigabytes);
  ASSERT_TRUE(trimmed.ok()) << trimmed.error();
  EXPECT_EQ(trimmed->note,
            "2ch→mono・decimated 1/2 (FIR)・trimmed to first 172032 samples・pitch not found");

  Riff ready_with_junk;
  ready_with_junk.fmt({.rate = 22050})
      .data(fixture::pcm16(std::vector<std::int16_t>(100, 5)))
      .comment("0,99,440.00");
  const std::size_t laid = ready_with_junk.bytes().size();
  // The RIFF size covers the 20 MiB junk chunk appended next, with its 8-byte header, so the ready
  // file as declared is larger than the 16777216-byte cap.
  Bytes padded = ready_with_junk.bytes(static_cast<std::uint32_t>(laid + 8 + (20u << 20) - 8));
  fixture::put_text(padded, "junk");
  fixture::put_u32(padded, 20u << 20);
  // The source claims the junk body lies beyond the bytes it holds, so the total is padded.size()
  // plus 20 MiB, the figure the error must report.
  fixture::DiskLikeSource padded_on_disk(padded, padded.size() + (20u << 20));
  auto refused = convert_sample_wav(padded_on_disk);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            fmt::format("file too large to take as it is ({} bytes, at most 16777216)",
                        padded.size() + (20u << 20)));
}

}  // namespace
}  // namespace vesparo
