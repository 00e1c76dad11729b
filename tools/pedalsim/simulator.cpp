#include "simulator.hpp"

#include "control_commands.hpp"
#include "drive_view.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vesparo::pedalsim {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto kReportTime = 1ms;  // one report per frame on a full-speed interrupt pipe
constexpr auto kFramePeriod = 33ms;
constexpr std::size_t kUnaskedBacklogLimit = 1 << 20;

// The system clock, not the steady one: the reader is another process.
void stamp_send_time(Message& frame) {
  constexpr std::size_t kStampBytes = 6;
  if (frame.payload.size() < kStampBytes) return;
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto stamp = static_cast<std::uint64_t>(micros);
  const auto at = frame.payload.end() - kStampBytes;
  for (std::size_t i = 0; i < kStampBytes; ++i, stamp >>= 8)
    at[static_cast<std::ptrdiff_t>(i)] = static_cast<std::uint8_t>(stamp & 0xFF);
}

Result<int> listen_on(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return fail("socket path too long: {}", text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  ::unlink(text.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("socket failed (os error {})", errno);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 16) != 0) {
    const int error = errno;
    ::close(fd);
    return fail("listen on {} failed (os error {})", text, error);
  }
  return fd;
}

struct TimedReport {
  Clock::time_point due;
  Report report;
};

struct HidClient {
  int fd = -1;
  std::string partial_report;
  RequestAssembler assembler;
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<Report>> arriving;
  std::deque<TimedReport> inbound;
  std::deque<TimedReport> outbound;
  std::string unsent;
  Clock::time_point inbound_free{};
  Clock::time_point outbound_free{};
};

struct ControlClient {
  int fd = -1;
  std::string partial_line;
  std::string unsent;
};

}  // namespace

struct Simulator::Impl : ControlTarget {
  fs::path dir;
  DriveView view;
  PedalState pedal;
  std::map<std::uint8_t, ReplyFault> faults;
  bool pacing = false;
  bool storage = false;
  bool unplugged = false;

  int wake_fd = -1;
  int hid_listener = -1;
  int control_listener = -1;
  std::vector<HidClient> clients;
  std::vector<ControlClient> controls;
  std::optional<Aftermath> pending_aftermath;
  std::optional<Clock::time_point> pacing_from;
  struct HeldReply {
    int client_fd;
    std::uint8_t request_type;
    Message reply;
  };
  std::vector<HeldReply> held;

  std::uint8_t unasked_seq = 0;
  std::uint8_t last_request_seq = 0;
  std::uint32_t viz_tick = 0;
  std::uint32_t telemetry_tick = 0;
  std::optional<Clock::time_point> viz_due;
  std::optional<Clock::time_point> telemetry_due;

  std::thread thread;
  std::atomic<bool> stopping{false};
  std::mutex tasks_mutex;
  std::deque<std::function<void()>> tasks;

  std::mutex log_mutex;
  std::condition_variable log_changed;
  std::vector<ReceivedRequest> log;
  std::size_t connection_count = 0;

  ~Impl() override {
    for (HidClient& client : clients) ::close(client.fd);
    for (ControlClient& control : controls) ::close(control.fd);
    close_listener(hid_listener, dir / "hid.sock");
    close_listener(control_listener, dir / "control.sock");
    if (wake_fd >= 0) ::close(wake_fd);
  }

  static void close_listener(int& fd, const fs::path& path) {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    ::unlink(path.c_str());
  }

  // ---- running work on the pedal's thread --------------------------------

  void run_on_thread(std::function<void()> work) {
    if (std::this_thread::get_id() == thread.get_id() || !thread.joinable()) {
      work();
      return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
      std::lock_guard lock(tasks_mutex);
      tasks.push_back([&] {
        work();
        done.set_value();
      });
    }
    wake();
    finished.wait();
  }

  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd, &one, sizeof(one));
  }

  void run_tasks() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(tasks_mutex);
      now.swap(tasks);
    }
    for (auto& task : now) task();
  }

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

  void close_client(std::size_t index) {
    const int fd = clients[index].fd;
    std::erase_if(held, [fd](const HeldReply& reply) { return reply.client_fd == fd; });
    ::close(fd);
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
    update_connection_count();
  }

  void drop_hid() {
    for (HidClient& client : clients) ::close(client.fd);
    clients.clear();
    held.clear();
    update_connection_count();
    close_listener(hid_listener, dir / "hid.sock");
  }

  void queue_reports(HidClient& client, const std::vector<Report>& reports, bool unasked) {
    if (unasked &&
        client.outbound.size() * kReportSize + client.unsent.size() > kUnaskedBacklogLimit)
      return;  // a host that stops reading loses input reports, as with a real device
    const auto now = Clock::now();
    // Paced replies count from when their request finished arriving on the wire, so
    // the thread's own wake-up delay is not added on top.
    const auto start = pacing_from.value_or(now);
    for (const Report& report : reports) {
      Clock::time_point due = now;
      if (pacing) {
        due = std::max(start, client.outbound_free) + kReportTime;
        client.outbound_free = due;
      }
      client.outbound.push_back({due, report});
    }
  }

  void send_unasked(Message message) {
    message.seq = unasked_seq++;
    const auto reports = split_message(message);
    for (HidClient& client : clients) queue_reports(client, reports, true);
  }

  void send_reply(HidClient& client, Message reply, std::uint8_t request_type) {
    std::optional<std::size_t> report_limit;
    if (auto found = faults.find(request_type); found != faults.end()) {
      const ReplyFault& fault = found->second;
      switch (fault.kind) {
        case ReplyFault::Kind::short_reply: {
          const std::size_t size = std::max<std::size_t>(fault.value, 1) * kChunkDataSize;
          if (reply.payload.size() > size) reply.payload.resize(size);
          break;
        }
        case ReplyFault::Kind::drop:
          report_limit = fault.value;
          break;
        case ReplyFault::Kind::bad_crc: {
          const std::size_t at = request_type == request::kPresetRead       ? 258
                                 : request_type == request::kEditBufferRead ? 257
                                                                            : 0;
          if (at && reply.payload.size() > at) ++reply.payload[at];
          break;
        }
        default:
          break;
      }
    }
    auto reports = split_message(reply);
    if (report_limit && *report_limit < reports.size()) reports.resize(*report_limit);
    queue_reports(client, reports, false);
  }

  void record(const Message& request, std::vector<Report> reports) {
    std::lock_guard lock(log_mutex);
    log.push_back({request.type, request.seq, request.payload, std::move(reports)});
    log_changed.notify_all();
  }

  void handle_request(HidClient& client, const Message& request, std::vector<Report> reports) {
    if (!is_request_type(request.type)) return;
    last_request_seq = request.seq;
    record(request, std::move(reports));

    const auto fault = faults.find(request.type);
    const auto faulted = [&](ReplyFault::Kind kind) {
      return fault != faults.end() && fault->second.kind == kind;
    };
    if (faulted(ReplyFault::Kind::silent)) return;
    if (faulted(ReplyFault::Kind::status) || faulted(ReplyFault::Kind::replace)) {
      std::vector<std::uint8_t> payload = faulted(ReplyFault::Kind::status)
                                              ? std::vector<std::uint8_t>{fault->second.value}
                                              : fault->second.payload;
      send_reply(
          client,
          Message{static_cast<std::uint8_t>(request.type | 0x80), request.seq, std::move(payload)},
          request.type);
      return;
    }
    Answer answer = answer_request(pedal, request);
    if (answer.reply && faulted(ReplyFault::Kind::hold))
      held.push_back({client.fd, request.type, std::move(*answer.reply)});
    else if (answer.reply)
      send_reply(client, std::move(*answer.reply), request.type);
    for (Message& notification : answer.notifications) send_unasked(std::move(notification));
    schedule_streams();
    if (answer.aftermath != Aftermath::none) pending_aftermath = answer.aftermath;
  }

  void take_report(HidClient& client, const Report& report) {
    const auto key = std::make_pair(report[0], report[1]);
    const auto chunk_index = report[2] | (report[3] << 8);
    auto& gathered = client.arriving[key];
    if (chunk_index == 0) gathered.clear();
    gathered.push_back(report);
    if (auto message = client.assembler.feed(report)) {
      auto reports = std::move(gathered);
      client.arriving.erase(key);
      handle_request(client, *message, std::move(reports));
    }
  }

  bool read_client(HidClient& client) {
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::recv(client.fd, buffer, sizeof(buffer), 0);
      if (got == 0) return false;
      if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      client.partial_report.append(buffer, static_cast<std::size_t>(got));
      const auto now = Clock::now();
      while (client.partial_report.size() >= kReportSize) {
        Report report;
        std::memcpy(report.data(), client.partial_report.data(), kReportSize);
        client.partial_report.erase(0, kReportSize);
        Clock::time_point due = now;
        if (pacing) {
          due = std::max(now, client.inbound_free) + kReportTime;
          client.inbound_free = due;
        }
        client.inbound.push_back({due, report});
      }
    }
  }

  bool write_client(HidClient& client) {
    const auto now = Clock::now();
    while (!client.outbound.empty() && client.outbound.front().due <= now) {
      const Report& report = client.outbound.front().report;
      client.unsent.append(reinterpret_cast<const char*>(report.data()), report.size());
      client.outbound.pop_front();
    }
    while (!client.unsent.empty()) {
      const ssize_t sent =
          ::send(client.fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
      if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      client.unsent.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Reports are taken at once; under pacing their arrival time on the wire, not the
  // moment they are taken, decides when the answers go out.
  void take_arrived_reports() {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      while (!clients[i].inbound.empty() && !pending_aftermath) {
        const TimedReport arrived = clients[i].inbound.front();
        clients[i].inbound.pop_front();
        pacing_from = arrived.due;
        take_report(clients[i], arrived.report);
        pacing_from.reset();
      }
    }
  }

  void settle_aftermath() {
    if (!pending_aftermath) return;
    const Aftermath aftermath = *pending_aftermath;
    pending_aftermath.reset();
    if (aftermath == Aftermath::enter_storage_mode) {
      [[maybe_unused]] auto entered = enter_storage();
    } else if (aftermath == Aftermath::reboot) {
      reboot();
    }
  }

  // ---- streams -----------------------------------------------------------

  static Clock::duration viz_period(std::uint8_t rate_div) {
    return rate_div == 0 ? Clock::duration(kFramePeriod) : rate_div * Clock::duration(kFramePeriod);
  }

  void schedule_streams() {
    const auto now = Clock::now();
    if (pedal.viz.enabled && !viz_due) viz_due = now + viz_period(pedal.viz.rate_div);
    if (!pedal.viz.enabled) viz_due.reset();
    if (pedal.telemetry.enabled && !telemetry_due) telemetry_due = now + kFramePeriod;
    if (!pedal.telemetry.enabled) telemetry_due.reset();
  }

  void send_frame(StreamSubscription& stream, Message frame) {
    if (stream.stalled) return;
    if (pedal.stamp_frames) stamp_send_time(frame);
    ++stream.frames_sent;
    send_unasked(std::move(frame));
  }

  void send_due_frames() {
    const auto now = Clock::now();
    if (viz_due && *viz_due <= now) {
      send_frame(pedal.viz, viz_frame(pedal, viz_tick++));
      viz_due = std::max(*viz_due + viz_period(pedal.viz.rate_div), now);
    }
    if (telemetry_due && *telemetry_due <= now) {
      send_frame(pedal.telemetry, telemetry_frame(pedal, telemetry_tick++));
      telemetry_due = std::max(*telemetry_due + Clock::duration(kFramePeriod), now);
    }
  }

  // ---- modes -------------------------------------------------------------

  void stop_streams() {
    pedal.viz.enabled = false;
    pedal.telemetry.enabled = false;
    schedule_streams();
  }

  Result<void> enter_storage() {
    if (storage) return {};
    drop_hid();
    stop_streams();
    storage = true;
    return view.show_pedal_mounted();
  }

  Result<void> leave_storage() {
    if (!storage) return fail("not in storage mode");
    if (auto shown = view.show_without_pedal(); !shown) return shown;
    storage = false;
    pedal.engaged_slot = 255;  // the pedal restarts as a HID device
    return open_hid();
  }

  void reboot() {
    drop_hid();
    stop_streams();
    pedal.engaged_slot = 255;
    pedal.state = kStateValid;
    [[maybe_unused]] auto opened = open_hid();
  }

  // ---- control side (ControlTarget) --------------------------------------

  Result<void> enter_storage_mode() override { return enter_storage(); }
  Result<void> eject() override { return leave_storage(); }
  bool in_storage_mode() override { return storage; }
  void unplug() override {
    drop_hid();
    unplugged = true;
  }
  Result<void> plug() override {
    unplugged = false;
    return open_hid();
  }
  void set_pacing(bool on) override { pacing = on; }
  void set_fault(std::uint8_t type, ReplyFault fault) override { faults[type] = fault; }
  void clear_fault(std::uint8_t type) override { faults.erase(type); }
  void clear_faults() override {
    std::vector<std::uint8_t> held_types;
    for (const HeldReply& reply : held) held_types.push_back(reply.request_type);
    for (const std::uint8_t type : held_types) release(type);
    faults.clear();
  }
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
  void send_reports(const std::vector<Report>& reports) override {
    for (HidClient& client : clients) queue_reports(client, reports, false);
  }
  void send_message(const Message& message) override { send_reports(split_message(message)); }
  std::uint8_t last_seq() override { return last_request_seq; }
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
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(), [type](const ReceivedRequest& r) { return r.type == type; }));
  }

  // ---- the loop ----------------------------------------------------------

  void accept_hid() {
    for (;;) {
      const int fd = ::accept4(hid_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      HidClient client;
      client.fd = fd;
      clients.push_back(std::move(client));
    }
    update_connection_count();
  }

  void accept_control() {
    for (;;) {
      const int fd = ::accept4(control_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      controls.push_back(ControlClient{fd, {}, {}});
    }
  }

  bool serve_control(ControlClient& control) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(control.fd, buffer, sizeof(buffer), 0);
      if (got == 0) return false;
      if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        break;
      }
      control.partial_line.append(buffer, static_cast<std::size_t>(got));
      if (control.partial_line.size() > 1 << 16) return false;
    }
    std::size_t end;
    while ((end = control.partial_line.find('\n')) != std::string::npos) {
      std::string line = control.partial_line.substr(0, end);
      control.partial_line.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      control.unsent += run_control_command(*this, line) + "\n";
    }
    return flush_control(control);
  }

  static bool flush_control(ControlClient& control) {
    while (!control.unsent.empty()) {
      const ssize_t sent =
          ::send(control.fd, control.unsent.data(), control.unsent.size(), MSG_NOSIGNAL);
      if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      control.unsent.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
  }

  std::optional<Clock::time_point> next_deadline() const {
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point when) {
      if (!next || when < *next) next = when;
    };
    if (viz_due) consider(*viz_due);
    if (telemetry_due) consider(*telemetry_due);
    for (const HidClient& client : clients) {
      if (!client.outbound.empty()) consider(client.outbound.front().due);
    }
    return next;
  }

  void loop() {
    ::prctl(PR_SET_TIMERSLACK, 1UL);  // paced reports are due to the millisecond
    std::vector<pollfd> fds;
    while (!stopping.load()) {
      run_tasks();
      take_arrived_reports();
      settle_aftermath();
      send_due_frames();
      for (std::size_t i = 0; i < clients.size();) {
        if (!write_client(clients[i])) {
          close_client(i);
        } else {
          ++i;
        }
      }

      fds.clear();
      fds.push_back({wake_fd, POLLIN, 0});
      fds.push_back({control_listener, POLLIN, 0});
      fds.push_back({hid_listener, POLLIN, 0});  // -1 while HID is gone: ignored by poll
      for (const HidClient& client : clients)
        fds.push_back(
            {client.fd, static_cast<short>(POLLIN | (client.unsent.empty() ? 0 : POLLOUT)), 0});
      for (const ControlClient& control : controls)
        fds.push_back(
            {control.fd, static_cast<short>(POLLIN | (control.unsent.empty() ? 0 : POLLOUT)), 0});

      timespec timeout{};
      timespec* wait = nullptr;
      if (auto deadline = next_deadline()) {
        const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        wait = &timeout;
      }
      if (::ppoll(fds.data(), fds.size(), wait, nullptr) < 0) continue;

      if (fds[0].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] auto got = ::read(wake_fd, &count, sizeof(count));
      }
      if (fds[1].revents & POLLIN) accept_control();
      if (hid_listener >= 0 && (fds[2].revents & POLLIN)) accept_hid();

      // Clients are matched to their poll entries by descriptor, since the lists
      // may have changed while tasks ran.
      auto revents_of = [&](int fd) -> short {
        for (std::size_t i = 3; i < fds.size(); ++i)
          if (fds[i].fd == fd) return fds[i].revents;
        return 0;
      };
      for (std::size_t i = 0; i < clients.size();) {
        const short events = revents_of(clients[i].fd);
        bool alive = true;
        if (events & (POLLIN | POLLHUP | POLLERR)) alive = read_client(clients[i]);
        if (alive && (events & POLLOUT)) alive = write_client(clients[i]);
        if (!alive) {
          close_client(i);
        } else {
          ++i;
        }
      }
      for (std::size_t i = 0; i < controls.size();) {
        const short events = revents_of(controls[i].fd);
        bool alive = true;
        if (events & (POLLIN | POLLHUP | POLLERR)) alive = serve_control(controls[i]);
        if (alive && (events & POLLOUT)) alive = flush_control(controls[i]);
        if (!alive) {
          ::close(controls[i].fd);
          controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
    }
  }
};

Simulator::Simulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Simulator::~Simulator() {
  impl_->stopping = true;
  impl_->wake();
  if (impl_->thread.joinable()) impl_->thread.join();
}

Result<std::unique_ptr<Simulator>> Simulator::start(fs::path dir, SimulatorOptions options) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return fail("create {} failed: {}", dir.string(), error.message());

  auto impl = std::make_unique<Impl>();
  impl->dir = fs::absolute(dir).lexically_normal();
  impl->view.dir = impl->dir;
  impl->pedal = std::move(options.initial_state);
  impl->pacing = options.pace_full_speed;
  impl->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wake_fd < 0) return fail("eventfd failed (os error {})", errno);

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
  impl->thread = std::thread([raw] { raw->loop(); });
  return std::unique_ptr<Simulator>(new Simulator(std::move(impl)));
}

const fs::path& Simulator::dir() const {
  return impl_->dir;
}

PedalState Simulator::state() {
  PedalState copy;
  impl_->run_on_thread([&] { copy = impl_->pedal; });
  return copy;
}

void Simulator::change_state(const std::function<void(PedalState&)>& change) {
  impl_->run_on_thread([&] {
    change(impl_->pedal);
    impl_->schedule_streams();
  });
}

std::vector<ReceivedRequest> Simulator::requests() {
  std::lock_guard lock(impl_->log_mutex);
  return impl_->log;
}

void Simulator::clear_requests() {
  std::lock_guard lock(impl_->log_mutex);
  impl_->log.clear();
}

bool Simulator::wait_for_requests(std::size_t count, std::chrono::milliseconds guard) {
  std::unique_lock lock(impl_->log_mutex);
  return impl_->log_changed.wait_for(lock, guard, [&] { return impl_->log.size() >= count; });
}

bool Simulator::wait_for_connections(std::size_t count, std::chrono::milliseconds guard) {
  std::unique_lock lock(impl_->log_mutex);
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
  impl_->run_on_thread([&] { [[maybe_unused]] auto plugged = impl_->plug(); });
}

void Simulator::set_pacing(bool pace_full_speed) {
  impl_->run_on_thread([&] { impl_->set_pacing(pace_full_speed); });
}

std::size_t Simulator::open_connections() {
  std::lock_guard lock(impl_->log_mutex);
  return impl_->connection_count;
}

std::string Simulator::control(std::string_view line) {
  std::string reply;
  impl_->run_on_thread([&] { reply = run_control_command(*impl_, line); });
  return reply;
}

}  // namespace vesparo::pedalsim
