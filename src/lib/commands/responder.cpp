#include "lib/commands/dispatch.hpp"

#include <atomic>

namespace vesparo {

struct Responder::Shared {
  Sink sink;
  std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

namespace {

// Text that cannot be UTF-8 (a file name from disk, say) still reaches the page,
// with replacement characters, rather than failing the answer.
std::string compact_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void Responder::resolve(const nlohmann::ordered_json& value) {
  if (shared_->answered.exchange(true)) return;
  shared_->sink(true, compact_text(value));
}

void Responder::reject(std::string_view text) {
  if (shared_->answered.exchange(true)) return;
  shared_->sink(false, compact_text(nlohmann::ordered_json(std::string(text))));
}

bool Responder::answered() const {
  return shared_->answered.load();
}

}  // namespace vesparo
