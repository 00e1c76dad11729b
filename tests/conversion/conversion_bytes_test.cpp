// The memory a conversion reckons with before it starts, which a listing's memory budget
// draws on: never less than the decoded samples the conversion must hold. The real peaks
// are measured by bench/local/vesparo_local_list_memory_bench.

#include "conversion/sample_conversion.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/audio_limits.hpp"
#include "formats/wav_file.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

TEST(ConversionBytes, ALongFilesShareCoversAtLeastItsDecodedSamples) {
  // 16-bit mono at 48 kHz, just under the conversion limit, in whole frames of the auto
  // method.
  WavHeader header;
  header.format = WAVE_FORMAT_PCM;
  header.channels = 1;
  header.bits = 16;
  header.sample_rate = 48000;
  header.frames = CONVERT_MAX_SAMPLES - 2048;
  header.data_len = 2 * header.frames;
  const std::uint64_t decoded = header.frames * sizeof(float);
  for (const TableMethod method : {TableMethod::Slice, TableMethod::Pitch, TableMethod::Auto}) {
    EXPECT_GE(table_conversion_bytes(header, method), decoded) << static_cast<int>(method);
  }
  // A sample takes only its start; at the highest rate that start outgrows the cap on a
  // file read whole.
  header.sample_rate = 768000;
  EXPECT_GE(sample_conversion_bytes(header), sample_input_limit(768000) * sizeof(float));
}

}  // namespace
}  // namespace vesparo
