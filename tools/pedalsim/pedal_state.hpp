#pragma once
// Everything the simulated pedal remembers, open for tests to read and poke.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesparo::pedalsim {

inline constexpr std::size_t IMAGE_SIZE = 256;
inline constexpr std::size_t SLOT_COUNT = 128;
inline constexpr std::size_t NAME_OFFSET = 180;
inline constexpr std::size_t NAME_SIZE = 40;
inline constexpr std::size_t COLOR_OFFSET = 220;
inline constexpr std::size_t SCOPE_MODE_OFFSET = 222;
inline constexpr std::size_t SCREEN_BYTES = 128 * 128 * 2;
inline constexpr std::uint16_t FIRST_GLOBAL_ID = 256;
inline constexpr std::size_t GLOBAL_COUNT = 2;

// Bits of the pedal's status byte.
inline constexpr std::uint8_t STATE_VALID = 0x80;
inline constexpr std::uint8_t STATE_SAMPLE_EDITING = 0x08;
inline constexpr std::uint8_t STATE_BYPASSED = 0x04;
inline constexpr std::uint8_t STATE_FOOTSWITCH_MASK = 0x03;

using Image = std::array<std::uint8_t, IMAGE_SIZE>;

struct Slot {
  bool exists = true;
  Image image{};
};

struct DeviceIdentity {
  std::uint8_t protocol_version = 1;
  std::uint8_t fw_major = 1;
  std::uint8_t fw_minor = 4;
  std::uint8_t fw_patch = 2;
  std::uint8_t build_flags = 0x01;
  std::uint16_t product_id = 0x572B;
  std::uint8_t capture_anomalies = 0;
  std::uint8_t axi_canary_trips = 0;
};

struct StreamSubscription {
  bool enabled = false;
  std::uint8_t rate_div = 0;
  // Subscribed but sending nothing, as a pedal does after the host slept; the
  // next subscription that switches the stream on ends it.
  bool stalled = false;
  std::uint64_t frames_sent = 0;
};

struct PedalState {
  std::array<Slot, SLOT_COUNT> slots{};
  Image edit_buffer{};
  std::uint8_t current_bank = 0;
  std::array<std::uint8_t, 9> assigns{};
  std::array<std::uint8_t, GLOBAL_COUNT> globals{};
  std::uint8_t engaged_slot = 255;  // none since power-up
  std::uint8_t state = STATE_VALID;
  DeviceIdentity identity;
  StreamSubscription viz;
  StreamSubscription telemetry;
  // Echo PARAM_SET values back as NOTIFY_PARAM, as the pedal's firmware does.
  bool echo_param_sets = true;
  // Each frame's last six bytes carry its send time (microseconds of the system
  // clock modulo 2^48, little-endian), so a test can measure the way to the page.
  bool stamp_frames = false;
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(SCREEN_BYTES);
};

// A pedal fresh from the factory: 120 stored presets with names and colours,
// eight empty slots at the end, slot 0 in the edit buffer.
PedalState factory_state();

Image factory_image(std::size_t slot);
void write_name(Image& image, std::span<const char> name);

}  // namespace vesparo::pedalsim
