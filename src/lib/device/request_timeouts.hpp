#pragma once
// How long each request waits for the pedal's reply.

#include <chrono>

namespace vesparo::request_timeout {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds read = 500ms;     // reads, params, engage, streams
inline constexpr std::chrono::milliseconds control = 800ms;  // mode switch, reboot
inline constexpr std::chrono::milliseconds write =
    3s;  // preset / edit buffer / bank writes, recall
inline constexpr std::chrono::milliseconds capture = 5s;  // screen capture

}  // namespace vesparo::request_timeout
