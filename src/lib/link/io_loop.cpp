#include "lib/link/io_loop.hpp"

#include "lib/link/exchange.hpp"
#include "lib/link/pedal_messages.hpp"
#include "protocol/framing.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace vesparo {
namespace {

class Emitter {
 public:
  explicit Emitter(EventSink& sink) : sink_(sink) {}

  // The outcome is not looked at: a sink that fails must not end the loop.
  void operator()(std::string_view name, nlohmann::ordered_json payload) const {
    try {
      sink_.emit(name, std::move(payload));
    } catch (...) {
    }
  }
  void error(std::string text) const { (*this)("hid://error", std::move(text)); }

 private:
  EventSink& sink_;
};

void handle_message(HidMessage message, PendingTable& table, const Emitter& emit) {
  // Type, sequence and the payload view are taken before the reply branch moves the message, so
  // the error text can still use them; that branch returns without reading the view, and the other
  // branches never move the message.
  const std::uint8_t type = message.type;
  const std::span<const std::uint8_t> payload = message.payload;
  if (is_reply_type(type)) {
    const std::uint8_t seq = message.seq;
    if (!deliver_reply(table, std::move(message)))
      emit.error(fmt::format("unmatched response TYPE=0x{:02X} SEQ={}", type, seq));
    return;
  }
  switch (type) {
    case NOTIFY_PARAM:
      if (auto values = parse_param_list(payload)) {
        emit("hid://notify-param", nlohmann::ordered_json(*values));
      } else {
        emit.error("malformed NOTIFY_PARAM payload");
      }
      return;
    case NOTIFY_PRESET_CHANGE:
      emit("hid://preset-change", decode_preset_change(payload));
      return;
    case NOTIFY_BANK_ASSIGN:
      if (auto assign = decode_bank_assign(payload)) {
        emit("hid://bank-assign", *assign);
      } else {
        emit.error("malformed NOTIFY_BANK_ASSIGN payload");
      }
      return;
    case STREAM_DATA_VIZ:
      if (auto frame = decode_viz_frame(payload)) {
        emit("hid://viz-frame", *frame);
      } else {
        emit.error("malformed viz STREAM_DATA payload");
      }
      return;
    case STREAM_DATA_TELEMETRY:
      if (auto frame = decode_telemetry_frame(payload)) {
        emit("hid://telem-frame", *frame);
      } else {
        emit.error("malformed telemetry STREAM_DATA payload");
      }
      return;
    default:
      // An unrecognised TYPE is reported with only the type byte; its payload is dropped.
      emit("hid://unknown", type);
  }
}

void run_passes(HidDevice& device, ReportReceiver& receiver, const StopFlag& stop,
                PendingTable& table, const Emitter& emit) {
  Reassembler reassembler;
  std::array<std::uint8_t, REPORT_LEN> buffer{};
  while (!stop.load()) {
    // Every queued report is written before the read, so requests queued during the last wait go
    // out first; a failed write is reported and the loop goes on.
    while (auto report = receiver.try_receive()) {
      if (auto written = device.write(*report); !written)
        emit.error(fmt::format("write failed: {}", written.error()));
    }

    auto read = device.read(buffer, IO_READ_TIMEOUT, receiver);
    if (!read) {
      emit.error(fmt::format("read failed: {}", read.error()));
      return;
    }
    // Zero bytes means the time-out passed or the receiver's wake was raised, and the next pass
    // does the writing.
    if (*read == 0) continue;

    auto parsed = parse_report(std::span<const std::uint8_t>(buffer.data(), *read));
    if (const auto* error = std::get_if<FrameError>(&parsed)) {
      emit.error(fmt::format("bad frame: {}", error->text()));
      continue;
    }
    // The reassembler lives across passes, so a message spread over several reports builds up
    // here; an outcome that is neither an error nor a whole message needs nothing this pass.
    auto result = reassemble_report(reassembler, std::get<HidReport>(parsed));
    if (const auto* error = std::get_if<ReassemblyError>(&result)) {
      emit.error(fmt::format("reassembly: {}", error->text()));
    } else if (auto* message = std::get_if<HidMessage>(&result)) {
      handle_message(std::move(*message), table, emit);
    }
  }
}

}  // namespace

void hid_io_loop(AppHandle app, std::unique_ptr<HidDevice> device, ReportReceiver report_receiver,
                 std::shared_ptr<StopFlag> stop_flag, std::shared_ptr<PendingTable> pending_table) {
  // Made outside the block so it outlives the locals released there and can still send the
  // disconnect.
  const Emitter emit(app.events());
  {
    // Parameters live until the function returns; moved into block locals, they are released
    // before the disconnect event goes out.
    std::unique_ptr<HidDevice> open_device = std::move(device);
    ReportReceiver receiver = std::move(report_receiver);
    std::shared_ptr<StopFlag> stop = std::move(stop_flag);
    std::shared_ptr<PendingTable> table = std::move(pending_table);
    try {
      run_passes(*open_device, receiver, *stop, *table, emit);
    } catch (...) {
      // Out of memory or the like: the loop ends as after a failed read.
    }
    // No reply can come any more: a request still waiting (and every one after it) fails now
    // rather than at its time-out, before the page hears of the disconnect.
    end_pending(*table, stop->load() ? "not connected" : "I/O thread is gone");
  }  // the handles, then the receiver go; the device is closed last
  emit("hid://disconnected", nullptr);
}

}  // namespace vesparo
