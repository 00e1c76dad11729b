#pragma once
// Asks the release server whether a newer version exists.

#include "base/result.hpp"
#include "lib/update/release.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QObject;

namespace vesparo::shell {

using ReleaseFound = std::function<void(Result<std::optional<update::Release>>)>;

// Reads the release description from each endpoint in turn until one answers with
// a usable one; the last failure when none does. `done` runs once, on the window
// thread, unless `context` is destroyed first.
void check_for_release(QNetworkAccessManager& network, std::vector<std::string> endpoints,
                       update::ReleaseVersion running, QObject* context, ReleaseFound done);

}  // namespace vesparo::shell
