// The updater against a release server on 127.0.0.1: HTTPS with a throw-away
// certificate that only this process trusts, keys made with minisign, and a
// stand-in for the system's installer.
#include "shell/updater/updater_facility.hpp"

#include "shell/app_context.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <memory>
#include <random>

namespace vesparo::shell {
namespace {

namespace fs = std::filesystem;

// The outcome of one facility call: ok tells success, and value holds the parsed JSON answer,
// which is the error text when ok is false.
struct Answer {
  bool ok = false;
  nlohmann::json value;
};

// Keeps only download-progress events. Each payload is re-parsed from its dump into nlohmann::json
// so tests can compare it with plain json literals.
struct RecordedEvents final : EventSink {
  std::vector<nlohmann::json> progress;
  void emit(std::string_view name, nlohmann::ordered_json payload) override {
    if (name == DOWNLOAD_PROGRESS_EVENT) progress.push_back(nlohmann::json::parse(payload.dump()));
  }
};

// Records the bytes of each package it is handed before deciding. A set refuse makes install
// report that failure, so a refused install still appears in installed.
struct StandInInstaller final : PackageInstaller {
  std::vector<QByteArray> installed;  // the bytes each install was handed
  std::optional<Failure> refuse;
  void install(const fs::path& package, Done done) override {
    QFile file(QString::fromStdString(package.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << package;
    installed.push_back(file.readAll());
    if (refuse) return done(*refuse);
    done({});
  }
};

// Runs a tool to completion with its two output channels merged, so a non-zero exit shows
// everything it printed; it waits at most 60 seconds.
QByteArray run_or_fail(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // Closing stdin makes a tool that reads input see end of file instead of waiting.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
  auto output = process.readAll();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << output.toStdString();
  return output;
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

std::string base64(const QByteArray& bytes) {
  return bytes.toBase64().toStdString();
}

class UpdaterFacilityTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    dir = new QTemporaryDir();
    www = dir->filePath("www");
    QDir().mkpath(www);

    const auto cert = dir->filePath("cert.pem");
    run_or_fail("openssl",
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1", "-keyout", dir->filePath("key.pem"), "-out", cert});
    auto ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(ssl);

    for (const char* name : {"release", "other"}) {
      run_or_fail("minisign", {"-G", "-W", "-p", dir->filePath(QString(name) + ".pub"), "-s",
                               dir->filePath(QString(name) + ".key")});
    }
    // The configured key is the whole release.pub file Base64-encoded, the form the updater's
    // setting takes.
    pubkey_setting = new std::string(base64(read_file(dir->filePath("release.pub"))));

    package = new QByteArray(200'000, '\0');
    std::mt19937 random(11);
    for (char& c : *package) c = static_cast<char>(random());
    write_file(www + "/package.deb", *package);
    auto tampered = *package;
    // XOR with 0x40 flips one bit of byte 1000 and keeps the length, so only the signature check
    // can tell the copies apart.
    tampered[1000] = static_cast<char>(tampered[1000] ^ 0x40);
    write_file(www + "/tampered.deb", tampered);
    // Both keys sign the untouched package: other.sig is a valid signature under the wrong key.
    for (const char* key : {"release", "other"}) {
      run_or_fail("minisign", {"-S", "-s", dir->filePath(QString(key) + ".key"), "-x",
                               dir->filePath(QString(key) + ".sig"), "-m", www + "/package.deb"});
    }
    run_or_fail("minisign", {"-S", "-l", "-s", dir->filePath("release.key"), "-x",
                             dir->filePath("release-legacy.sig"), "-m", www + "/package.deb"});

    // The plain server starts first because the HTTPS server takes its address as --redirect-base;
    // the redirect tests expect to land on that plain server.
    plain_port = start_server({"--root", www});
    https_port = start_server({"--root", www, "--cert", cert, "--key", dir->filePath("key.pem"),
                               "--redirect-base", QString("http://127.0.0.1:%1").arg(plain_port)});

    // Each description points at one path on the HTTPS server. The tests show the prefixes acting
    // as follows: /truncated delivers half the package, /unsized sends it with no announced
    // length, /slow sends it in several pieces, and /redirect ends at a plain http URL.
    write_release("newer.json", "1.0.2", https("/package.deb"), "release.sig");
    write_release("same.json", "1.0.1", https("/package.deb"), "release.sig");
    write_release("older.json", "1.0.0", https("/package.deb"), "release.sig");
    write_release("bad-signature.json", "1.0.2", https("/tampered.deb"), "release.sig");
    write_release("other-key.json", "1.0.2", https("/package.deb"), "other.sig");
    write_release("truncated.json", "1.0.2", https("/truncated/package.deb"), "release.sig");
    write_release("unsized.json", "1.0.2", https("/unsized/package.deb"), "release.sig");
    write_release("slow.json", "1.0.2", https("/slow/package.deb"), "release.sig");
    write_release("legacy.json", "1.0.2", https("/package.deb"), "release-legacy.sig");
    write_release("redirected.json", "1.0.2", https("/redirect/package.deb"), "release.sig");
    write_release("plain-package.json", "1.0.2",
                  QString("http://127.0.0.1:%1/package.deb").arg(plain_port).toStdString(),
                  "release.sig");
  }

  static void TearDownTestSuite() {
    // kill, then a bounded wait, before delete, so no QProcess is destroyed while its server still
    // runs.
    for (auto* server : servers) {
      server->kill();
      server->waitForFinished(10'000);
      delete server;
    }
    servers.clear();
    delete package;
    delete pubkey_setting;
    delete dir;
  }

  static int start_server(QStringList arguments) {
    auto* server = new QProcess();
    servers.push_back(server);
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // python3 runs the server script named by VESPARO_RELEASE_SERVER with the given arguments;
    // stderr goes to the test's own output.
    server->start("python3", QStringList{VESPARO_RELEASE_SERVER} + arguments);
    EXPECT_TRUE(server->waitForReadyRead(30'000)) << "the release server did not start";
    // The server's first output line is read as its port. If nothing arrives within 30 seconds the
    // expectation fails and later requests go to an unusable port.
    return server->readLine().trimmed().toInt();
  }

  static std::string https(const std::string& path) {
    return fmt::format("https://127.0.0.1:{}{}", https_port, path);
  }

  static void write_release(const char* name, const char* version, const std::string& url,
                            const char* signature) {
    // The package sits under the last of update::platform_keys(), and its signature is the
    // signature file's text Base64-encoded, the form a release description carries.
    nlohmann::ordered_json release = {
        {"version", version},
        {"notes", "Faster backups."},
        {"pub_date", "2025-03-01T10:00:00Z"},
        {"platforms",
         {{update::platform_keys().back(),
           {{"url", url}, {"signature", base64(read_file(dir->filePath(signature)))}}}}}};
    write_file(www + "/" + name, QByteArray::fromStdString(release.dump()));
  }

  // A facility that reads its release description from `endpoint`.
  std::unique_ptr<UpdaterFacility> facility(const std::string& endpoint, DownloadLimits limits = {},
                                            CheckLimits check_limits = {}) {
    context.config.version = "1.0.1";
    context.config.updater.endpoints = {endpoint};
    context.config.updater.pubkey = *pubkey_setting;
    auto installer = std::make_unique<StandInInstaller>();
    installer_ = installer.get();
    auto made =
        std::make_unique<UpdaterFacility>(events, UpdaterSetup{.installer = std::move(installer),
                                                               .limits = limits,
                                                               .endpoints = {},
                                                               .check_limits = check_limits});
    // NoProcess ignores exit and restart, so nothing the facility asks of the process ends the
    // test run.
    made->start(FacilityEnvironment{context, no_process});
    return made;
  }

  // Runs the event loop until the call is answered; a generous limit only guards
  // against a hang.
  static Answer call(UpdaterFacility& updater, std::string_view command,
                     const nlohmann::json& args = nlohmann::json::object()) {
    std::optional<Answer> answer;
    // The callback stores the first answer and flags any second one as a failure.
    updater.call(command, args, [&answer](bool ok, std::string json) {
      EXPECT_FALSE(answer) << "answered twice";
      answer = Answer{ok, nlohmann::json::parse(json)};
    });
    QDeadlineTimer limit(60'000);
    // The event loop is pumped in steps of up to 100 ms, since answers arrive only through
    // processed events; 60 seconds guards against a hang.
    while (!answer && !limit.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_TRUE(answer) << command << " was never answered";
    // Missing answers become a failed Answer holding "no answer", so later expectations fail
    // instead of reading an empty optional.
    return answer.value_or(Answer{false, "no answer"});
  }

  static Answer check_newer(UpdaterFacility& updater) {
    // A check that offers a newer release answers with an object; null means no update.
    auto handle = call(updater, "check");
    EXPECT_TRUE(handle.ok) << handle.value;
    EXPECT_TRUE(handle.value.is_object()) << handle.value;
    return handle;
  }

  struct NoProcess final : ProcessControl {
    void exit(int) override {}
    void restart() override {}
  };

  // Shared across the suite and freed in TearDownTestSuite; context, events and installer_ below
  // are fresh for each test.
  static inline QTemporaryDir* dir = nullptr;
  static inline QString www;
  static inline QByteArray* package = nullptr;
  static inline std::string* pubkey_setting = nullptr;
  static inline int https_port = 0;
  static inline int plain_port = 0;
  static inline std::vector<QProcess*> servers;

  AppContext context;
  NoProcess no_process;
  RecordedEvents events;
  StandInInstaller* installer_ = nullptr;
};

TEST_F(UpdaterFacilityTest, ANewerReleaseIsDownloadedVerifiedAndHandedToTheInstaller) {
  auto updater = facility(https("/newer.json"));
  auto handle = check_newer(*updater);
  const nlohmann::json expected_raw =
      nlohmann::json::parse(read_file(www + "/newer.json").toStdString());
  // The first offered update gets rid 1, and rawJson is the description exactly as served.
  EXPECT_EQ(handle.value, (nlohmann::json{{"rid", 1},
                                          {"currentVersion", "1.0.1"},
                                          {"version", "1.0.2"},
                                          {"date", "2025-03-01T10:00:00Z"},
                                          {"body", "Faster backups."},
                                          {"rawJson", expected_raw}}));

  std::optional<Answer> second;
  bool first_answered = false;
  // This call answers only later, from the event loop. The second call, made before any events are
  // processed, is answered at once: second is already set before the loop below runs.
  updater->call("download_and_install", {{"rid", 1}}, [&](bool ok, std::string json) {
    EXPECT_TRUE(ok) << json;
    EXPECT_EQ(json, "null");
    first_answered = true;
  });
  // One update at a time.
  updater->call("download_and_install", {{"rid", 1}}, [&](bool ok, std::string json) {
    second = Answer{ok, nlohmann::json::parse(json)};
  });
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->ok);
  EXPECT_EQ(second->value, "an update is already being downloaded or installed");
  QDeadlineTimer limit(60'000);
  while (!first_answered && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  ASSERT_TRUE(first_answered);

  ASSERT_EQ(installer_->installed.size(), 1u);
  EXPECT_EQ(installer_->installed[0], *package);

  // Progress as the page reads it: Started with the length, chunks adding up, Finished.
  ASSERT_GE(events.progress.size(), 3u);
  EXPECT_EQ(events.progress.front(),
            (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", package->size()}}}}));
  EXPECT_EQ(events.progress.back(),
            (nlohmann::json{{"event", "Finished"}, {"data", nlohmann::json::object()}}));
  qint64 received = 0;
  // Only the middle events are Progress. Their chunkLength values must add up to the package size,
  // so no byte is counted twice or missed.
  for (std::size_t i = 1; i + 1 < events.progress.size(); ++i) {
    EXPECT_EQ(events.progress[i]["event"], "Progress");
    received += events.progress[i]["data"]["chunkLength"].get<qint64>();
  }
  EXPECT_EQ(received, package->size());
}

TEST_F(UpdaterFacilityTest, DownloadAndInstallAlsoWorkAsTwoSteps) {
  auto updater = facility(https("/newer.json"));
  check_newer(*updater);
  // install before download is refused, naming the rid in the message.
  auto early = call(*updater, "install", {{"rid", 1}});
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.value, "the update 1 has not been downloaded");
  EXPECT_TRUE(call(*updater, "download", {{"rid", 1}}).ok);
  // download alone keeps the verified package without handing it to the installer.
  EXPECT_TRUE(installer_->installed.empty());
  EXPECT_TRUE(call(*updater, "install", {{"rid", 1}}).ok);
  ASSERT_EQ(installer_->installed.size(), 1u);
  EXPECT_EQ(installer_->installed[0], *package);

  // A rid never offered is refused by download_and_install as well.
  auto unknown = call(*updater, "download_and_install", {{"rid", 9}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.value, "no update with id 9 was offered");
}

TEST_F(UpdaterFacilityTest, APackageOfUnannouncedLengthStartsWithoutOne) {
  auto updater = facility(https("/unsized.json"));
  check_newer(*updater);
  auto answer = call(*updater, "download_and_install", {{"rid", 1}});
  EXPECT_TRUE(answer.ok) << answer.value;
  ASSERT_FALSE(events.progress.empty());
  // Without an announced length, Started carries an empty data object instead of contentLength.
  EXPECT_EQ(events.progress.front(),
            (nlohmann::json{{"event", "Started"}, {"data", nlohmann::json::object()}}));
  ASSERT_EQ(installer_->installed.size(), 1u);
  EXPECT_EQ(installer_->installed[0], *package);
}

TEST_F(UpdaterFacilityTest, APackageSignedInTheLegacyFormIsCheckedAgainstTheFileOnDisk) {
  auto updater = facility(https("/legacy.json"));
  check_newer(*updater);
  auto answer = call(*updater, "download_and_install", {{"rid", 1}});
  EXPECT_TRUE(answer.ok) << answer.value;
  ASSERT_EQ(installer_->installed.size(), 1u);
  // The legacy form must reach the installer with the package's exact bytes, like the prehashed
  // form.
  EXPECT_EQ(installer_->installed[0], *package);
}

TEST_F(UpdaterFacilityTest, ProgressGathersWhatArrivesWithinItsInterval) {
  // The slow road sends the package in several pieces, so each would be an event.
  DownloadLimits limits;
  // With a one-hour interval no interval ends during the download, so all bytes gather into one
  // Progress event whose chunkLength is the whole package.
  limits.progress_interval = std::chrono::hours(1);
  auto updater = facility(https("/slow.json"), limits);
  check_newer(*updater);
  EXPECT_TRUE(call(*updater, "download", {{"rid", 1}}).ok);
  EXPECT_EQ(events.progress,
            (std::vector<nlohmann::json>{
                {{"event", "Started"}, {"data", {{"contentLength", package->size()}}}},
                {{"event", "Progress"}, {"data", {{"chunkLength", package->size()}}}},
                {{"event", "Finished"}, {"data", nlohmann::json::object()}}}));
}

TEST_F(UpdaterFacilityTest, AReleaseNoNewerThanTheRunningOneIsNoUpdate) {
  for (const char* release : {"/same.json", "/older.json"}) {
    auto updater = facility(https(release));
    auto answer = call(*updater, "check");
    EXPECT_TRUE(answer.ok) << release << ": " << answer.value;
    // A release no newer answers successfully with null, not with an error.
    EXPECT_TRUE(answer.value.is_null()) << release;
  }
}

TEST_F(UpdaterFacilityTest, AFailedCheckAnswersWithItsReason) {
  // Listening and then closing frees a local port with nothing behind it, so connecting there is
  // refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const auto unreachable = fmt::format("https://127.0.0.1:{}/newer.json", closed.serverPort());
  closed.close();
  const auto plain = fmt::format("http://127.0.0.1:{}/newer.json", plain_port);

  struct Case {
    std::string endpoint;
    std::string error;
  };
  // The cases: an http endpoint is refused for its scheme; an HTTPS endpoint redirected to http is
  // refused, naming the redirect target; a description loaded over HTTPS is still refused for an
  // http package URL; and the random package bytes are not a JSON object.
  const Case cases[] = {
      {plain,
       fmt::format("refusing the update endpoint {}: updates travel only over HTTPS", plain)},
      {https("/redirect/newer.json"),
       fmt::format("refusing the update endpoint redirected to http://127.0.0.1:{}/newer.json: "
                   "updates travel only over HTTPS",
                   plain_port)},
      {unreachable, "update check failed: Connection refused"},
      {https("/missing.json"), "update check failed: the server answered HTTP 404"},
      {https("/plain-package.json"),
       fmt::format("refusing the update package http://127.0.0.1:{}/package.deb: updates travel "
                   "only over HTTPS",
                   plain_port)},
      {https("/package.deb"), "release description: not a JSON object"},
  };
  for (const auto& c : cases) {
    auto updater = facility(c.endpoint);
    auto answer = call(*updater, "check");
    EXPECT_FALSE(answer.ok) << c.endpoint;
    EXPECT_EQ(answer.value, c.error) << c.endpoint;
  }
}

// A server that never finishes the description ends the check with its own text: no
// wait on a trickle beyond the deadline, no more than the limit held of a flood.
TEST_F(UpdaterFacilityTest, ACheckIsBoundedInTimeAndSize) {
  using namespace std::chrono_literals;
  struct Case {
    std::string endpoint;
    CheckLimits limits;
    std::string error;
  };
  // The trickle case fails on the 1.5 s deadline and the stalled case on the 1.5 s stall. The
  // overlong case announces 8589934592 bytes and is refused against the default limit of 1048576.
  // The endless case passes a 4096-byte limit.
  const Case cases[] = {
      {https("/trickle/newer.json"),
       {.max_description_bytes = 1 << 20, .stall = 30s, .deadline = 1500ms},
       "update check failed: not complete after 1.5 seconds"},
      {https("/stalled/newer.json"),
       {.max_description_bytes = 1 << 20, .stall = 1500ms, .deadline = 60s},
       "update check failed: nothing arrived for 1.5 seconds"},
      {https("/overlong/newer.json"),
       {},
       "update check refused: the release description announces 8589934592 bytes, more than "
       "the 1048576 it may have"},
      {https("/endless/newer.json"),
       {.max_description_bytes = 4096, .stall = 30s, .deadline = 60s},
       "update check failed: the server sent more than the 4096 bytes a release description may "
       "have"},
  };
  for (const auto& c : cases) {
    auto updater = facility(c.endpoint, {}, c.limits);
    auto answer = call(*updater, "check");
    EXPECT_FALSE(answer.ok) << c.endpoint;
    EXPECT_EQ(answer.value, c.error) << c.endpoint;
  }
  // A description of exactly the limit is one.
  const auto newer = read_file(www + "/newer.json");
  // A limit equal to the description's size is accepted, so the size limit is inclusive.
  auto updater = facility(https("/newer.json"), {},
                          {.max_description_bytes = newer.size(), .stall = 30s, .deadline = 60s});
  EXPECT_TRUE(check_newer(*updater).ok);
}

TEST_F(UpdaterFacilityTest, APackageThatFailsItsChecksNeverReachesTheInstaller) {
  // minisign's comment names the id without leading zeros.
  const auto key_id = [](const char* pub) {
    // Takes the last word of the .pub file's first line and pads it with zeros on the left to 16
    // characters, the form the error messages use.
    auto text = read_file(dir->filePath(pub)).toStdString();
    text = text.substr(0, text.find('\n'));
    return fmt::format("{:0>16}", text.substr(text.rfind(' ') + 1));
  };
  struct Case {
    const char* release;
    std::string error;
  };
  // The cases: tampered bytes fail the signature, a signature by other names both key ids, a
  // truncated download reports half of 200000 received, and a package redirected to http is
  // refused.
  const Case cases[] = {
      {"/bad-signature.json", "the update package does not match its signature"},
      {"/other-key.json", fmt::format("the update is signed with key {}, not with the configured "
                                      "key {}",
                                      key_id("other.pub"), key_id("release.pub"))},
      {"/truncated.json", fmt::format("update download truncated: received {} of {} bytes",
                                      package->size() / 2, package->size())},
      {"/redirected.json",
       fmt::format("refusing the update package redirected to http://127.0.0.1:{}/package.deb: "
                   "updates travel only over HTTPS",
                   plain_port)},
  };
  for (const auto& c : cases) {
    auto updater = facility(https(c.release));
    check_newer(*updater);
    auto answer = call(*updater, "download_and_install", {{"rid", 1}});
    EXPECT_FALSE(answer.ok) << c.release;
    EXPECT_EQ(answer.value, c.error) << c.release;
    // Every case must fail before install, leaving installed empty.
    EXPECT_TRUE(installer_->installed.empty()) << c.release;
  }
}

TEST_F(UpdaterFacilityTest, AFailedInstallCanBeTriedAgain) {
  auto updater = facility(https("/newer.json"));
  check_newer(*updater);
  installer_->refuse = fail("installing the update was cancelled");
  auto refused = call(*updater, "download_and_install", {{"rid", 1}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "installing the update was cancelled");
  installer_->refuse.reset();
  // After a refused install the same rid can be downloaded and installed again. installed holds 2
  // because the refused attempt was recorded too.
  EXPECT_TRUE(call(*updater, "download_and_install", {{"rid", 1}}).ok);
  EXPECT_EQ(installer_->installed.size(), 2u);
}

}  // namespace
}  // namespace vesparo::shell
