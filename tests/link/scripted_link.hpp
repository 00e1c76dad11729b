#pragma once
// A stand-in for the I/O thread: takes the queued reports, reassembles the requests and
// hands replies to the pending table the way the I/O thread does, when a test says so.

#include "lib/link/exchange.hpp"
#include "lib/link/link_state.hpp"
#include "protocol/framing.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesparo::testing {

inline constexpr auto GUARD = std::chrono::seconds(20);  // failure guard only

class ScriptedLink {
 public:
  // Stores a Connection in `state` whose I/O thread is this stand-in.
  explicit ScriptedLink(LinkState& state) : shared_(std::make_shared<Shared>()) {
    auto [sender, receiver] = make_report_channel();
    std::thread thread([shared = shared_, receiver = std::move(receiver)]() mutable {
      shared->run(std::move(receiver));
    });
    auto locked = state.lock();
    (*locked)->emplace(sender, shared_->stop, std::move(thread), shared_->table);
  }
  ~ScriptedLink() { shared_->stop->store(true); }

  PendingTable& table() { return *shared_->table; }

  // Waits until `count` requests have arrived in total; returns all of them in arrival order.
  std::vector<HidMessage> wait_for_requests(std::size_t count) {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait_for(lock, GUARD, [&] { return shared_->requests.size() >= count; });
    return shared_->requests;
  }

  // Hands a reply over on the stand-in's thread; true when an entry took it.
  bool reply(HidMessage message) {
    std::unique_lock lock(shared_->mutex);
    const std::size_t ticket = shared_->replies.size() + shared_->outcomes.size();
    shared_->replies.push_back(std::move(message));
    shared_->changed.wait_for(lock, GUARD, [&] { return shared_->outcomes.size() > ticket; });
    return shared_->outcomes.size() > ticket && shared_->outcomes[ticket];
  }

  // Ends the stand-in as if the I/O loop had ended by itself: the report receiver goes.
  void end_loop() {
    std::unique_lock lock(shared_->mutex);
    shared_->end_requested = true;
    shared_->changed.wait_for(lock, GUARD, [&] { return shared_->ended; });
  }

 private:
  struct Shared {
    void run(ReportReceiver receiver) {
      Reassembler reassembler;
      while (!stop->load()) {
        while (auto buffer = receiver.try_receive()) {
          auto parsed = parse_report(std::span(*buffer).subspan(1));
          auto result = reassemble_report(reassembler, std::get<HidReport>(parsed));
          if (auto* message = std::get_if<HidMessage>(&result)) {
            std::lock_guard lock(mutex);
            requests.push_back(std::move(*message));
            changed.notify_all();
          }
        }
        std::unique_lock lock(mutex);
        while (!replies.empty()) {
          HidMessage reply = std::move(replies.front());
          replies.pop_front();
          lock.unlock();
          const bool taken = deliver_reply(*table, std::move(reply));
          lock.lock();
          outcomes.push_back(taken);
          changed.notify_all();
        }
        if (end_requested) break;
        changed.wait_for(lock, std::chrono::milliseconds(1));
      }
      { ReportReceiver gone = std::move(receiver); }
      std::lock_guard lock(mutex);
      ended = true;
      changed.notify_all();
    }

    std::shared_ptr<StopFlag> stop = std::make_shared<StopFlag>(false);
    std::shared_ptr<PendingTable> table = std::make_shared<PendingTable>();
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HidMessage> requests;
    std::deque<HidMessage> replies;
    std::vector<bool> outcomes;
    bool end_requested = false;
    bool ended = false;
  };
  std::shared_ptr<Shared> shared_;
};

inline HidMessage reply_to(const HidMessage& request, std::vector<std::uint8_t> payload) {
  payload.resize(std::max<std::size_t>(CHUNK_DATA_LEN, payload.size()), 0);
  return HidMessage{static_cast<std::uint8_t>(request.type | 0x80), request.seq,
                    std::move(payload)};
}

inline void poison(auto& poisoning_mutex) {
  try {
    auto locked = poisoning_mutex.lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
}

}  // namespace vesparo::testing
