#pragma once

#include <cstdint>
#include <span>

namespace vesparo {

inline constexpr std::size_t PRESET_SIZE = 256;

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, not reflected, no final XOR) of a
// preset image; it travels low byte first right behind the image.
std::uint16_t preset_crc16(std::span<const std::uint8_t> image);

}  // namespace vesparo
