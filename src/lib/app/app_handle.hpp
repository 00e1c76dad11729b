#pragma once

#include "base/result.hpp"
#include "lib/app/event_sink.hpp"

#include <filesystem>
#include <functional>
#include <utility>

namespace vesparo {

// What command bodies get of the running application: its data folder and the
// way to reach the page with events.
class AppHandle {
 public:
  using DataDirFinder = std::function<Result<std::filesystem::path>()>;

  AppHandle(DataDirFinder app_data_dir, EventSink& events)
      : app_data_dir_(std::move(app_data_dir)), events_(events) {}

  // Fails with the platform's reason, which bodies wrap as "app data dir: {}".
  Result<std::filesystem::path> app_data_dir() const { return app_data_dir_(); }
  EventSink& events() const { return events_; }

 private:
  DataDirFinder app_data_dir_;
  EventSink& events_;
};

}  // namespace vesparo
