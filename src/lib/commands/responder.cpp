/*
 * Hands each pending call's single answer to its sink; a shared flag decides which of several
 * racing answers wins.
 */
#include "lib/commands/dispatch.hpp"

#include "base/json_text.hpp"

#include <atomic>

namespace vesparo {

struct Responder::Shared {
  Sink sink;
  std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

void Responder::resolve(const nlohmann::ordered_json& value) {
  // exchange sets the flag and returns its old value, so only the first resolve or reject, from
  // any thread or copy sharing shared_, reaches the sink.
  if (shared_->answered.exchange(true)) return;
  shared_->sink(true, compact_json_text(value));
}

void Responder::reject(std::string_view text) {
  if (shared_->answered.exchange(true)) return;
  // The text is sent as a quoted JSON string, as the Sink's ok = false case requires.
  shared_->sink(false, compact_json_text(nlohmann::ordered_json(std::string(text))));
}

bool Responder::answered() const {
  return shared_->answered.load();
}

}  // namespace vesparo
