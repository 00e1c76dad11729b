/*
 * Computes the CRC-16 that travels behind each 256-byte preset image, using a 256-entry lookup
 * table built at compile time.
 */
#include "lib/device/preset_crc.hpp"

#include <array>

namespace vesparo {

namespace {

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t index = 0; index < 256; ++index) {
    std::uint32_t crc = index << 8;
    // Each entry is one byte, shifted into the high half, pushed through eight polynomial steps.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[index] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto CRC_TABLE = make_table();

}  // namespace

std::uint16_t preset_crc16(std::span<const std::uint8_t> image) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : image)
    crc = static_cast<std::uint16_t>((crc << 8) ^ CRC_TABLE[((crc >> 8) ^ byte) & 0xFF]);
  return crc;
}

}  // namespace vesparo
