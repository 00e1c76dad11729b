/*
 * Checks wav_slot_status against a table of headers: each case pairs a slot kind with a header
 * built by header() and the expected verdict and detail text, and the loop compares both fields.
 */
#include "formats/slot_file_status.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

// Fills only the fields wav_slot_status is given; icmt defaults to no comment and format to 1, so
// each case names only what it varies.
WavHeader header(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                 std::uint64_t frames, std::optional<std::string> icmt = {},
                 std::uint16_t format = 1) {
  WavHeader h;
  h.icmt = std::move(icmt);
  h.frames = frames;
  h.sample_rate = rate;
  h.format = format;
  h.channels = channels;
  h.bits = bits;
  return h;
}

struct Case {
  const char* kind;
  WavHeader header;
  bool valid;
  const char* detail;
};

TEST(WavSlotStatus, JudgesSampleAndTableFiles) {
  // Without a usable comment a valid sample reads as not imported. 344065 frames at 44.1 or 48 kHz
  // and 172033 at 22.05 or 24 kHz get the trim note, while 344064 at 48 kHz and 172032 at 24 kHz
  // do not; the comment on the 22050 Hz case does not spare it the note. Kinds are matched
  // exactly, so Sample and the empty kind are refused by name.
  const char* not_yet = "not imported yet (pedal converts after eject)";
  const std::string too_long = std::string(not_yet) + ", too long (pedal will trim)";
  const Case cases[] = {
      {"sample", header(1, 16, 48000, 400000, "0,399999,440"), true, "imported (f0 440.00Hz)"},
      {"sample", header(1, 16, 22050, 1000, "0,999,261.625"), true, "imported (f0 261.62Hz)"},
      {"sample", header(1, 16, 48000, 344064), true, not_yet},
      {"sample", header(1, 16, 48000, 344065), true, too_long.c_str()},
      {"sample", header(1, 16, 44100, 344065), true, too_long.c_str()},
      {"sample", header(1, 16, 24000, 172032), true, not_yet},
      {"sample", header(1, 16, 24000, 172033), true, too_long.c_str()},
      {"sample", header(1, 16, 22050, 172033, "0,5,15"), true, too_long.c_str()},
      {"sample", header(2, 16, 32000, 100), false, "not 16-bit mono PCM"},
      {"sample", header(1, 24, 48000, 100), false, "not 16-bit mono PCM"},
      {"sample", header(1, 16, 48000, 100, {}, 3), false, "not 16-bit mono PCM"},
      {"sample", header(1, 16, 32000, 100), false, "32000Hz (only 44.1/48/22.05/24 kHz)"},
      {"table", header(1, 16, 11025, 8192), true, "64×128"},
      {"table", header(1, 16, 48000, 16384), true, "64×256"},
      {"table", header(1, 16, 48000, 8191), false, "length 8191 (must be 8192 or 16384)"},
      {"table", header(1, 24, 48000, 8192), false, "not 16-bit mono PCM"},
      {"Sample", header(1, 16, 48000, 100), false, "unknown kind Sample"},
      {"", header(1, 16, 48000, 100), false, "unknown kind "},
  };
  for (const auto& c : cases) {
    const SlotFileStatus status = wav_slot_status(c.kind, c.header);
    EXPECT_EQ(status.valid, c.valid) << c.kind << " " << c.detail;
    EXPECT_EQ(status.detail, c.detail) << c.kind;
  }
}

}  // namespace
}  // namespace vesparo
