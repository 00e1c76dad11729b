/*
 * Drives the command router with the real app, opener, updater and process facilities, all started
 * on the program's own context, plus a fake process control and an application handler that only
 * knows list_hid_devices. Each call routes one command and expects exactly one reply, recorded as
 * an ok flag and a JSON text. The tests check which road a name takes, the size limit, permission
 * refusals and each facility's answers.
 */
#include "shell/command_router.hpp"

#include "lib/commands/request_size.hpp"

#include "shell/app_context.hpp"
#include "shell/facilities.hpp"
#include "support/event_sinks.hpp"

#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vesparo::shell {
namespace {

struct Answer {
  bool ok = false;
  std::string json;
};

struct Recorder {
  std::vector<Answer> answers;
  // The reply captures this, so the Recorder must outlive every use of it; call() keeps it on the
  // stack and expects the answer before route() returns.
  Reply reply() {
    return [this](bool ok, std::string json) { answers.push_back({ok, std::move(json)}); };
  }
};

class FakeProcess final : public ProcessControl {
 public:
  void exit(int code) override { exit_code = code; }
  void restart() override { restarted = true; }
  std::optional<int> exit_code;
  bool restarted = false;
};

class CommandRouterTest : public ::testing::Test {
 protected:
  CommandRouterTest() {
    auto built = build_app_context(generated_app_config(), EmbeddedFiles());
    EXPECT_TRUE(built);
    context.emplace(std::move(*built));
    // The opener's launch step is replaced: it records the address as text and reports success, so
    // nothing is really opened.
    opener = std::make_unique<OpenerFacility>([this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return true;
    });
    // Every facility is started with the same environment, the built context and the fake process
    // control, before any router is made.
    for (Facility* f : std::initializer_list<Facility*>{&app, opener.get(), &updater, &process}) {
      f->start(FacilityEnvironment{*context, fake_process});
    }
  }

  CommandRouter router() {
    return CommandRouter(context->permissions, {&app, opener.get(), &updater, &process},
                         [this](const std::string& name, const std::string& args, Reply reply) {
                           // Any other name returns false as not handled; foo below then gets the
                           // router's not-found answer.
                           if (name != "list_hid_devices") return false;
                           handled.push_back(name + " " + args);
                           resolve(reply, nlohmann::ordered_json::array());
                           return true;
                         });
  }

  // A fresh router is built for each call. The answer count is checked, so a command that replies
  // twice or never fails the test; a default Answer with ok false is returned when none came.
  Answer call(const std::string& name, const std::string& args = "{}") {
    Recorder recorder;
    router().route(name, args, recorder.reply());
    EXPECT_EQ(recorder.answers.size(), 1u) << name;
    return recorder.answers.empty() ? Answer{} : recorder.answers.front();
  }

  std::optional<AppContext> context;
  AppFacility app;
  std::unique_ptr<OpenerFacility> opener;
  vesparo::testing::DiscardingSink no_events;
  // no_events is declared above updater, so it is already constructed when the updater takes it.
  UpdaterFacility updater{no_events};
  ProcessFacility process;
  FakeProcess fake_process;
  std::vector<std::string> opened;
  std::vector<std::string> handled;
};

TEST_F(CommandRouterTest, ApplicationCommandsGoToTheHandlerAndUnknownNamesAreRejected) {
  auto listed = call("list_hid_devices", R"({"x":1})");
  EXPECT_TRUE(listed.ok);
  EXPECT_EQ(listed.json, "[]");
  EXPECT_EQ(handled, std::vector<std::string>{R"(list_hid_devices {"x":1})"});

  auto unknown = call("foo");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.json, R"("Command foo not found")");
}

// Arguments are measured before either road decodes them.
TEST_F(CommandRouterTest, ArgumentsLargerThanARequestMayBeAreRefusedUndecoded) {
  // The wrapper {"x":" and "} adds 8 characters, so this string is exactly REQUEST_MAX_BYTES long
  // and is still accepted.
  const std::string largest = R"({"x":")" + std::string(REQUEST_MAX_BYTES - 8, 'x') + R"("})";
  ASSERT_EQ(largest.size(), REQUEST_MAX_BYTES);
  EXPECT_TRUE(call("list_hid_devices", largest).ok);
  const std::string refused =
      R"("request refused: 2097153 bytes, more than the 2097152 a request may have")";
  for (const char* name : {"list_hid_devices", "plugin:opener|open_url"}) {
    // An open bracket plus REQUEST_MAX_BYTES zeros is 2097153 bytes and not valid JSON. Both roads
    // return the size refusal, not a parse error.
    auto answer = call(name, "[" + std::string(REQUEST_MAX_BYTES, '0'));
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.json, refused) << name;
  }
  // Only the accepted largest call reached the handler, and the opener opened nothing.
  EXPECT_EQ(handled.size(), 1u);
  EXPECT_TRUE(opened.empty());
}

TEST_F(CommandRouterTest, ServesTheVersionAndRefusesFacilityCommandsOutsideThePermissionSet) {
  auto version = call("plugin:app|version");
  EXPECT_TRUE(version.ok);
  EXPECT_EQ(version.json, R"("1.0.1")");

  // Ungranted commands, a bare plugin: prefix and an unknown plugin all get the same permission
  // refusal, with the name quoted back.
  for (const char* name : {"plugin:window|set_title_bar_style", "plugin:opener|reveal_item_in_dir",
                           "plugin:app|name", "plugin:", "plugin:nothing"}) {
    auto refused = call(name);
    EXPECT_FALSE(refused.ok) << name;
    EXPECT_EQ(
        refused.json,
        fmt::format(R"("{} not allowed: the window's permission set does not grant it")", name));
  }
  EXPECT_TRUE(handled.empty());
}

TEST_F(CommandRouterTest, OpenerOpensOnlyAllowedAddresses) {
  EXPECT_TRUE(call("plugin:opener|open_url", R"({"url":"https://example.com/a"})").ok);
  EXPECT_TRUE(call("plugin:opener|open_url", R"({"url":"mailto:someone@example.com"})").ok);

  auto file = call("plugin:opener|open_url", R"({"url":"file:///etc/passwd"})");
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.json, R"("Not allowed to open url file:///etc/passwd")");
  // Besides file: addresses, the opener refuses a bare path, a with argument naming a program, a
  // non-string url and arguments that are not JSON.
  EXPECT_FALSE(call("plugin:opener|open_url", R"({"url":"/etc/passwd"})").ok);
  EXPECT_FALSE(
      call("plugin:opener|open_url", R"({"url":"https://example.com","with":"xterm"})").ok);
  EXPECT_FALSE(call("plugin:opener|open_url", R"({"url":42})").ok);
  EXPECT_FALSE(call("plugin:opener|open_url", R"(not json)").ok);

  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.com/a", "mailto:someone@example.com"}));
}

TEST_F(CommandRouterTest, ProcessAndUpdaterFacilities) {
  EXPECT_TRUE(call("plugin:process|exit", R"({"code":3})").ok);
  EXPECT_EQ(fake_process.exit_code, 3);
  EXPECT_TRUE(call("plugin:process|restart").ok);
  EXPECT_TRUE(fake_process.restarted);

  // Installing is refused for an id that no earlier check offered.
  auto install = call("plugin:updater|download_and_install", R"({"rid":7})");
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.json, R"("no update with id 7 was offered")");
}

}  // namespace
}  // namespace vesparo::shell
