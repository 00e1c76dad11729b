#pragma once
// The body of a connection's I/O thread once the device is open: the only code that writes
// to the device or reads from it.

#include "lib/app/app_handle.hpp"
#include "lib/link/hid_transport.hpp"
#include "lib/link/link_state.hpp"

#include <chrono>
#include <memory>

namespace vesparo {

// The read's time-out; a read also ends early once reports are queued for writing.
inline constexpr std::chrono::milliseconds IO_READ_TIMEOUT{5};

// Runs passes (stop flag, queued writes, one read, the message handled) until the stop flag
// is set or a read fails. Replies go to their requesters; notifications, streams and faults
// leave as "hid://" events. At the end the receiver and the device are released first, so
// that once "hid://disconnected" is out new requests fail at once and the device can be
// opened again.
void hid_io_loop(AppHandle app, std::unique_ptr<HidDevice> device, ReportReceiver report_receiver,
                 std::shared_ptr<StopFlag> stop_flag, std::shared_ptr<PendingTable> pending_table);

}  // namespace vesparo
