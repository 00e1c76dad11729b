/*
 * Judges whether a parsed WAV header suits a "sample" or "table" slot and returns a verdict with a
 * readable detail. wav_slot_status rejects an unknown kind first, then any file whose data chunk
 * holds fewer bytes than it declares, and only then applies the kind's own check. A sample must be
 * 16-bit mono PCM at a pedal rate, and a valid pitch comment marks it imported. A table must be
 * 16-bit mono PCM of one of two exact lengths.
 */
#include "formats/slot_file_status.hpp"

#include <fmt/format.h>

#include "formats/audio_limits.hpp"

#include <optional>

namespace vesparo {

namespace {

SlotFileStatus accepted(std::string detail) {
  return {true, std::move(detail)};
}
SlotFileStatus rejected(std::string detail) {
  return {false, std::move(detail)};
}

SlotFileStatus sample_status(const WavHeader& header) {
  if (!is_pcm16_mono(header)) return rejected("not 16-bit mono PCM");
  if (!is_pedal_sample_rate(header.sample_rate)) {
    return rejected(fmt::format("{}Hz (only 44.1/48/22.05/24 kHz)", header.sample_rate));
  }
  if (header.icmt) {
    // The comment is checked against the file's frame count; one that fails falls through to the
    // not-imported verdict.
    if (const auto comment = parse_pitch_comment(*header.icmt, header.frames)) {
      return accepted(fmt::format("imported (f0 {:.2f}Hz)", comment->f0));
    }
  }
  // Files at 44.1 and 48 kHz hold data at half their header rate once converted.
  const bool halved = header.sample_rate == 44100 || header.sample_rate == 48000;
  // With a limit L, a 48 kHz file of 2L frames halves to L frames and so is not called too long.
  const std::uint64_t limit = halved ? 2 * SAMPLE_MAX_FRAMES : SAMPLE_MAX_FRAMES;
  std::string detail = "not imported yet (pedal converts after eject)";
  // An over-long sample is still accepted; only its detail warns of the trim.
  if (header.frames > limit) detail = fmt::format("{}, too long (pedal will trim)", detail);
  return accepted(std::move(detail));
}

SlotFileStatus table_status(const WavHeader& header) {
  if (!is_pcm16_mono(header)) return rejected("not 16-bit mono PCM");
  if (header.frames == TABLE_FRAMES[0]) return accepted("64×128");
  if (header.frames == TABLE_FRAMES[1]) return accepted("64×256");
  return rejected(fmt::format("length {} (must be 8192 or 16384)", header.frames));
}

// The pedal reads the samples the header promises, so a file that ends before them is
// not what its header says, however well the header reads.
std::optional<SlotFileStatus> cut_short(const WavHeader& header) {
  if (header.data_len >= header.data_declared_len) return std::nullopt;
  return rejected(fmt::format("cut short (data chunk holds {} of its {} bytes)", header.data_len,
                              header.data_declared_len));
}

}  // namespace

SlotFileStatus wav_slot_status(std::string_view kind, const WavHeader& header) {
  if (kind != "sample" && kind != "table") return rejected(fmt::format("unknown kind {}", kind));
  // The truncation check runs before the format checks, so a cut file is refused even when its
  // header is well formed.
  if (auto cut = cut_short(header)) return std::move(*cut);
  if (kind == "sample") return sample_status(header);
  return table_status(header);
}

}  // namespace vesparo
