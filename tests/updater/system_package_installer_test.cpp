// The real installer, given a file that is no package: the system's package
// manager refuses it, changing nothing, and its reason reaches the caller.
#include "shell/updater/package_installer.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace vesparo::shell {
namespace {

TEST(SystemPackageInstallerTest, ReportsWhyThePackageManagerRefusedAPackage) {
  if (geteuid() != 0) GTEST_SKIP() << "a normal user would be asked for consent through pkexec";
  QTemporaryDir folder;
  QFile file(folder.filePath("update.deb"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is not a Debian package\n");
  file.close();

  auto installer = make_system_package_installer();
  std::optional<Result<void>> result;
  installer->install(file.fileName().toStdString(), [&](Result<void> r) { result = r; });
  QDeadlineTimer limit(120'000);
  while (!result && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_TRUE(result->error().starts_with("installing the update failed (status 100): E: "))
      << result->error();
}

}  // namespace
}  // namespace vesparo::shell
