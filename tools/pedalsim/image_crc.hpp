#pragma once

#include <cstdint>
#include <span>

namespace vesparo::pedalsim {

// CRC-16/CCITT-FALSE, bit by bit (the host side uses a table; two ways of
// computing it keep one mistake from hiding in both).
std::uint16_t image_crc(std::span<const std::uint8_t> bytes);

}  // namespace vesparo::pedalsim
