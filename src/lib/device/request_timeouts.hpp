#pragma once
// How long each request waits for the pedal's reply.

#include <chrono>

namespace vesparo::request_timeout {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds READ = 500ms;     // reads, params, engage, streams
inline constexpr std::chrono::milliseconds CONTROL = 800ms;  // mode switch, reboot
inline constexpr std::chrono::milliseconds WRITE =
    3s;  // preset / edit buffer / bank writes, recall
inline constexpr std::chrono::milliseconds CAPTURE = 5s;  // screen capture

}  // namespace vesparo::request_timeout
