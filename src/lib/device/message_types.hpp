/*
 * Request type codes, one byte each, used as the type of the device requests; a STATUS_READ
 * request (0x1B) is therefore answered with type 0x9B.
 */
#pragma once
// The request types the pedal answers; a reply carries its request's type | 0x80.

#include <cstdint>

namespace vesparo::message_type {

// The one type whose reply is used without a status check.
inline constexpr std::uint8_t ECHO = 0x01;
inline constexpr std::uint8_t DEVICE_INFO = 0x02;
inline constexpr std::uint8_t PRESET_META_READ = 0x10;
inline constexpr std::uint8_t PRESET_READ = 0x11;
inline constexpr std::uint8_t PRESET_WRITE = 0x12;
inline constexpr std::uint8_t PRESET_RECALL = 0x13;
inline constexpr std::uint8_t EDIT_BUFFER_READ = 0x14;
inline constexpr std::uint8_t EDIT_BUFFER_WRITE = 0x15;
inline constexpr std::uint8_t BANK_ASSIGN_READ = 0x16;
inline constexpr std::uint8_t BANK_ASSIGN_WRITE = 0x17;
// MODE_SWITCH and REBOOT are the two requests whose callers take silence as success.
inline constexpr std::uint8_t MODE_SWITCH = 0x18;
inline constexpr std::uint8_t REBOOT = 0x19;
inline constexpr std::uint8_t ENGAGE_CTRL = 0x1A;
inline constexpr std::uint8_t STATUS_READ = 0x1B;
inline constexpr std::uint8_t PARAM_SET = 0x20;
inline constexpr std::uint8_t PARAM_GET = 0x21;
inline constexpr std::uint8_t STREAM_SUBSCRIBE = 0x30;
inline constexpr std::uint8_t SCREEN_CAPTURE = 0x3F;

}  // namespace vesparo::message_type
