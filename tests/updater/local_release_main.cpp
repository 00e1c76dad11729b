// The program as built for the end-to-end update tests: its configuration holds a test
// key, it trusts the release server's throw-away certificate, and a stand-in takes the
// verified package instead of the system's installer: it copies the package into
// $VESPARO_STAND_IN_INSTALLS. The environment names the server's port
// ($VESPARO_LOCAL_RELEASE_PORT, on 127.0.0.1) and may name another path for the release
// description than release.json ($VESPARO_LOCAL_RELEASE_PATH), shorten the download's
// limits ($VESPARO_TEST_MAX_PACKAGE_BYTES, $VESPARO_TEST_STALL_MS, $VESPARO_TEST_DEADLINE_MS)
// and the check's deadline ($VESPARO_TEST_CHECK_DEADLINE_MS).
#include "shell/run.hpp"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void trust_test_certificate() {
  auto ssl = QSslConfiguration::defaultConfiguration();
  ssl.addCaCertificates(QSslCertificate::fromPath(QStringLiteral(LOCAL_RELEASE_CERT)));
  QSslConfiguration::setDefaultConfiguration(ssl);
}
Q_COREAPP_STARTUP_FUNCTION(trust_test_certificate)

class StandInInstaller final : public vesparo::shell::PackageInstaller {
 public:
  void install(const fs::path& package, Done done) override {
    const char* folder = std::getenv("VESPARO_STAND_IN_INSTALLS");
    if (folder == nullptr || *folder == '\0') {
      return done(vesparo::fail("the stand-in installer has no folder"));
    }
    std::error_code error;
    fs::copy_file(package, fs::path(folder) / "installed.deb", fs::copy_options::overwrite_existing,
                  error);
    if (error) return done(vesparo::fail("the stand-in installer failed: {}", error.message()));
    done({});
  }
};

std::optional<long long> number_from_environment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::stoll(text);
}

}  // namespace

int main(int argc, char** argv) {
  vesparo::shell::UpdaterSetup updater{.installer = std::make_unique<StandInInstaller>(),
                                       .limits = {},
                                       .endpoints = {},
                                       .check_limits = {}};
  if (auto port = number_from_environment("VESPARO_LOCAL_RELEASE_PORT")) {
    const char* path = std::getenv("VESPARO_LOCAL_RELEASE_PATH");
    updater.endpoints = {fmt::format("https://127.0.0.1:{}/{}", *port,
                                     path != nullptr && *path != '\0' ? path : "release.json")};
  }
  auto& limits = updater.limits;
  if (auto bytes = number_from_environment("VESPARO_TEST_MAX_PACKAGE_BYTES")) {
    limits.max_package_bytes = *bytes;
  }
  if (auto ms = number_from_environment("VESPARO_TEST_STALL_MS")) {
    limits.stall = std::chrono::milliseconds(*ms);
  }
  if (auto ms = number_from_environment("VESPARO_TEST_DEADLINE_MS")) {
    limits.deadline = std::chrono::milliseconds(*ms);
  }
  if (auto ms = number_from_environment("VESPARO_TEST_CHECK_DEADLINE_MS")) {
    updater.check_limits.deadline = std::chrono::milliseconds(*ms);
  }
  return vesparo::shell::run(argc, argv, std::move(updater));
}
