#include "output_lines.hpp"

namespace vesparo::invoke {

void OutputLines::write(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void EventLines::emit(std::string_view name, nlohmann::ordered_json payload) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["event"] = std::string(name);
  line["payload"] = std::move(payload);
  out_.write(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace vesparo::invoke
