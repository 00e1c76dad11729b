/*
 * Implements the transport on hidapi. create_context initialises hidapi once per process, copies
 * the enumeration into EnumeratedDevice values and frees hidapi's list. The context opens devices
 * by path or by ids and wraps each handle in an HidapiDevice, which closes it on destruction.
 * Initialising and opening run under one process-wide mutex; reads and writes do not take it.
 */
#include "lib/link/hidapi_transport.hpp"

#include "base/wide_text.hpp"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <mutex>

namespace vesparo {
namespace {

// hidapi keeps its global error text in one place for the whole process.
std::mutex& library_lock() {
  static std::mutex lock;
  return lock;
}

std::string error_of(hid_device* device) {
  const wchar_t* message = hid_error(device);
  // hid_error can give null, which gets the fallback text.
  if (message == nullptr) return library_error_text(std::nullopt);
  return library_error_text(wide_to_utf8_lossy(message));
}

std::optional<std::wstring> wide_or_none(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  // Copied, because hidapi frees these strings with the enumeration list.
  return std::wstring(text);
}

class HidapiDevice final : public HidDevice {
 public:
  explicit HidapiDevice(hid_device* device) : device_(device) {}
  ~HidapiDevice() override { hid_close(device_); }

  Result<void> write(std::span<const std::uint8_t> buffer) override {
    if (hid_write(device_, buffer.data(), buffer.size()) < 0) return Failure{error_of(device_)};
    return {};
  }

  // hidapi gives no descriptor to wait on beside the device's, so the wait is cut into
  // one-millisecond slices and the wake is looked at between them.
  Result<std::size_t> read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                           const ReadWake& wake) override {
    constexpr std::chrono::milliseconds SLICE{1};
    // Example: a 5 ms time-out makes up to five 1 ms waits. A 0 ms time-out runs the body once
    // with a 0 ms slice, a non-blocking poll. The wake is checked before each slice, so a raised
    // wake ends the read within about a slice.
    auto remaining = timeout;
    do {
      if (wake.raised()) return std::size_t{0};
      const auto slice = std::min(SLICE, remaining);
      const int count =
          hid_read_timeout(device_, buffer.data(), buffer.size(), static_cast<int>(slice.count()));
      // An error ends the read at once, and the rest of the time-out is not used.
      if (count < 0) return Failure{error_of(device_)};
      if (count > 0) return static_cast<std::size_t>(count);
      remaining -= slice;
    } while (remaining.count() > 0);
    return std::size_t{0};
  }

 private:
  hid_device* device_;
};

class HidapiContext final : public HidContext {
 public:
  using HidContext::HidContext;

  Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) override {
    std::lock_guard lock(library_lock());
    hid_device* device = hid_open_path(path.c_str());
    // error_of(nullptr) reads hidapi's global error, so the lock spans both the open and the
    // fetching of its error text.
    if (device == nullptr) return Failure{error_of(nullptr)};
    return std::unique_ptr<HidDevice>(std::make_unique<HidapiDevice>(device));
  }

  Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                          std::uint16_t product_id) override {
    std::lock_guard lock(library_lock());
    hid_device* device = hid_open(vendor_id, product_id, nullptr);
    if (device == nullptr) return Failure{error_of(nullptr)};
    return std::unique_ptr<HidDevice>(std::make_unique<HidapiDevice>(device));
  }
};

}  // namespace

Result<std::unique_ptr<HidContext>> HidapiTransport::create_context() {
  std::lock_guard lock(library_lock());
  // Guarded by the lock. A failed hid_init leaves it false, so the next call tries again.
  static bool initialised = false;
  if (!initialised) {
    if (hid_init() == -1) return fail("Failed to initialize hidapi");
    initialised = true;  // never shut down again
  }

  std::vector<EnumeratedDevice> devices;
  // Vendor and product 0 list every HID device; an empty list is null and the loop does not run.
  hid_device_info* list = hid_enumerate(0, 0);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    devices.push_back(
        EnumeratedDevice{info->vendor_id, info->product_id, wide_or_none(info->product_string),
                         wide_or_none(info->manufacturer_string), wide_or_none(info->serial_number),
                         info->path ? std::string(info->path) : std::string()});
  }
  hid_free_enumeration(list);
  return std::unique_ptr<HidContext>(std::make_unique<HidapiContext>(std::move(devices)));
}

}  // namespace vesparo
