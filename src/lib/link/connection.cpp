/*
 * Opens and closes the single pedal connection. connect holds the link state's lock, starts a
 * thread running hid_io_thread_main, and blocks on a promise that the thread fulfils once its
 * context and device are open or have failed. Only on success is the Connection, made of the
 * report sender, stop flag, thread and pending table, stored. disconnect moves that Connection out
 * under the lock, then stops and joins it after the lock is released.
 */
#include "lib/link/connection.hpp"

#include "lib/link/io_loop.hpp"

#include <fmt/format.h>

#include <future>
#include <system_error>
#include <thread>

namespace vesparo {
namespace {

// What the I/O thread is given; it owns each item.
struct IoThreadStart {
  // Set once, before hid_io_loop starts; connect blocks on its future until then.
  std::promise<Result<void>> ready;
  AppHandle app;
  ReportReceiver report_receiver;
  std::optional<std::string> path;
  std::shared_ptr<StopFlag> stop_flag;
  std::shared_ptr<PendingTable> pending_table;
  std::shared_ptr<HidTransport> transport;
};

void hid_io_thread_main(IoThreadStart start) {
  try {
    // The context stays in scope until hid_io_loop returns, for as long as the device opened from
    // it is in use.
    auto context = start.transport->create_context();
    if (!context) {
      start.ready.set_value(context.failure());
      return;
    }
    auto device = open_pedal(**context, start.path);
    if (!device) {
      start.ready.set_value(device.failure());
      return;
    }
    start.ready.set_value(Result<void>{});
    hid_io_loop(start.app, std::move(*device), std::move(start.report_receiver),
                std::move(start.stop_flag), std::move(start.pending_table));
  } catch (...) {
    // Before the report the ready channel then reads as closed; the loop itself never throws.
  }
}

}  // namespace

Result<std::unique_ptr<HidDevice>> open_pedal(HidContext& context,
                                              const std::optional<std::string>& path) {
  // A given path is tried alone, with no fallback to the vendor and product ids.
  if (path) {
    // c_str() would cut the path at an embedded NUL and open another one, so the path is rejected
    // with that NUL's position.
    if (const auto nul = path->find('\0'); nul != std::string::npos)
      return fail("nul byte found in provided data at position: {}", nul);
    auto device = context.open_path(*path);
    if (!device) return fail("failed to open device: {}", device.error());
    return device;
  }
  // The first id's error is dropped; a failure reports only the second id's error.
  if (auto device = context.open(PEDAL_VENDOR_ID, PEDAL_PRODUCT_ID)) return device;
  auto device = context.open(PEDAL_VENDOR_ID, PEDAL_PRODUCT_ID_ALT);
  if (!device) return fail("failed to open device: {}", device.error());
  return device;
}

Result<void> connect(const AppHandle& app, LinkState& state, std::optional<std::string> path) {
  return connect(app, state, std::move(path), chosen_transport());
}

Result<void> connect(const AppHandle& app, LinkState& state, std::optional<std::string> path,
                     std::shared_ptr<HidTransport> transport) {
  auto locked = state.lock();
  if (!locked) return locked.failure();
  std::optional<Connection>& stored = **locked;
  if (stored) return fail("already connected");

  auto [report_sender, report_receiver] = make_report_channel();
  auto stop_flag = std::make_shared<StopFlag>(false);
  auto pending_table = std::make_shared<PendingTable>();
  std::promise<Result<void>> ready;
  std::future<Result<void>> ready_result = ready.get_future();

  std::thread io_thread;
  // Starting a std::thread throws std::system_error when no thread can be created, and that
  // becomes a failure here.
  try {
    io_thread =
        std::thread(hid_io_thread_main,
                    IoThreadStart{std::move(ready), app, std::move(report_receiver),
                                  std::move(path), stop_flag, pending_table, std::move(transport)});
  } catch (const std::system_error& error) {
    return fail("failed to start the I/O thread: {}", error.what());
  }

  Result<void> opened;
  try {
    // Blocks until the thread sets `ready`, with the state lock still held, so other callers of
    // the state wait for the open to finish.
    opened = ready_result.get();
  } catch (const std::future_error&) {
    io_thread.detach();  // it has ended or is ending; nothing refers to it
    return fail("receiving on a closed channel");
  }
  if (!opened) {
    // A failed open makes the thread return right after set_value, so this join is short.
    io_thread.join();
    return opened;
  }
  stored.emplace(std::move(report_sender), std::move(stop_flag), std::move(io_thread),
                 std::move(pending_table));
  return {};
}

Result<void> disconnect(LinkState& state) {
  std::optional<Connection> taken;
  {
    auto locked = state.lock();
    if (!locked) return locked.failure();
    std::optional<Connection>& stored = **locked;
    if (stored) {
      // The state lock is released before stop_and_join, so other users of the state are not held
      // up while the I/O thread winds down.
      taken.emplace(std::move(*stored));
      stored.reset();
    }
  }
  if (taken) taken->stop_and_join();
  return {};
}

}  // namespace vesparo
