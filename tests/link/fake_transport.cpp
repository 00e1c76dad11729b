/*
 * Implements the device side of FakeWire and the contexts FakeTransport hands out. create_context
 * copies the attached devices into a FakeContext that keeps a reference back to the transport.
 * Each open records its attempt in the transport's opens list under the transport's mutex, then
 * returns a FakeDevice over the matching shared wire. Writes feed a reassembler so that whole
 * requests reach a test's handler, while reads take scripted steps or wait for input.
 */
#include "fake_transport.hpp"

#include <fmt/format.h>

namespace vesparo::testing {

Result<void> FakeWire::write(std::span<const std::uint8_t> buffer) {
  // The handler and the request are copied out so the handler runs after the lock is released,
  // since it may call push_read, which locks the same mutex.
  std::function<void(const HidMessage&, FakeWire&)> handler;
  std::optional<HidMessage> request;
  {
    std::lock_guard lock(mutex_);
    operations_ += "W";
    // A failed write is counted in operations_ but not stored in writes_.
    if (failing_writes_ > 0) {
      --failing_writes_;
      return Failure{write_failure_};
    }
    writes_.emplace_back(buffer.begin(), buffer.end());
    // Only writes of exactly REPORT_LEN + 1 bytes are parsed, with the first byte skipped as the
    // report id. Other writes are recorded but never reassembled.
    if (buffer.size() == REPORT_LEN + 1) {
      auto parsed = parse_report(buffer.subspan(1));
      if (auto* report = std::get_if<HidReport>(&parsed)) {
        auto result = reassemble_report(requests_, *report);
        if (auto* message = std::get_if<HidMessage>(&result)) request = std::move(*message);
      }
    }
    handler = on_request_;
  }
  if (request && handler) handler(*request, *this);
  return {};
}

Result<std::size_t> FakeWire::read(std::span<std::uint8_t> buffer,
                                   std::chrono::milliseconds timeout, const ReadWake& wake) {
  std::unique_lock lock(mutex_);
  operations_ += "R";
  if (reads_.empty()) {
    // Counting the idle read and notifying lets wait_until_idle see that the loop asked for input
    // with nothing queued.
    ++idle_reads_;
    changed_.notify_all();
    // Like a real device: wait for input, ending early when reports are queued to write.
    changed_.wait_for(lock, timeout, [&] { return !reads_.empty() || wake.raised(); });
    // Zero bytes means the time-out passed or the wake was raised without any input arriving.
    if (reads_.empty()) return std::size_t{0};
  }
  ReadStep step = std::move(reads_.front());
  reads_.pop_front();
  changed_.notify_all();
  if (step.failure) return Failure{*step.failure};
  // A step longer than the buffer is cut: a 70-byte step read into a 65-byte buffer gives 65
  // bytes, and the rest is lost.
  const std::size_t count = std::min(buffer.size(), step.bytes.size());
  std::copy_n(step.bytes.begin(), count, buffer.begin());
  return count;
}

// Reads transport_'s private members as a friend, and must not outlive the transport it refers to.
class FakeContext final : public HidContext {
 public:
  FakeContext(std::vector<EnumeratedDevice> devices, FakeTransport& transport)
      : HidContext(std::move(devices)), transport_(transport) {}

  Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) override {
    std::lock_guard lock(transport_.mutex_);
    transport_.opens_.push_back("path:" + path);
    for (auto& attached : transport_.attached_)
      if (attached.info.path == path)
        return std::unique_ptr<HidDevice>(std::make_unique<FakeDevice>(attached.wire));
    // library_error_text supplies the library prefix, giving texts like "hidapi error: no device
    // at '/dev/hidraw9'".
    return Failure{library_error_text(fmt::format("no device at '{}'", path))};
  }

  Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                          std::uint16_t product_id) override {
    std::lock_guard lock(transport_.mutex_);
    // Ids are recorded as lower-case four-digit hex, so 0x0483 with 0x572B becomes
    // "ids:0483:572b".
    transport_.opens_.push_back(fmt::format("ids:{:04x}:{:04x}", vendor_id, product_id));
    for (auto& attached : transport_.attached_)
      if (attached.info.vendor_id == vendor_id && attached.info.product_id == product_id)
        return std::unique_ptr<HidDevice>(std::make_unique<FakeDevice>(attached.wire));
    return Failure{
        library_error_text(fmt::format("no device {:04x}:{:04x}", vendor_id, product_id))};
  }

 private:
  FakeTransport& transport_;
};

Result<std::unique_ptr<HidContext>> FakeTransport::create_context() {
  std::lock_guard lock(mutex_);
  // Counted before the throw and failure checks, so failed attempts also show in contexts_created.
  ++contexts_;
  if (throw_on_context_) throw std::runtime_error("the library crashed");
  if (fail_init_) return fail("Failed to initialize hidapi");
  // The device list is copied now, but both opens search attached_ at call time.
  std::vector<EnumeratedDevice> devices;
  for (const auto& attached : attached_) devices.push_back(attached.info);
  return std::unique_ptr<HidContext>(std::make_unique<FakeContext>(std::move(devices), *this));
}

}  // namespace vesparo::testing
