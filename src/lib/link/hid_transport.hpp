#pragma once
// The seam at the USB boundary: how the link enumerates, opens, writes and reads HID
// devices. Implementations: hidapi (hidraw) and the socket to the simulated pedal.

#include "base/result.hpp"
#include "lib/link/read_wake.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vesparo {

// One device as the HID library reports it, strings still in the library's wide form.
struct EnumeratedDevice {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::optional<std::wstring> product;
  std::optional<std::wstring> manufacturer;
  std::optional<std::wstring> serial_number;
  std::string path;  // the library's bytes, not checked to be UTF-8
};

// One open device; destroying it closes it. Failures carry the library's error text
// ("hidapi error: ...").
class HidDevice {
 public:
  virtual ~HidDevice() = default;

  // One output report with its report id byte in front; the count written is not reported.
  virtual Result<void> write(std::span<const std::uint8_t> buffer) = 0;

  // Reads one input report into `buffer`. Gives the count read, or 0 when nothing arrived
  // within `timeout` or when `wake` was raised first.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buffer,
                                   std::chrono::milliseconds timeout, const ReadWake& wake) = 0;
};

// A library context: the library initialised, and the devices attached when it was made.
class HidContext {
 public:
  explicit HidContext(std::vector<EnumeratedDevice> devices) : devices_(std::move(devices)) {}
  virtual ~HidContext() = default;

  const std::vector<EnumeratedDevice>& devices() const { return devices_; }

  virtual Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) = 0;
  virtual Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                                  std::uint16_t product_id) = 0;

 private:
  std::vector<EnumeratedDevice> devices_;
};

class HidTransport {
 public:
  virtual ~HidTransport() = default;
  // Fails with "Failed to initialize hidapi" when the library cannot start.
  virtual Result<std::unique_ptr<HidContext>> create_context() = 0;
};

// The library's error text for a message it gave, or for none.
std::string library_error_text(std::optional<std::string> message);

// The transport the link uses: the simulated pedal when VESPARO_SIMULATOR names its folder,
// the USB devices through hidapi otherwise.
std::shared_ptr<HidTransport> chosen_transport();

}  // namespace vesparo
