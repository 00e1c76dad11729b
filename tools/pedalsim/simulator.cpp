// The pedal's thread: it owns the sockets and the pedal's memory, answers requests
// through the model (pedal_model), and switches between HID and storage mode. The HID
// and control connections, the stream timing, the reply faults and the work handed
// over from other threads each have a file of their own.
#include "simulator.hpp"

#include "control_client.hpp"
#include "control_commands.hpp"
#include "drive_view.hpp"
#include "hid_client.hpp"
#include "reply_faults.hpp"
#include "stream_clock.hpp"
#include "task_queue.hpp"
#include "unix_sockets.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vesparo::pedalsim {

namespace fs = std::filesystem;

// Loop-thread state behind Simulator. Its ControlTarget overrides serve both the control socket
// and the public wrappers. Most wrappers reach its members through run_on_thread; the log, the
// connection count and the stop flag are shared across threads instead.
struct Simulator::Impl : ControlTarget {
  fs::path dir;
  DriveView view;
  PedalState pedal;
  // One fault per request type, keyed by type.
  std::map<std::uint8_t, ReplyFault> faults;
  Pacing pacing;
  // While storage or unplugged is set, open_hid does not listen.
  bool storage = false;
  bool unplugged = false;

  int hid_listener = -1;
  int control_listener = -1;
  std::vector<HidClient> clients;
  std::vector<ControlClient> controls;
  // Set by a request that ends in storage mode or a reboot, and carried out by settle_aftermath on
  // a later step of the loop, after the reply has been queued.
  std::optional<Aftermath> pending_aftermath;
  struct HeldReply {
    int client_fd;
    std::uint8_t request_type;
    Message reply;
  };
  // Replies kept back by a hold fault until release, each with the descriptor of the client that
  // asked.
  std::vector<HeldReply> held;

  // SEQs for unasked messages come from this counter, which wraps from 255 to 0 and is separate
  // from request SEQs.
  std::uint8_t unasked_seq = 0;
  // The SEQ of the last request taken, which last_seq reports.
  std::uint8_t last_request_seq = 0;
  StreamClock streams;

  std::thread thread;
  std::atomic<bool> stopping{false};
  TaskQueue tasks;

  // Guards log and connection_count, which test threads read; log_changed wakes the waiters in
  // wait_for_requests and wait_for_connections.
  std::mutex log_mutex;
  std::condition_variable log_changed;
  std::vector<ReceivedRequest> log;
  std::size_t connection_count = 0;

  ~Impl() override {
    for (HidClient& client : clients) ::close(client.fd);
    for (ControlClient& control : controls) ::close(control.fd);
    close_listener(hid_listener, dir / "hid.sock");
    close_listener(control_listener, dir / "control.sock");
  }

  // The public wrappers capture their locals by reference and read them once this returns.
  void run_on_thread(const std::function<void()>& work) { tasks.run_on(thread, work); }

  // Copies clients.size() under the lock so other threads can read it without touching clients.
  void update_connection_count() {
    std::lock_guard lock(log_mutex);
    connection_count = clients.size();
    log_changed.notify_all();
  }

  // ---- HID side ----------------------------------------------------------

  Result<void> open_hid() {
    if (hid_listener >= 0 || storage || unplugged) return {};
    auto fd = listen_on(dir / "hid.sock");
    if (!fd) return fd.failure();
    hid_listener = *fd;
    return {};
  }

  void accept_hid() {
    for (const int fd : accept_waiting(hid_listener)) {
      HidClient client;
      client.fd = fd;
      clients.push_back(std::move(client));
    }
    update_connection_count();
  }

  // Held replies for this descriptor are dropped first, so a later client given the same
  // descriptor number never receives them.
  void close_client(std::size_t index) {
    const int fd = clients[index].fd;
    std::erase_if(held, [fd](const HeldReply& reply) { return reply.client_fd == fd; });
    ::close(fd);
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
    update_connection_count();
  }

  // Closes every client and the listener, and discards all held replies.
  void drop_hid() {
    for (HidClient& client : clients) ::close(client.fd);
    clients.clear();
    held.clear();
    update_connection_count();
    close_listener(hid_listener, dir / "hid.sock");
  }

  // Every connected client gets the same reports under one SEQ.
  void send_unasked(Message message) {
    message.seq = unasked_seq++;
    const auto reports = split_message(message);
    for (HidClient& client : clients) queue_reports(client, reports, true, pacing);
  }

  // The fault for the request type, if any, shapes the reports. release erases a hold fault before
  // calling this, so released replies go out unshaped.
  void send_reply(HidClient& client, Message reply, std::uint8_t request_type) {
    const auto fault = faults.find(request_type);
    const ReplyFault* shaping = fault == faults.end() ? nullptr : &fault->second;
    queue_reports(client, faulted_reports(std::move(reply), request_type, shaping), false, pacing);
  }

  void record(const Message& request, std::vector<Report> reports) {
    std::lock_guard lock(log_mutex);
    log.push_back({request.type, request.seq, request.payload, std::move(reports)});
    log_changed.notify_all();
  }

  // Each request is logged before any fault acts, so a silent request still counts. Silent and
  // substituted replies return before answer_request, which leaves the pedal's state untouched. A
  // hold fault lets the state change and the notifications go out while the reply waits.
  void handle_request(HidClient& client, const Message& request, std::vector<Report> reports) {
    if (!is_request_type(request.type)) return;
    last_request_seq = request.seq;
    record(request, std::move(reports));

    const auto fault = faults.find(request.type);
    const bool faulted = fault != faults.end();
    if (faulted && fault->second.kind == ReplyFault::Kind::silent) return;
    if (faulted) {
      if (auto substitute = substitute_reply(request, fault->second)) {
        send_reply(client, std::move(*substitute), request.type);
        return;
      }
    }
    Answer answer = answer_request(pedal, request);
    if (answer.reply && faulted && fault->second.kind == ReplyFault::Kind::hold)
      held.push_back({client.fd, request.type, std::move(*answer.reply)});
    else if (answer.reply)
      send_reply(client, std::move(*answer.reply), request.type);
    for (Message& notification : answer.notifications) send_unasked(std::move(notification));
    // Streams are rescheduled after each answer, since a request may change a subscription.
    streams.schedule(pedal);
    if (answer.aftermath != Aftermath::none) pending_aftermath = answer.aftermath;
  }

  // Reports are taken at once; under pacing their arrival time on the wire, not the
  // moment they are taken, decides when the answers go out.
  void take_arrived_reports() {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      // Stops taking reports once an aftermath is pending, so no request after a mode switch or
      // reboot is answered before the change takes effect.
      while (!clients[i].inbound.empty() && !pending_aftermath) {
        const TimedReport arrived = clients[i].inbound.front();
        clients[i].inbound.pop_front();
        // pacing.from is set only while this report's request is handled.
        pacing.from = arrived.due;
        if (auto request = take_report(clients[i], arrived.report))
          handle_request(clients[i], request->message, std::move(request->reports));
        pacing.from.reset();
      }
    }
  }

  void send_due_frames() {
    streams.send_due(pedal, [this](Message frame) { send_unasked(std::move(frame)); });
  }

  // ---- modes -------------------------------------------------------------

  void settle_aftermath() {
    // Cleared before acting, so each aftermath runs once.
    if (!pending_aftermath) return;
    const Aftermath aftermath = *pending_aftermath;
    pending_aftermath.reset();
    if (aftermath == Aftermath::enter_storage_mode) {
      // A failure to enter storage mode here is not reported to the host.
      [[maybe_unused]] auto entered = enter_storage();
    } else if (aftermath == Aftermath::reboot) {
      reboot();
    }
  }

  void stop_streams() {
    pedal.viz.enabled = false;
    pedal.telemetry.enabled = false;
    streams.schedule(pedal);
  }

  // Calling this while already in storage mode does nothing and succeeds.
  Result<void> enter_storage() {
    if (storage) return {};
    drop_hid();
    stop_streams();
    storage = true;
    return view.show_pedal_mounted();
  }

  Result<void> leave_storage() {
    if (!storage) return fail("not in storage mode");
    // The HID device is there before the drive leaves, so a program that connects the
    // moment it sees the drive gone finds it, however the threads are timed.
    storage = false;
    // On failure the storage flag is restored, leaving the simulator as it was.
    if (auto opened = open_hid(); !opened) {
      storage = true;
      return opened;
    }
    pedal.engaged_slot = 255;  // the pedal restarts as a HID device
    return view.show_without_pedal();
  }

  void reboot() {
    drop_hid();
    stop_streams();
    pedal.engaged_slot = 255;
    // The status byte returns to STATE_VALID alone, clearing bypass and the footswitch bits. While
    // unplugged, open_hid leaves HID closed.
    pedal.state = STATE_VALID;
    [[maybe_unused]] auto opened = open_hid();
  }

  // ---- control side (ControlTarget) --------------------------------------

  Result<void> enter_storage_mode() override { return enter_storage(); }
  Result<void> eject() override { return leave_storage(); }
  bool in_storage_mode() override { return storage; }
  // unplug closes HID before setting the flag; plug clears the flag first, because open_hid does
  // nothing while it is set.
  void unplug() override {
    drop_hid();
    unplugged = true;
  }
  Result<void> plug() override {
    unplugged = false;
    return open_hid();
  }
  void set_pacing(bool on) override { pacing.on = on; }
  void set_fault(std::uint8_t type, ReplyFault fault) override { faults[type] = fault; }
  void clear_fault(std::uint8_t type) override { faults.erase(type); }
  // Held types are gathered first because release rewrites held; each held reply is sent before
  // the faults are cleared.
  void clear_faults() override {
    std::vector<std::uint8_t> held_types;
    for (const HeldReply& reply : held) held_types.push_back(reply.request_type);
    for (const std::uint8_t type : held_types) release(type);
    faults.clear();
  }
  // A held reply whose client has gone is dropped rather than kept.
  void release(std::uint8_t type) override {
    faults.erase(type);
    std::vector<HeldReply> keep;
    for (HeldReply& reply : held) {
      if (reply.request_type != type) {
        keep.push_back(std::move(reply));
        continue;
      }
      for (HidClient& client : clients)
        if (client.fd == reply.client_fd) send_reply(client, std::move(reply.reply), type);
    }
    held = std::move(keep);
  }
  // Raw reports skip both SEQ stamping and fault shaping.
  void send_reports(const std::vector<Report>& reports) override {
    for (HidClient& client : clients) queue_reports(client, reports, false, pacing);
  }
  void send_message(const Message& message) override { send_reports(split_message(message)); }
  std::uint8_t last_seq() override { return last_request_seq; }
  // Each control returns whether the pedal took it, and when it did, sends the notification to
  // every client.
  bool turn_knob(std::uint16_t id, std::uint8_t value) override {
    auto notification = pedalsim::turn_knob(pedal, id, value);
    if (notification) send_unasked(std::move(*notification));
    return notification.has_value();
  }
  bool select_preset(std::uint8_t slot, std::uint8_t cause) override {
    auto notification = pedalsim::select_preset(pedal, slot, cause);
    if (notification) send_unasked(std::move(*notification));
    return notification.has_value();
  }
  bool switch_bank(std::uint8_t bank) override {
    auto notification = pedalsim::switch_bank(pedal, bank);
    if (notification) send_unasked(std::move(*notification));
    return notification.has_value();
  }
  PedalState& state() override { return pedal; }
  std::size_t connections() override { return clients.size(); }
  std::size_t request_count() override {
    std::lock_guard lock(log_mutex);
    return log.size();
  }
  std::size_t request_count(std::uint8_t type) override {
    std::lock_guard lock(log_mutex);
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [type](const ReceivedRequest& r) { return r.type == type; }));
  }

  // ---- the loop ----------------------------------------------------------

  // Serves each connection and closes those `serve` finds gone.
  template <typename Connection, typename Serve>
  void serve_each(std::vector<Connection>& connections, Serve serve) {
    // The index advances only when the connection stays, since erasing shifts the next one into
    // its place.
    for (std::size_t i = 0; i < connections.size();) {
      if (serve(connections[i])) {
        ++i;
      } else {
        close_connection(connections, i);
      }
    }
  }

  void close_connection(std::vector<HidClient>&, std::size_t index) { close_client(index); }
  void close_connection(std::vector<ControlClient>&, std::size_t index) {
    ::close(controls[index].fd);
    controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(index));
  }

  void accept_control() {
    for (const int fd : accept_waiting(control_listener))
      controls.push_back(ControlClient{fd, {}, {}});
  }

  // Gives the earliest of the next stream frame and each client's first queued report. When
  // nothing is due it gives none, and ppoll then waits with no timeout.
  std::optional<Clock::time_point> next_deadline() const {
    std::optional<Clock::time_point> next = streams.next_due();
    for (const HidClient& client : clients) {
      if (client.outbound.empty()) continue;
      const auto due = client.outbound.front().due;
      if (!next || due < *next) next = due;
    }
    return next;
  }

  // Waits for a socket, a wake-up or the next due report or frame.
  void wait_for_work(std::vector<pollfd>& fds) {
    fds.clear();
    // The first three entries are always the wake-up, the control listener and the HID listener,
    // and serve_sockets reads them by position.
    fds.push_back({tasks.wake_fd(), POLLIN, 0});
    fds.push_back({control_listener, POLLIN, 0});
    fds.push_back({hid_listener, POLLIN, 0});  // -1 while HID is gone: ignored by poll
    // POLLOUT is asked for only while bytes are waiting to be sent.
    for (const HidClient& client : clients)
      fds.push_back(
          {client.fd, static_cast<short>(POLLIN | (client.unsent.empty() ? 0 : POLLOUT)), 0});
    for (const ControlClient& control : controls)
      fds.push_back(
          {control.fd, static_cast<short>(POLLIN | (control.unsent.empty() ? 0 : POLLOUT)), 0});

    timespec timeout{};
    timespec* wait = nullptr;
    if (auto deadline = next_deadline()) {
      // A deadline already past gives a zero timeout; 1.5 s left gives tv_sec 1 and tv_nsec
      // 500000000.
      const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      wait = &timeout;
    }
    // On a ppoll error the list is cleared, so serve_sockets is skipped on this pass.
    if (::ppoll(fds.data(), fds.size(), wait, nullptr) < 0) fds.clear();
  }

  void serve_sockets(const std::vector<pollfd>& fds) {
    if (fds[1].revents & POLLIN) accept_control();
    if (hid_listener >= 0 && (fds[2].revents & POLLIN)) accept_hid();

    // Clients are matched to their poll entries by descriptor, since the lists
    // may have changed while tasks ran.
    auto revents_of = [&](int fd) -> short {
      for (std::size_t i = 3; i < fds.size(); ++i)
        if (fds[i].fd == fd) return fds[i].revents;
      // A client accepted during this pass has no entry and gets 0, so it is served on the next
      // pass.
      return 0;
    };
    serve_each(clients, [&](HidClient& client) {
      const short events = revents_of(client.fd);
      bool alive = true;
      // Hang-ups and errors also go through read_reports, whose result decides whether the client
      // is kept.
      if (events & (POLLIN | POLLHUP | POLLERR)) alive = read_reports(client, pacing);
      if (alive && (events & POLLOUT)) alive = write_reports(client);
      return alive;
    });
    const auto run = [this](std::string_view line) { return run_control_command(*this, line); };
    serve_each(controls, [&](ControlClient& control) {
      const short events = revents_of(control.fd);
      bool alive = true;
      if (events & (POLLIN | POLLHUP | POLLERR)) alive = serve_control(control, run);
      if (alive && (events & POLLOUT)) alive = flush_control(control);
      return alive;
    });
  }

  void loop() {
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // paced reports are due to the millisecond
    std::vector<pollfd> fds;
    while (!stopping.load()) {
      // Each pass runs queued tasks, takes arrived requests, settles any mode change, sends due
      // stream frames, then writes queued reports before sleeping.
      tasks.run_queued();
      take_arrived_reports();
      settle_aftermath();
      send_due_frames();
      serve_each(clients, [](HidClient& client) { return write_reports(client); });
      // run_queued may have drained the wake-up that came with the stop: look before sleeping.
      if (stopping.load()) break;
      wait_for_work(fds);
      if (!fds.empty()) serve_sockets(fds);
    }
  }
};

Simulator::Simulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Simulator::~Simulator() {
  // The flag is set before the wake-up, so the loop sees it once it wakes.
  impl_->stopping = true;
  impl_->tasks.wake();
  if (impl_->thread.joinable()) impl_->thread.join();
}

Result<std::unique_ptr<Simulator>> Simulator::start(fs::path dir, SimulatorOptions options) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return fail("create {} failed: {}", dir.string(), error.message());

  auto impl = std::make_unique<Impl>();
  // Stored absolute and normalized, and shared with the drive view.
  impl->dir = fs::absolute(dir).lexically_normal();
  impl->view.dir = impl->dir;
  impl->pedal = std::move(options.initial_state);
  impl->pacing.on = options.pace_full_speed;
  // The task queue opens first, since its wake descriptor is polled from the first pass.
  if (auto opened = impl->tasks.open(); !opened) return opened.failure();

  // The drive first shows no pedal; entering storage mode then shows it mounted.
  if (auto shown = impl->view.show_without_pedal(); !shown) return shown.failure();
  if (options.start_in_storage_mode) {
    if (auto entered = impl->enter_storage(); !entered) return entered.failure();
  } else if (auto opened = impl->open_hid(); !opened) {
    return opened.failure();
  }
  auto control = listen_on(impl->dir / "control.sock");
  if (!control) return control.failure();
  impl->control_listener = *control;

  Impl* raw = impl.get();
  // The thread starts only after everything is set up. The raw pointer stays valid because the
  // destructor joins the thread before impl_ is freed.
  impl->thread = std::thread([raw] { raw->loop(); });
  return std::unique_ptr<Simulator>(new Simulator(std::move(impl)));
}

const fs::path& Simulator::dir() const {
  return impl_->dir;
}

PedalState Simulator::state() {
  PedalState copy;
  // The copy is made on the loop thread.
  impl_->run_on_thread([&] { copy = impl_->pedal; });
  return copy;
}

void Simulator::change_state(const std::function<void(PedalState&)>& change) {
  impl_->run_on_thread([&] {
    change(impl_->pedal);
    // Streams are rescheduled, since the change may touch a subscription.
    impl_->streams.schedule(impl_->pedal);
  });
}

std::vector<ReceivedRequest> Simulator::requests() {
  std::lock_guard lock(impl_->log_mutex);
  // Returns a copy taken under the lock.
  return impl_->log;
}

void Simulator::clear_requests() {
  std::lock_guard lock(impl_->log_mutex);
  impl_->log.clear();
}

bool Simulator::wait_for_requests(std::size_t count, std::chrono::milliseconds guard) {
  std::unique_lock lock(impl_->log_mutex);
  // True once count requests are logged; false if guard runs out first.
  return impl_->log_changed.wait_for(lock, guard, [&] { return impl_->log.size() >= count; });
}

bool Simulator::wait_for_connections(std::size_t count, std::chrono::milliseconds guard) {
  std::unique_lock lock(impl_->log_mutex);
  // Waits for exactly count connections, so 0 can be awaited after clients close.
  return impl_->log_changed.wait_for(lock, guard, [&] { return impl_->connection_count == count; });
}

void Simulator::set_fault(std::uint8_t request_type, ReplyFault fault) {
  impl_->run_on_thread([&] { impl_->set_fault(request_type, fault); });
}

void Simulator::clear_fault(std::uint8_t request_type) {
  impl_->run_on_thread([&] { impl_->clear_fault(request_type); });
}

void Simulator::clear_faults() {
  impl_->run_on_thread([&] { impl_->clear_faults(); });
}

void Simulator::release(std::uint8_t request_type) {
  impl_->run_on_thread([&] { impl_->release(request_type); });
}

void Simulator::send_reports(const std::vector<Report>& reports) {
  impl_->run_on_thread([&] { impl_->send_reports(reports); });
}

void Simulator::send_message(const Message& message) {
  impl_->run_on_thread([&] { impl_->send_message(message); });
}

bool Simulator::turn_knob(std::uint16_t id, std::uint8_t value) {
  bool done = false;
  impl_->run_on_thread([&] { done = impl_->turn_knob(id, value); });
  return done;
}

bool Simulator::select_preset(std::uint8_t slot, std::uint8_t cause) {
  bool done = false;
  impl_->run_on_thread([&] { done = impl_->select_preset(slot, cause); });
  return done;
}

bool Simulator::switch_bank(std::uint8_t bank) {
  bool done = false;
  impl_->run_on_thread([&] { done = impl_->switch_bank(bank); });
  return done;
}

Result<void> Simulator::enter_storage_mode() {
  Result<void> result;
  impl_->run_on_thread([&] { result = impl_->enter_storage(); });
  return result;
}

Result<void> Simulator::eject() {
  Result<void> result;
  impl_->run_on_thread([&] { result = impl_->leave_storage(); });
  return result;
}

bool Simulator::in_storage_mode() {
  bool storage = false;
  impl_->run_on_thread([&] { storage = impl_->storage; });
  return storage;
}

void Simulator::unplug() {
  impl_->run_on_thread([&] { impl_->unplug(); });
}

void Simulator::plug() {
  // A failure to listen is not passed back to the caller.
  impl_->run_on_thread([&] { [[maybe_unused]] auto plugged = impl_->plug(); });
}

void Simulator::set_pacing(bool pace_full_speed) {
  impl_->run_on_thread([&] { impl_->set_pacing(pace_full_speed); });
}

std::size_t Simulator::open_connections() {
  std::lock_guard lock(impl_->log_mutex);
  // Reads the copied count under the log lock, without going through the loop thread.
  return impl_->connection_count;
}

std::string Simulator::control(std::string_view line) {
  std::string reply;
  // Runs the same command handler as the control socket, on the loop thread.
  impl_->run_on_thread([&] { reply = run_control_command(*impl_, line); });
  return reply;
}

}  // namespace vesparo::pedalsim
