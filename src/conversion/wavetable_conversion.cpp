/*
 * Builds the pedal's wavetable, which the notes call 64×128, from a WAV file. convert_table_wav
 * parses and rate-checks the header and sends a file already of a table length to
 * keep_table_length; any other file goes to the chosen method. Auto averages and blends existing
 * 2048-sample frames, Slice cuts the signal into 64 equal pieces, and Pitch takes one detected
 * cycle at 64 places, slicing instead when no pitch is found. Every built table ends in
 * finish_table, which scales it and writes it at WAVETABLE_RATE. table_conversion_bytes predicts,
 * from the header alone, the most memory each path holds.
 */
#include "conversion/wavetable_conversion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/audio_limits.hpp"
#include "formats/pcm16.hpp"
#include "formats/rate_conversion.hpp"
#include "formats/wav_layout.hpp"
#include "pitch/fundamental.hpp"
#include "pitch/pitch_detection.hpp"

namespace vesparo {

namespace {

// Auto reads its input as frames of this many samples and shrinks each one to a table frame by
// averaging groups of AUTO_REDUCTION samples.
constexpr std::uint64_t AUTO_FRAME_LENGTH = 2048;
constexpr std::size_t AUTO_REDUCTION = AUTO_FRAME_LENGTH / TABLE_FRAME_LENGTH;

// True only for a length listed in TABLE_FRAMES; such a file skips the chosen method entirely.
bool has_table_length(std::uint64_t frames) {
  return std::find(TABLE_FRAMES.begin(), TABLE_FRAMES.end(), frames) != TABLE_FRAMES.end();
}

// NaN fails the comparison and never becomes the peak; an empty span gives 0.
float peak_magnitude(std::span<const float> values) {
  float peak = 0.0f;
  for (const float v : values) {
    const float magnitude = std::fabs(v);
    if (magnitude > peak) peak = magnitude;
  }
  return peak;
}

// Decodes the whole data chunk, refusing more than a conversion may hold.
Result<std::vector<float>> decode_all(ByteSource& file, const WavHeader& header) {
  // The size check comes before read_mono, so an oversized chunk is refused before its samples are
  // allocated.
  const auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  if (auto size = check_conversion_size(*decodable); !size) return size.failure();
  return read_mono(file, header);
}

Result<ConvertedWav> keep_table_length(ByteSource& file, const WavHeader& header) {
  const bool pedal_rate = is_pedal_sample_rate(header.sample_rate);
  // Only a file laid out as the pedal reads it goes on unchanged: one whose sizes or
  // chunks lie, or whose rate the pedal has none of, is written anew.
  if (is_pcm16_mono(header) && pedal_rate && has_pedal_layout(file)) {
    // The pedal's own file is returned byte for byte, capped at WAV_WHOLE_FILE_MAX_BYTES.
    auto whole = read_all(file, WAV_WHOLE_FILE_MAX_BYTES);
    if (!whole) return whole.failure();
    return ConvertedWav{std::move(whole).value(), "accepted as-is", false, 0.0f, false};
  }
  const auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  // A rate the pedal lacks is not resampled: the same samples are labelled WAVETABLE_RATE, so they
  // play at a pitch scaled by the ratio of the two rates.
  const std::uint32_t rate = pedal_rate ? header.sample_rate : WAVETABLE_RATE;
  if (is_pcm16_mono(header)) {
    // The samples are the pedal's already; only the header is new.
    std::vector<std::uint8_t> raw(*decodable * 2);
    if (auto read = file.read(header.data_offset, raw); !read) return read.failure();
    std::vector<std::int16_t> samples(*decodable);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Low byte first: bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF wrap to -1 in the cast.
      samples[i] = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
    return ConvertedWav{write_wav(rate, samples), "header rewritten (length OK)", false, 0.0f,
                        true};
  }
  auto decoded = read_mono(file, header);
  if (!decoded) return decoded.failure();
  return ConvertedWav{write_wav(rate, round_to_i16(*decoded)),
                      "converted to 16-bit mono (length OK)", false, 0.0f, true};
}

Result<ConvertedWav> convert_auto(ByteSource& file, const WavHeader& header) {
  // Zero frames is refused here because it would make source_frames 0 and make `last` below wrap
  // around.
  if (header.frames == 0 || header.frames % AUTO_FRAME_LENGTH != 0) {
    return fail(
        "length {}: accepts exactly 8192/16384 samples or 2048×N wavetables (choose Slice or "
        "Pitch to convert any audio)",
        header.frames);
  }
  const std::uint64_t source_frames = header.frames / AUTO_FRAME_LENGTH;
  // Equal to header.frames, since the check above made it a multiple of AUTO_FRAME_LENGTH.
  const std::uint64_t needed = source_frames * AUTO_FRAME_LENGTH;
  const auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  if (auto size = check_conversion_size(needed); !size) return size.failure();
  auto decoded = read_mono(file, header, needed);
  if (!decoded) return decoded.failure();
  // The table is never read past what was decoded.
  if (decoded->size() < needed) {
    return fail("length {}: data chunk holds only {} samples", header.frames, decoded->size());
  }

  // Each 2048-sample source frame shrinks to TABLE_FRAME_LENGTH values, each the mean of
  // AUTO_REDUCTION neighbouring samples.
  std::vector<float> reduced(source_frames * TABLE_FRAME_LENGTH);
  for (std::size_t v = 0; v < reduced.size(); ++v) {
    const float* group = decoded->data() + v * AUTO_REDUCTION;
    float sum = 0.0f;
    for (std::size_t s = 0; s < AUTO_REDUCTION; ++s) sum += group[s];
    // 0.0625 is 1/16, so this gives the mean only while AUTO_REDUCTION is 16 (2048 divided by a
    // 128-sample table frame).
    reduced[v] = sum * 0.0625f;
  }

  std::vector<float> table;
  table.reserve(WAVETABLE_SAMPLES);
  const std::uint64_t last = source_frames - 1;
  for (std::size_t o = 0; o < TABLE_FRAME_COUNT; ++o) {
    // Spreads the 64 outputs evenly over source frames 0..last. With 4 source frames, o = 21 lands
    // exactly on frame 1, and o = 32 at 1.524 blends frames 1 and 2 with t = 0.524. With one
    // source frame, every output copies that frame.
    const float position = static_cast<float>(o) * static_cast<float>(last) / 63.0f;
    const auto a = static_cast<std::uint64_t>(std::floor(position));
    // Clamped so the final output, at position last, never reads a frame past the end.
    const std::uint64_t b = std::min(a + 1, last);
    const float t = position - static_cast<float>(a);
    const float* from = &reduced[a * TABLE_FRAME_LENGTH];
    const float* to = &reduced[b * TABLE_FRAME_LENGTH];
    for (std::size_t j = 0; j < TABLE_FRAME_LENGTH; ++j) {
      table.push_back(from[j] * (1.0f - t) + to[j] * t);
    }
  }
  return finish_table(std::move(table), fmt::format("wavetable {}×2048 → 64×128", source_frames),
                      false, 0.0f);
}

Result<ConvertedWav> convert_slice(ByteSource& file, const WavHeader& header) {
  auto decoded = decode_all(file, header);
  if (!decoded) return decoded.failure();
  auto table = slice_to_wavetable(*decoded);
  if (!table) return table.failure();
  // The note gives the header's frame count, not the number of samples decoded.
  return finish_table(std::move(table).value(), fmt::format("sliced {}smp → 64×128", header.frames),
                      false, 0.0f);
}

struct WorkingSignal {
  std::vector<float> values;
  std::uint32_t rate = 0;
};

bool is_kept_rate(std::uint32_t rate) {
  return rate == 22050 || rate == 24000;
}

bool is_halved_rate(std::uint32_t rate) {
  return rate == 44100 || rate == 48000;
}

// How long the working signal of `frames` values at `rate` becomes.
std::uint64_t working_length(std::uint64_t frames, std::uint32_t rate) {
  // Mirrors to_working_rate: 44.1 and 48 kHz are halved, 22.05 and 24 kHz are kept, and any other
  // rate is resampled to 24 kHz.
  if (is_halved_rate(rate)) return frames / 2;
  if (is_kept_rate(rate)) return frames;
  return resampled_length_24k(frames, rate);
}

// The detector and the 24 kHz converter work on every working sample, so what a file may
// ask of them follows its frames: six working samples a frame (4000 Hz, the slowest rate
// recorders and old samplers write, brought to 24000 Hz), or SAMPLE_MAX_FRAMES whatever
// its length. A few kilobytes declaring 1 Hz would otherwise cost seconds and a hundred
// megabytes.
constexpr std::uint64_t MOST_WORKING_SAMPLES_PER_FRAME = 6;

std::uint64_t most_working_samples(std::uint64_t frames) {
  // The floor lets a short file reach SAMPLE_MAX_FRAMES working samples however slow its rate;
  // above that, the limit is six per frame.
  return std::max(MOST_WORKING_SAMPLES_PER_FRAME * frames, SAMPLE_MAX_FRAMES);
}

// Refuses, before anything is decoded, a file whose working signal would be too long.
Result<void> check_working_length(const WavHeader& header, std::uint64_t frames) {
  // Judged from the header alone, so a file that is too long or too slow is refused before
  // decode_all runs.
  const std::uint64_t working = working_length(frames, header.sample_rate);
  if (auto size = check_conversion_size(working); !size) return size.failure();
  if (const std::uint64_t most = most_working_samples(frames); working > most) {
    return fail(
        "pitch search too long at this rate ({}Hz: {} frames would become {} samples at "
        "24000Hz, more than the {} searched at most for that length; choose Slice)",
        header.sample_rate, frames, working, most);
  }
  return {};
}

WorkingSignal to_working_rate(std::vector<float> values, std::uint32_t rate) {
  if (is_halved_rate(rate)) return {decimate_half(values), rate / 2};
  if (is_kept_rate(rate)) return {std::move(values), rate};
  return {resample_to_24k(values, rate), 24000};
}

Result<ConvertedWav> convert_pitch(ByteSource& file, const WavHeader& header) {
  const auto decodable = decodable_frames(header);
  if (!decodable) return decodable.failure();
  if (auto length = check_working_length(header, *decodable); !length) return length.failure();
  auto decoded = decode_all(file, header);
  if (!decoded) return decoded.failure();
  WorkingSignal working = to_working_rate(std::move(decoded).value(), header.sample_rate);
  std::vector<float>& x = working.values;
  // Scaled to a peak of 1 before the 16-bit analysis copy is made; silence stays zero.
  if (const float peak = peak_magnitude(x); peak > 0.0f) {
    for (float& v : x) v /= peak;
  }

  const auto length = static_cast<std::int64_t>(x.size());
  const std::vector<std::int16_t> analysis = truncate_to_i16(x);
  const PitchDetector detector =
      detect_pitch(analysis, static_cast<float>(working.rate), length == 0 ? 0 : x.size() - 1);
  const float f0 = fundamental_from_totals(detector);
  // Samples per cycle at the working rate: 440 Hz at 24000 Hz gives 54.5, which rounds to 55.
  const auto period = static_cast<std::int64_t>(std::round(static_cast<float>(working.rate) / f0));

  // No band energy, or fewer than two cycles, falls back to slicing the working signal;
  // slice_to_wavetable still refuses fewer than 64 samples.
  if (!has_band_energy(detector) || length < 2 * period) {
    auto table = slice_to_wavetable(x);
    if (!table) return table.failure();
    return finish_table(std::move(table).value(),
                        fmt::format("pitch not found → sliced {}smp → 64×128", header.frames),
                        false, 0.0f);
  }

  std::vector<float> table;
  table.reserve(WAVETABLE_SAMPLES);
  for (std::int64_t t = 0; t < static_cast<std::int64_t>(TABLE_FRAME_COUNT); ++t) {
    // Targets step from 0 to length - period, so cycle 0 starts at the beginning of the signal and
    // cycle 63 ends at its last sample, unless a nearby zero crossing moves it.
    const std::int64_t start = pitch_cycle_start(x, t * (length - period) / 63, period);
    // The subspan stays inside x because pitch_cycle_start never returns more than length -
    // period.
    const auto cycle = cycle_to_128(std::span<const float>(x).subspan(start, period));
    table.insert(table.end(), cycle.begin(), cycle.end());
  }
  return finish_table(std::move(table), fmt::format("pitch {:.2f}Hz, 64 cycles → 64×128", f0), true,
                      f0);
}

}  // namespace

Result<TableMethod> parse_table_method(std::string_view text) {
  // Matching is exact and case-sensitive; any other text is quoted back in the failure.
  if (text == "auto") return TableMethod::Auto;
  if (text == "slice") return TableMethod::Slice;
  if (text == "pitch") return TableMethod::Pitch;
  return fail("unknown table method '{}'", text);
}

std::uint64_t table_conversion_bytes(const WavHeader& header, TableMethod method) {
  constexpr std::uint64_t FLOAT = sizeof(float);
  // A file kept as it is is read whole, within its cap; one of a table's length to be
  // converted is far smaller.
  if (has_table_length(header.frames)) return WAV_WHOLE_FILE_MAX_BYTES;
  const auto decodable = decodable_frames(header);
  // Returns 0 for a header whose data cannot be decoded, since conversion fails on it.
  if (!decodable) return 0;
  // A method refuses a file beyond the limit before it decodes anything.
  const std::uint64_t frames = method == TableMethod::Auto ? header.frames : *decodable;
  if (frames > CONVERT_MAX_SAMPLES) return 0;
  const std::uint64_t decoded = frames * FLOAT;
  const std::uint64_t reading = decoded + mono_read_piece_bytes(header, frames);
  switch (method) {
    case TableMethod::Auto:
      if (frames == 0 || frames % AUTO_FRAME_LENGTH != 0) return 0;
      // Beside the decoded floats, Auto holds the reduced frames: one float for every
      // AUTO_REDUCTION inputs.
      return std::max(reading, decoded + frames / AUTO_REDUCTION * FLOAT) + CONVERSION_SMALL_BYTES;
    case TableMethod::Slice:
      return reading + CONVERSION_SMALL_BYTES;
    case TableMethod::Pitch: {
      const std::uint32_t rate = header.sample_rate;
      const bool halving = is_halved_rate(rate);
      const bool kept = is_kept_rate(rate);
      // Refused before anything is decoded when the working signal would be too long.
      if (!check_working_length(header, frames)) return CONVERSION_SMALL_BYTES;
      const std::uint64_t working = working_length(frames, rate);
      // The decoded samples beside the working rate's copy (halving also splits the
      // input into its even and odd samples; the 24 kHz converter keeps its kernels),
      // then the working copy with its 16-bit analysis copy.
      std::uint64_t stepping = decoded;
      // Halving holds the input a second time, split into even and odd samples, plus the halved
      // output.
      if (halving) stepping = decoded + frames * FLOAT + working * FLOAT;
      if (!halving && !kept) {
        stepping = decoded + working * FLOAT + resample_working_bytes(frames, rate);
      }
      // The working floats beside their 16-bit copy for the detector.
      const std::uint64_t analysing = working * (FLOAT + sizeof(std::int16_t));
      return std::max({reading, stepping, analysing}) + CONVERSION_SMALL_BYTES;
    }
  }
  // Reached only for a value outside the enumeration.
  return 0;
}

Result<ConvertedWav> convert_table_wav(std::span<const std::uint8_t> file, TableMethod method) {
  MemorySource source(file);
  return convert_table_wav(source, method);
}

Result<ConvertedWav> convert_table_wav(ByteSource& file, TableMethod method) {
  auto parsed = parse_wav(file);
  if (!parsed) return parsed.failure();
  const WavHeader& header = *parsed;
  if (auto rate = check_sample_rate(header.sample_rate); !rate) return rate.failure();
  // A file already of a table length ignores `method`.
  if (has_table_length(header.frames)) return keep_table_length(file, header);
  switch (method) {
    case TableMethod::Auto:
      return convert_auto(file, header);
    case TableMethod::Slice:
      return convert_slice(file, header);
    case TableMethod::Pitch:
      return convert_pitch(file, header);
  }
  return fail("unknown table method");
}

Result<std::vector<float>> slice_to_wavetable(std::span<const float> values) {
  const std::uint64_t n = values.size();
  // Each of the 64 pieces needs at least one sample.
  if (n < TABLE_FRAME_COUNT) return fail("too short ({} samples, need ≥64)", n);
  std::vector<float> table;
  table.reserve(WAVETABLE_SAMPLES);
  for (std::uint64_t k = 0; k < TABLE_FRAME_COUNT; ++k) {
    // Piece k spans k·n/64 up to (k+1)·n/64. With n = 100, the pieces hold 1 or 2 samples: piece 0
    // is [0,1) and piece 1 is [1,3).
    const std::uint64_t start = k * n / TABLE_FRAME_COUNT;
    const std::uint64_t end = std::max((k + 1) * n / TABLE_FRAME_COUNT, start + 1);
    const auto frame = cycle_to_128(values.subspan(start, end - start));
    table.insert(table.end(), frame.begin(), frame.end());
  }
  return table;
}

std::array<float, TABLE_FRAME_LENGTH> cycle_to_128(std::span<const float> cycle) {
  std::array<float, TABLE_FRAME_LENGTH> out{};
  const std::size_t n = cycle.size();
  // An empty cycle gives a silent frame.
  if (n == 0) return out;
  if (n == TABLE_FRAME_LENGTH) {
    std::copy(cycle.begin(), cycle.end(), out.begin());
  } else if (n >= 2 * TABLE_FRAME_LENGTH) {
    for (std::size_t i = 0; i < TABLE_FRAME_LENGTH; ++i) {
      const std::size_t start = i * n / TABLE_FRAME_LENGTH;
      const std::size_t end = std::max((i + 1) * n / TABLE_FRAME_LENGTH, start + 1);
      float sum = 0.0f;
      for (std::size_t s = start; s < end; ++s) sum += cycle[s];
      out[i] = sum / static_cast<float>(end - start);
    }
  } else {
    // For a cycle shorter than 256 samples (and not exactly 128), linear interpolation runs the
    // position from 0 to n - 1. With n = 1, the step is 0 and the one sample is repeated.
    const double step = static_cast<double>(n - 1) / 127.0;
    for (std::size_t i = 0; i < TABLE_FRAME_LENGTH; ++i) {
      const double position = static_cast<double>(i) * step;
      const std::size_t a = std::min(static_cast<std::size_t>(std::floor(position)), n - 1);
      const std::size_t b = std::min(a + 1, n - 1);
      const auto t = static_cast<float>(position - static_cast<double>(a));
      out[i] = (1.0f - t) * cycle[a] + t * cycle[b];
    }
  }
  return out;
}

// Returns the upward zero crossing (x[j] ≤ 0 < x[j+1]) nearest `target`, within half a period on
// either side. A tie keeps the earlier crossing, and when none is found `target` itself is
// returned.
std::int64_t pitch_cycle_start(std::span<const float> x, std::int64_t target, std::int64_t period) {
  const auto length = static_cast<std::int64_t>(x.size());
  const std::int64_t lo = std::max<std::int64_t>(target - period / 2, 0);
  // hi stops at length - period so a whole cycle fits from here, and at length - 2 so x[j + 1]
  // exists.
  const std::int64_t hi = std::min({target + period / 2, length - period, length - 2});
  std::int64_t start = target;
  std::int64_t best = -1;
  for (std::int64_t j = lo; j <= hi; ++j) {
    if (x[j] <= 0.0f && x[j + 1] > 0.0f) {
      const std::int64_t distance = std::llabs(j - target);
      if (best < 0 || distance < best) {
        start = j;
        best = distance;
      }
    }
  }
  return start;
}

ConvertedWav finish_table(std::vector<float> table, std::string note, bool has_f0, float f0) {
  if (const float peak = peak_magnitude(table); peak > 0.0f) {
    // Scaled to 0.999 of full scale, just inside the 16-bit range, unless the table is silent.
    const float scale = 0.999f / peak;
    for (float& v : table) v *= scale;
  }
  return ConvertedWav{write_wav(WAVETABLE_RATE, round_to_i16(table)), std::move(note), has_f0, f0,
                      true};
}

}  // namespace vesparo
