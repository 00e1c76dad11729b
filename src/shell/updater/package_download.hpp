#pragma once
// Downloads a release's package into a private folder, checking its minisign
// signature as the bytes arrive; only a package that passed leaves this file.

#include "base/result.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/release.hpp"

#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;
class QTemporaryDir;

namespace vesparo::shell {

struct VerifiedPackage {
  // The folder goes, with the package, when the last copy of this value goes.
  std::shared_ptr<QTemporaryDir> folder;
  std::filesystem::path file;
};

struct DownloadEvents {
  std::function<void(std::optional<qint64> content_length)> started;
  std::function<void(qint64 chunk_length)> progress;
  std::function<void()> finished;
};

using PackageDone = std::function<void(Result<VerifiedPackage>)>;

// `done` runs once, on the window thread, unless `context` is destroyed first. A
// signature of another key is refused before anything is downloaded.
void download_verified_package(QNetworkAccessManager& network, const update::Release& release,
                               const update::MinisignPublicKey& key, QObject* context,
                               DownloadEvents events, PackageDone done);

}  // namespace vesparo::shell
