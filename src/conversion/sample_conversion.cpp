#include "conversion/sample_conversion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/audio_limits.hpp"
#include "formats/pcm16.hpp"
#include "formats/rate_conversion.hpp"
#include "formats/wav_file.hpp"
#include "formats/wav_layout.hpp"
#include "pitch/fundamental.hpp"
#include "pitch/pitch_detection.hpp"

namespace vesparo {

namespace {

constexpr const char* NOTE_SEPARATOR = "・";

std::string join_notes(const std::vector<std::string>& notes) {
  std::string joined;
  for (const auto& note : notes) {
    if (!joined.empty()) joined += NOTE_SEPARATOR;
    joined += note;
  }
  return joined;
}

// Divides by the largest magnitude (NaN ignored); false for silence.
bool normalize_peak(std::vector<float>& values) {
  float peak = 0.0f;
  for (const float v : values) {
    const float magnitude = std::fabs(v);
    if (magnitude > peak) peak = magnitude;
  }
  if (!(peak > 0.0f)) return false;
  for (float& v : values) v /= peak;
  return true;
}

struct RateStep {
  std::vector<float> data;
  std::uint64_t produced = 0;  // samples the full step gives, before any trim
  std::uint32_t data_rate = 0;
  std::uint32_t header_rate = 0;
};

RateStep apply_rate_step(std::vector<float> values, std::uint32_t rate,
                         std::vector<std::string>& notes) {
  RateStep step;
  if (rate == 22050 || rate == 24000) {
    step.produced = values.size();
    step.data = std::move(values);
    step.data_rate = step.header_rate = rate;
  } else if (rate == 44100 || rate == 48000) {
    step.data = decimate_half(values);
    step.produced = step.data.size();
    step.data_rate = rate / 2;
    step.header_rate = rate;
    notes.emplace_back("decimated 1/2 (FIR)");
  } else {
    // Only the head survives the trim, so only the head is computed.
    step.produced = resampled_length_24k(values.size(), rate);
    step.data = resample_head_to_24k(values, rate, SAMPLE_MAX_FRAMES);
    step.data_rate = step.header_rate = 24000;
    notes.push_back(fmt::format("{}Hz→{}Hz", rate, 24000));
  }
  return step;
}

}  // namespace

std::uint64_t sample_conversion_bytes(const WavHeader& header) {
  constexpr std::uint64_t FLOAT = sizeof(float);
  // A file the pedal may take as it is is read whole, within its cap.
  const bool may_pass = is_pcm16_mono(header) && is_pedal_sample_rate(header.sample_rate) &&
                        header.frames <= SAMPLE_MAX_FRAMES && header.icmt.has_value();
  const std::uint64_t whole = may_pass ? WAV_WHOLE_FILE_MAX_BYTES : 0;
  const auto decodable = decodable_frames(header);
  if (!decodable) return whole;
  const std::uint32_t rate = header.sample_rate;
  const std::uint64_t kept = std::min(*decodable, sample_input_limit(rate));
  const std::uint64_t decoded = kept * FLOAT;
  const std::uint64_t reading = decoded + mono_read_piece_bytes(header, kept);
  // The decoded samples beside the data at the new rate (halving splits the input into
  // its even and odd samples besides; the 24 kHz converter keeps its kernels).
  std::uint64_t stepped = kept;
  std::uint64_t stepping = decoded;
  if (rate == 44100 || rate == 48000) {
    stepped = kept / 2;
    stepping = decoded + kept * FLOAT + stepped * FLOAT;
  } else if (rate != 22050 && rate != 24000) {
    stepped = std::min(resampled_length_24k(kept, rate), SAMPLE_MAX_FRAMES);
    stepping = decoded + stepped * FLOAT + resample_working_bytes(kept, rate, SAMPLE_MAX_FRAMES);
  }
  // The data, trimmed where it lies, beside its 16-bit samples and the file.
  const std::uint64_t count = std::min(stepped, SAMPLE_MAX_FRAMES);
  const std::uint64_t finishing = stepped * FLOAT + 2 * count * sizeof(std::int16_t);
  return std::max({whole, reading, stepping, finishing}) + CONVERSION_SMALL_BYTES;
}

std::uint64_t sample_input_limit(std::uint32_t rate) {
  if (rate == 22050 || rate == 24000) return SAMPLE_MAX_FRAMES;
  if (rate == 44100 || rate == 48000) return 2 * SAMPLE_MAX_FRAMES;
  return std::uint64_t{rate} * SAMPLE_MAX_FRAMES / 24000 + 256;
}

Result<ConvertedWav> convert_sample_wav(std::span<const std::uint8_t> file) {
  MemorySource source(file);
  return convert_sample_wav(source);
}

Result<ConvertedWav> convert_sample_wav(ByteSource& file) {
  auto parsed = parse_wav(file);
  if (!parsed) return parsed.failure();
  const WavHeader& header = *parsed;
  if (auto rate = check_sample_rate(header.sample_rate); !rate) return rate.failure();
  if (header.frames == 0) return fail("empty data chunk");

  // Only a file laid out as the pedal reads it goes on unchanged: one whose sizes or
  // chunks lie is written anew.
  if (is_pcm16_mono(header) && is_pedal_sample_rate(header.sample_rate) &&
      header.frames <= SAMPLE_MAX_FRAMES && header.icmt && has_pedal_layout(file)) {
    if (const auto comment = parse_pitch_comment(*header.icmt, header.frames)) {
      auto whole = read_all(file, WAV_WHOLE_FILE_MAX_BYTES);
      if (!whole) return whole.failure();
      return ConvertedWav{std::move(whole).value(), "ready (has pitch metadata)", true, comment->f0,
                          false};
    }
  }

  std::vector<std::string> notes;
  if (header.channels > 1) notes.push_back(fmt::format("{}ch→mono", header.channels));
  if (header.format != WAVE_FORMAT_PCM || header.bits != 16) {
    notes.push_back(fmt::format("{}bit→16bit", header.bits));
  }

  const auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  const std::uint32_t rate = header.sample_rate;
  const std::uint64_t kept = std::min(*decodable, sample_input_limit(rate));
  const bool dropped = kept < *decodable;
  if (auto size = check_conversion_size(kept); !size) return size.failure();
  auto decoded = read_mono(file, header, kept);
  if (!decoded) return decoded.failure();

  std::vector<float> values = std::move(decoded).value();
  if (normalize_peak(values)) notes.emplace_back("normalized");

  RateStep step = apply_rate_step(std::move(values), rate, notes);
  if (dropped || step.produced > SAMPLE_MAX_FRAMES) {
    const std::uint64_t count = std::min(step.produced, SAMPLE_MAX_FRAMES);
    step.data.resize(count);
    notes.push_back(fmt::format("trimmed to first {} samples", count));
  }
  if (step.data.empty()) return fail("too short (empty after conversion)");

  const std::vector<std::int16_t> pcm = truncate_to_i16(step.data);
  const PitchDetector detector =
      detect_pitch(pcm, static_cast<float>(step.data_rate), pcm.size() - 1);
  // Silence, a constant offset or a signal too short to analyse leaves every band empty,
  // and the lowest band would pass for a pitch: the file is written without a comment,
  // as one the pedal finds the pitch of itself.
  if (!has_band_energy(detector)) {
    notes.emplace_back("pitch not found");
    return ConvertedWav{write_wav(step.header_rate, pcm), join_notes(notes), false, 0.0f, true};
  }
  const float f0 = std::min(std::max(fundamental_from_totals(detector), 20.0f), 12000.0f);
  notes.push_back(fmt::format("f0 {:.2f}Hz", f0));

  const std::string comment = fmt::format("0,{},{:.2f}", pcm.size() - 1, f0);
  return ConvertedWav{write_wav(step.header_rate, pcm, comment), join_notes(notes), true, f0, true};
}

}  // namespace vesparo
