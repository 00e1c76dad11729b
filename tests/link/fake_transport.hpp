#pragma once
// A HidTransport double at the USB boundary: scripted reads, recorded writes, and a hook
// that lets a test play the pedal's side.

#include "lib/app/event_sink.hpp"
#include "lib/link/hid_transport.hpp"
#include "protocol/framing.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesparo::testing {

inline constexpr auto WAIT_GUARD = std::chrono::seconds(20);  // failure guard only

// What one read gives: bytes (possibly none), or a failure text.
struct ReadStep {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> failure;
};

// One simulated device; shared by the test and the device object the link opens.
class FakeWire {
 public:
  // Queues reads; the loop takes them one per read call.
  void push_read(std::vector<std::uint8_t> bytes) { push(ReadStep{std::move(bytes), {}}); }
  void push_reports(const std::vector<std::array<std::uint8_t, REPORT_LEN>>& reports) {
    for (const auto& report : reports) push_read({report.begin(), report.end()});
  }
  void push_message(std::uint8_t type, std::uint8_t seq, std::vector<std::uint8_t> payload) {
    auto block = std::get<ReportBlock>(split_into_reports(type, seq, payload));
    for (std::size_t i = 0; i < block.count(); ++i)
      push_read({block.report(i).begin(), block.report(i).end()});
  }
  void push_read_failure(std::string text) { push(ReadStep{{}, std::move(text)}); }

  // The next `count` writes fail with `text`.
  void fail_writes(int count, std::string text) {
    std::lock_guard lock(mutex_);
    failing_writes_ = count;
    write_failure_ = std::move(text);
  }

  // Called on the I/O thread for every reassembled request written; may push reads.
  void on_request(std::function<void(const HidMessage&, FakeWire&)> handler) {
    std::lock_guard lock(mutex_);
    on_request_ = std::move(handler);
  }

  // Waits until every queued read was taken and the loop has asked for one more, so
  // everything read before has been handled.
  bool wait_until_idle() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, WAIT_GUARD, [&] { return reads_.empty() && idle_reads_ > 0; });
  }
  bool wait_until_closed() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, WAIT_GUARD, [&] { return closed_; });
  }

  std::vector<std::vector<std::uint8_t>> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  // "W" for every write attempt, "R" for every read call, in order.
  std::string operations() {
    std::lock_guard lock(mutex_);
    return operations_;
  }
  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // The device side, called by FakeDevice.
  Result<void> write(std::span<const std::uint8_t> buffer);
  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                           const ReadWake& wake);
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  void push(ReadStep step) {
    std::lock_guard lock(mutex_);
    reads_.push_back(std::move(step));
    idle_reads_ = 0;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ReadStep> reads_;
  int idle_reads_ = 0;
  std::vector<std::vector<std::uint8_t>> writes_;
  std::string operations_;
  int failing_writes_ = 0;
  std::string write_failure_;
  bool closed_ = false;
  Reassembler requests_;
  std::function<void(const HidMessage&, FakeWire&)> on_request_;
};

class FakeDevice final : public HidDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeWire> wire) : wire_(std::move(wire)) {}
  ~FakeDevice() override { wire_->close(); }
  Result<void> write(std::span<const std::uint8_t> buffer) override { return wire_->write(buffer); }
  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                           const ReadWake& wake) override {
    return wire_->read(buffer, timeout, wake);
  }

 private:
  std::shared_ptr<FakeWire> wire_;
};

// The devices on a fake bus, by path and by vendor/product id.
class FakeTransport final : public HidTransport {
 public:
  struct Attached {
    EnumeratedDevice info;
    std::shared_ptr<FakeWire> wire;
  };

  std::shared_ptr<FakeWire> attach(std::uint16_t vendor_id, std::uint16_t product_id,
                                   std::string path) {
    auto wire = std::make_shared<FakeWire>();
    std::lock_guard lock(mutex_);
    attached_.push_back(Attached{EnumeratedDevice{vendor_id, product_id, std::wstring(L"Pedal"),
                                                  std::nullopt, std::nullopt, path},
                                 wire});
    return wire;
  }
  void attach_info(EnumeratedDevice info) {
    std::lock_guard lock(mutex_);
    attached_.push_back(Attached{std::move(info), std::make_shared<FakeWire>()});
  }

  void fail_init() { fail_init_ = true; }
  void throw_on_context() { throw_on_context_ = true; }

  int contexts_created() {
    std::lock_guard lock(mutex_);
    return contexts_;
  }
  std::vector<std::string> opens() {
    std::lock_guard lock(mutex_);
    return opens_;
  }

  Result<std::unique_ptr<HidContext>> create_context() override;

 private:
  friend class FakeContext;
  std::mutex mutex_;
  std::vector<Attached> attached_;
  std::vector<std::string> opens_;  // "path:<p>" or "ids:<vid>:<pid>"
  int contexts_ = 0;
  bool fail_init_ = false;
  bool throw_on_context_ = false;
};

// Records every event; waits for them with a guard.
class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view name, nlohmann::ordered_json payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(name) + " " + payload.dump());
    changed_.notify_all();
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, WAIT_GUARD, [&] { return events_.size() >= count; });
  }
  bool wait_for(const std::string& event) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, WAIT_GUARD, [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
  }
  // The first event from position `from` on that starts with `prefix`, or "" after the guard.
  std::string wait_for_prefix(const std::string& prefix, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    std::string found;
    changed_.wait_for(lock, WAIT_GUARD, [&] {
      for (std::size_t i = from; i < events_.size(); ++i)
        if (events_[i].starts_with(prefix)) return !(found = events_[i]).empty();
      return false;
    });
    return found;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

}  // namespace vesparo::testing
