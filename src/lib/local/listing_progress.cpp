/*
 * Sends a local listing's progress to an event sink under one mutex: a zero count on construction,
 * one more per checked file, and nothing once end() has cleared the sink.
 */
#include "lib/local/listing_progress.hpp"

#include <utility>

namespace vesparo {

ListingProgress::ListingProgress(EventSink& events, std::string kind, std::size_t total)
    : events_(&events), kind_(std::move(kind)), total_(total) {
  std::lock_guard lock(mutex_);
  emit_locked();
}

void ListingProgress::file_checked() {
  std::lock_guard lock(mutex_);
  ++done_;
  emit_locked();
}

void ListingProgress::end() {
  std::lock_guard lock(mutex_);
  // Pieces still running afterwards then skip the emit, since emit_locked checks this pointer
  // under the same lock.
  events_ = nullptr;
}

void ListingProgress::emit_locked() {
  if (events_ == nullptr) return;
  try {
    events_->emit(LISTING_PROGRESS_EVENT,
                  nlohmann::ordered_json{{"kind", kind_}, {"done", done_}, {"total", total_}});
  } catch (...) {
    // A lost step costs the pane its count, not the listing.
  }
}

}  // namespace vesparo
