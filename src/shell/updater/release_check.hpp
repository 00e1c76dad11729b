#pragma once
// Asks the release server whether a newer version exists.

#include "base/result.hpp"
#include "lib/update/release.hpp"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QObject;

namespace vesparo::shell {

// Where the reading of one endpoint's release description is given up.
struct CheckLimits {
  // A release description is a few hundred bytes; anything this large is not one.
  qint64 max_description_bytes = qint64{1} << 20;
  std::chrono::milliseconds stall{30'000};     // without a byte arriving
  std::chrono::milliseconds deadline{60'000};  // for the whole description
};

using ReleaseFound = std::function<void(Result<std::optional<update::Release>>)>;

// Reads the release description from each endpoint in turn until one answers with
// a usable one; the last failure when none does. `done` runs once, on the window
// thread, unless `context` is destroyed first.
void check_for_release(QNetworkAccessManager& network, std::vector<std::string> endpoints,
                       update::ReleaseVersion running, const CheckLimits& limits, QObject* context,
                       ReleaseFound done);

}  // namespace vesparo::shell
