/*
 * Installs a package by running the command that debian_install_command builds in a QProcess, and
 * reports the outcome once. install connects errorOccurred and finished to a shared finish step,
 * which hands the process to deleteLater and calls done. A failed start, a crash, pkexec's consent
 * statuses and other non-zero exits each become their own failure; the last kind carries the
 * reason found in standard error. The destructor waits for a running process instead of stopping
 * it.
 */
#include "lib/update/install_command.hpp"
#include "shell/updater/package_installer.hpp"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace vesparo::shell {

namespace {

// pkexec's own statuses when the administrator's consent is refused.
constexpr int CONSENT_DISMISSED = 126;
constexpr int CONSENT_REFUSED = 127;

// apt-get's first error line names the cause; the ones after it its consequences.
std::string reason_in(const QByteArray& diagnostics) {
  // Returns the first line that starts with "E: ", otherwise the last non-blank line. For example,
  // "W: a\nE: b\nE: c" gives "E: b", "x\ny\n" gives "y", and empty output gives an empty string.
  std::string last;
  for (const auto& line : diagnostics.split('\n')) {
    auto text = line.trimmed().toStdString();
    if (text.starts_with("E: ")) return text;
    if (!text.empty()) last = text;
  }
  return last;
}

class SystemPackageInstaller final : public PackageInstaller {
 public:
  ~SystemPackageInstaller() override {
    // Stopping a package manager half-way leaves the system's packages broken;
    // a program that ends meanwhile waits for it instead.
    if (process_ && process_->state() != QProcess::NotRunning) {
      // Disconnected first, so no handler, and so neither finish nor done, runs during the wait
      // while this object is being destroyed.
      process_->disconnect();
      process_->waitForFinished(-1);
    }
  }

  void install(const std::filesystem::path& package, Done done) override {
    // geteuid() == 0 tells the command builder that the program already runs as root.
    const auto command = update::debian_install_command(package, geteuid() == 0);
    QStringList arguments;
    for (const auto& argument : command.arguments) arguments << QString::fromStdString(argument);

    process_ = std::make_unique<QProcess>();
    process_->setProgram(QString::fromStdString(command.program));
    process_->setArguments(arguments);
    // Standard input and output go to the null device; standard error is kept for reason_in.
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    QProcess* process = process_.get();
    // release gives up ownership before deleteLater, so process_ does not delete the object while
    // its own signal handler runs.
    auto finish = [this, done = std::move(done)](Result<void> result) {
      // The process object goes once its signal handlers have returned.
      process_.release()->deleteLater();
      done(std::move(result));
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish, program = command.program](QProcess::ProcessError error) {
                       // Only a failed start is reported here. Other errors, such as a crash, also
                       // end with finished, which reports them; reporting them here too would call
                       // done twice.
                       if (error != QProcess::FailedToStart) return;
                       finish(fail("{} failed: {}", program, process->errorString().toStdString()));
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, finish](int status, QProcess::ExitStatus how) {
          if (how == QProcess::CrashExit) {
            return finish(fail("installing the update failed: the package manager stopped"));
          }
          if (status == 0) return finish({});
          // 126 and 127 carry pkexec's meaning only when pkexec is the program. From a package
          // manager run directly, they are that program's own statuses.
          if (process->program().endsWith(QStringLiteral("pkexec"))) {
            if (status == CONSENT_DISMISSED)
              return finish(fail("installing the update was cancelled"));
            if (status == CONSENT_REFUSED)
              return finish(fail("installing the update was not authorised"));
          }
          finish(fail("installing the update failed (status {}): {}", status,
                      reason_in(process->readAllStandardError())));
        });
    process->start();
  }

 private:
  std::unique_ptr<QProcess> process_;
};

}  // namespace

std::unique_ptr<PackageInstaller> make_system_package_installer() {
  return std::make_unique<SystemPackageInstaller>();
}

}  // namespace vesparo::shell
