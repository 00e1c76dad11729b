#pragma once
// Downloads a release's package into a private folder, checking its minisign
// signature as the bytes arrive; only a package that passed leaves this file.

#include "base/result.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/release.hpp"
#include "shell/updater/update_folder.hpp"

#include <QtGlobal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace vesparo::shell {

// Where a download is given up, and how often the page hears of it.
struct DownloadLimits {
  // The program's package is some megabytes; a server that sends more sends no package.
  qint64 max_package_bytes = qint64{256} << 20;
  std::chrono::milliseconds stall{30'000};        // without a byte arriving
  std::chrono::milliseconds deadline{1'200'000};  // for the whole package
  // Progress events leave at most this often, each with what arrived meanwhile.
  std::chrono::milliseconds progress_interval{100};
};

struct VerifiedPackage {
  // The folder goes, with the package, when the last copy of this value goes.
  std::shared_ptr<UpdateFolder> folder;
  std::filesystem::path file;
};

struct DownloadEvents {
  std::function<void(std::optional<qint64> content_length)> started;
  std::function<void(qint64 chunk_length)> progress;
  std::function<void()> finished;
};

using PackageDone = std::function<void(Result<VerifiedPackage>)>;

// `done` runs once, on the window thread, unless `context` is destroyed first, which
// also ends the download. A signature of another key is refused before anything is
// downloaded.
void download_verified_package(QNetworkAccessManager& network, const update::Release& release,
                               const update::MinisignPublicKey& key, const DownloadLimits& limits,
                               QObject* context, DownloadEvents events, PackageDone done);

}  // namespace vesparo::shell
