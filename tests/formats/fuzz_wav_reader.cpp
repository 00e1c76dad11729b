// Fuzz target of the WAV reader: any bytes must come back as a header or an error
// text, and nothing built on a header may read outside the buffer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "conversion/wavetable_conversion.hpp"
#include "formats/slot_file_status.hpp"
#include "formats/wav_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto header = vesparo::parse_wav(file);
  if (!header) return 0;
  if (header->data_offset + header->data_len > size) __builtin_trap();
  if (const auto decoded = vesparo::decode_to_mono(file, *header); decoded.ok()) {
    if (decoded->size() > header->data_len) __builtin_trap();
    // A decoded value that is no number would pass for silence downstream.
    for (const float v : *decoded) {
      if (!std::isfinite(v)) __builtin_trap();
    }
  }
  if (header->icmt) (void)vesparo::parse_pitch_comment(*header->icmt, header->frames);
  (void)vesparo::wav_slot_status("sample", *header);
  (void)vesparo::wav_slot_status("table", *header);
  // The table methods that cost little on small input.
  (void)vesparo::convert_table_wav(file, vesparo::TableMethod::Auto);
  (void)vesparo::convert_table_wav(file, vesparo::TableMethod::Slice);
  return 0;
}
