#pragma once
// Every HID device on the machine, for the page to pick the pedal from.

#include "base/result.hpp"
#include "lib/link/hid_transport.hpp"
#include "lib/records/link_records.hpp"

#include <vector>

namespace vesparo {

// Enumerates afresh on every call, with no vendor or product filter, in the library's order.
Result<std::vector<HidDeviceEntry>> list_hid_devices();
Result<std::vector<HidDeviceEntry>> list_hid_devices(HidTransport& transport);

// The path read as UTF-8 (ill-formed bytes become U+FFFD); a string that is missing, or holds
// a character UTF-16 would need a surrogate for, is none.
HidDeviceEntry to_hid_device_entry(const EnumeratedDevice& device);

}  // namespace vesparo
