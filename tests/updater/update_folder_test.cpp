// Update folders left by a run that was killed go at the next start; those of a
// running instance stay.
#include "shell/updater/update_folder.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

namespace vesparo::shell {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const QString& folder) {
  std::set<std::string> names;
  for (const auto& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    names.insert(name.toStdString());
  }
  return names;
}

// The folder a process made before it was killed, its lock still naming it.
std::string folder_of_a_killed_run() {
  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    auto folder = UpdateFolder::create();
    const std::string name = folder ? (*folder)->path().filename().string() : "";
    (void)!write(pipe_ends[1], name.data(), name.size());
    _exit(0);  // nothing is cleaned up, as after a kill
  }
  close(pipe_ends[1]);
  char name[256] = {};
  (void)!read(pipe_ends[0], name, sizeof name - 1);
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return name;
}

TEST(UpdateFolders, ThoseOfAKilledRunGoAndThoseInUseStay) {
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", temporary.path().toUtf8());

  const std::string killed = folder_of_a_killed_run();
  ASSERT_FALSE(killed.empty());
  ASSERT_TRUE(QFile(temporary.filePath(QString::fromStdString(killed)) + "/lock").exists());
  QDir(temporary.path()).mkpath("vesparo-update-unlocked/inner");
  QDir(temporary.path()).mkpath("vesparo-other");
  QDir(temporary.path()).mkpath("elsewhere/vesparo-update-kept");
  QFile::link(temporary.filePath("elsewhere"), temporary.filePath("vesparo-update-link"));
  auto in_use = UpdateFolder::create();
  ASSERT_TRUE(in_use) << in_use.error();
  const std::string used = (*in_use)->path().filename().string();
  // A download may run for many minutes: however old its lock, a running instance holds it.
  fs::last_write_time((*in_use)->path() / "lock",
                      fs::file_time_type::clock::now() - std::chrono::hours(1));

  remove_leftover_update_folders();
  EXPECT_EQ(names_in(temporary.path()),
            (std::set<std::string>{used, "vesparo-other", "elsewhere", "vesparo-update-link"}));
  EXPECT_EQ(names_in(temporary.filePath("elsewhere")),
            std::set<std::string>{"vesparo-update-kept"});

  in_use->reset();
  EXPECT_EQ(names_in(temporary.path()),
            (std::set<std::string>{"vesparo-other", "elsewhere", "vesparo-update-link"}));
  if (saved.isNull()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", saved);
  }
}

}  // namespace
}  // namespace vesparo::shell
