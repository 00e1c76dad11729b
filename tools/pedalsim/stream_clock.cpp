/*
 * Times the visualisation and telemetry streams on the steady clock. schedule arms or disarms each
 * timer after a subscription changes, send_due builds and hands over the frames whose time has
 * come, and next_due tells the caller's poll how long it may sleep. The tick counters are never
 * reset, so a stream that is subscribed again carries on numbering its frames.
 */
#include "stream_clock.hpp"

#include "pedal_model.hpp"

#include <algorithm>

namespace vesparo::pedalsim {

namespace {

using Clock = StreamClock::Clock;
using namespace std::chrono_literals;

constexpr auto FRAME_PERIOD = 33ms;

// A divider of 0 counts as 1; a divider of 3 gives 3 × 33 = 99 ms.
Clock::duration viz_period(std::uint8_t rate_div) {
  return rate_div == 0 ? Clock::duration(FRAME_PERIOD) : rate_div * Clock::duration(FRAME_PERIOD);
}

// The system clock, not the steady one: the reader is another process.
void stamp_send_time(Message& frame) {
  // Overwrites the last six payload bytes with the send time in microseconds, least significant
  // byte first; the top two bytes of the 64-bit count are dropped. Shorter payloads go out
  // unstamped.
  constexpr std::size_t STAMP_BYTES = 6;
  if (frame.payload.size() < STAMP_BYTES) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto stamp = static_cast<std::uint64_t>(micros);
  const auto at = frame.payload.end() - STAMP_BYTES;
  for (std::size_t i = 0; i < STAMP_BYTES; ++i, stamp >>= 8)
    at[static_cast<std::ptrdiff_t>(i)] = static_cast<std::uint8_t>(stamp & 0xFF);
}

// A stalled stream drops the frame without counting it, but send_due has already used up its tick,
// so the frame numbers skip over the stall.
void send_frame(const PedalState& pedal, StreamSubscription& stream, Message frame,
                const std::function<void(Message)>& send) {
  if (stream.stalled) return;
  if (pedal.stamp_frames) stamp_send_time(frame);
  ++stream.frames_sent;
  send(std::move(frame));
}

}  // namespace

void StreamClock::schedule(const PedalState& pedal) {
  const auto now = Clock::now();
  // A timer that is already armed keeps its due time, so repeated calls never push a frame back.
  // The first frame comes one period after subscribing.
  if (pedal.viz.enabled && !viz_due_) viz_due_ = now + viz_period(pedal.viz.rate_div);
  if (!pedal.viz.enabled) viz_due_.reset();
  if (pedal.telemetry.enabled && !telemetry_due_) telemetry_due_ = now + FRAME_PERIOD;
  if (!pedal.telemetry.enabled) telemetry_due_.reset();
}

void StreamClock::send_due(PedalState& pedal, const std::function<void(Message)>& send) {
  const auto now = Clock::now();
  if (viz_due_ && *viz_due_ <= now) {
    send_frame(pedal, pedal.viz, viz_frame(pedal, viz_tick_++), send);
    // Stepping from the previous due time keeps the cadence steady, and max bounds a late loop.
    // When the frame was due at 100 and the time is now 200 with a 33 ms period, the next is due
    // at 200, so only one extra frame follows at once rather than every missed one.
    viz_due_ = std::max(*viz_due_ + viz_period(pedal.viz.rate_div), now);
  }
  if (telemetry_due_ && *telemetry_due_ <= now) {
    send_frame(pedal, pedal.telemetry, telemetry_frame(pedal, telemetry_tick_++), send);
    telemetry_due_ = std::max(*telemetry_due_ + Clock::duration(FRAME_PERIOD), now);
  }
}

std::optional<Clock::time_point> StreamClock::next_due() const {
  if (viz_due_ && telemetry_due_) return std::min(*viz_due_, *telemetry_due_);
  return viz_due_ ? viz_due_ : telemetry_due_;
}

}  // namespace vesparo::pedalsim
