/*
 * Writes each answer or event as one line, ended and flushed under a single mutex; an event
 * becomes a compact ordered object with "event" first and "payload" second.
 */
#include "output_lines.hpp"

#include "base/json_text.hpp"

namespace vesparo::invoke {

void OutputLines::write(const std::string& line) {
  std::lock_guard lock(mutex_);
  // The lock covers the text, the newline and the flush, so lines written from different threads
  // never interleave.
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void EventLines::emit(std::string_view name, nlohmann::ordered_json payload) {
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["event"] = std::string(name);
  line["payload"] = std::move(payload);
  out_.write(compact_json_text(line));
}

}  // namespace vesparo::invoke
