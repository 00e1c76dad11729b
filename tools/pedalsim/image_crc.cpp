/*
 * Computes a 16-bit CRC that starts at 0xFFFF, takes each byte in at the top, and shifts left bit
 * by bit, XORing in 0x1021 whenever a set top bit falls out.
 */
#include "image_crc.hpp"

namespace vesparo::pedalsim {

std::uint16_t image_crc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace vesparo::pedalsim
