#pragma once
// How far a local listing is, for the page's pane: "storage://listing-progress" with the
// kind and how many of its files are checked, once at the start and once per file.

#include "lib/app/event_sink.hpp"

#include <cstddef>
#include <mutex>
#include <string>

namespace vesparo {

inline constexpr const char* LISTING_PROGRESS_EVENT = "storage://listing-progress";

class ListingProgress {
 public:
  // Says that none of the `total` files is checked yet.
  ListingProgress(EventSink& events, std::string kind, std::size_t total);

  // From a piece, on any worker.
  void file_checked();

  // The listing has its answer, or no longer waits for it: a piece that outlives it (at
  // the program's end) reaches no sink any more.
  void end();

 private:
  void emit_locked();

  std::mutex mutex_;
  EventSink* events_;
  const std::string kind_;
  const std::size_t total_;
  std::size_t done_ = 0;
};

}  // namespace vesparo
