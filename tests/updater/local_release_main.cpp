// The program as built for the end-to-end update tests: its configuration names a
// release server on 127.0.0.1 and a test key, it trusts that server's throw-away
// certificate, and a stand-in takes the verified package instead of the system's
// installer: it copies the package into $VESPARO_STAND_IN_INSTALLS.
#include "shell/run.hpp"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdlib>
#include <filesystem>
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

}  // namespace

int main(int argc, char** argv) {
  return vesparo::shell::run(argc, argv, std::make_unique<StandInInstaller>());
}
