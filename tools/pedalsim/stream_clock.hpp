#pragma once
// When the pedal sends its two streams: a visualisation frame every 33 ms times
// its rate divider, a telemetry frame every 33 ms, while subscribed.

#include "pedal_state.hpp"
#include "sim_framing.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vesparo::pedalsim {

class StreamClock {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts or stops each stream's timer as its subscription now stands.
  void schedule(const PedalState& pedal);
  // Hands the frames that are due to `send`, unless their stream is stalled.
  void send_due(PedalState& pedal, const std::function<void(Message)>& send);
  // When the next frame is due; none while no stream runs.
  std::optional<Clock::time_point> next_due() const;

 private:
  std::uint32_t viz_tick_ = 0;
  std::uint32_t telemetry_tick_ = 0;
  std::optional<Clock::time_point> viz_due_;
  std::optional<Clock::time_point> telemetry_due_;
};

}  // namespace vesparo::pedalsim
