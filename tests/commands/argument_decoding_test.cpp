// What the page gets back for arguments that cannot be decoded, through the
// dispatcher, so the framing "invalid args ..." is checked with each detail.

#include "command_fixture.hpp"
#include "lib/commands/record_readers.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

using testing::CommandFixture;

// Rows with the real commands' argument shapes; each body echoes what it got.
const CommandTable& probe_table() {
  using namespace command_rows;
  // The table is built once and shared by every parameterised case. Each row declares its
  // arguments under the keys the cases send, and its body returns what it decoded, so a successful
  // answer shows the decoded values.
  static const CommandTable table({
      short_command(
          "preset_read", [](LinkState&, U8 slot) -> Result<int> { return slot; }, from_state,
          arg<U8>("slot")),
      short_command(
          "connect",
          [](const AppHandle&, LinkState&, OptionalText path) -> Result<OptionalText> {
            return path;
          },
          from_app, from_state, arg<OptionalText>("path")),
      short_command(
          "preset_write",
          [](LinkState&, U8 slot, const Bytes& vps) -> Result<std::vector<int>> {
            // The answer is the slot and the byte count, so an empty "vps" list answers
            // "ok:[1,0]".
            return std::vector<int>{slot, static_cast<int>(vps.size())};
          },
          from_state, arg<U8>("slot"), arg<Bytes>("vps")),
      short_command(
          "engage_ctrl", [](LinkState&, Bool engage) -> Result<bool> { return engage; }, from_state,
          arg<Bool>("engage")),
      short_command(
          "stream_subscribe", [](LinkState&, U8, Bool, U8) -> Result<void> { return {}; },
          from_state, arg<U8>("streamId"), arg<Bool>("enable"), arg<U8>("rateDiv")),
      short_command(
          "param_get", [](LinkState&, U16List ids) -> Result<U16List> { return ids; }, from_state,
          arg<U16List>("ids")),
      short_command(
          "param_set",
          [](LinkState&, std::vector<ParamValue> params) -> Result<std::vector<ParamValue>> {
            // Both accepted forms come back as objects: the pair [1,2] answers as id 1 with value
            // 2.
            return params;
          },
          from_state, arg<std::vector<ParamValue>>("params")),
      long_command(
          "storage_local_list",
          [](const AppHandle&, Text kind, OptionalText method) -> Result<std::string> {
            // An absent or null method reads as "-", so a lone kind "sample" answers "sample/-".
            return kind + "/" + method.value_or("-");
          },
          from_app, arg<Text>("kind"), arg<OptionalText>("method")),
  });
  return table;
}

// One case: the command name, its JSON argument text as sent, and the answer it must get, in brief
// form.
struct Case {
  std::string command;
  std::string arguments;
  std::string answer;  // Answer::brief()
};

// Lets gtest name a failing parameter by its command and arguments instead of by its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.command << " " << c.arguments;
}

// The whole message is encoded as a JSON string with dump(), so quotes, backslashes and newlines
// inside a detail come out escaped, as in the string case "a\"b\\\n".
std::string invalid(const std::string& key, const std::string& command, const std::string& detail) {
  return "err:" +
         nlohmann::json("invalid args `" + key + "` for command `" + command + "`: " + detail)
             .dump();
}

class ArgumentDecoding : public ::testing::TestWithParam<Case> {};

// Each case gets a fresh fixture. The call must be accepted, one answer must arrive within the
// log's default 20-second guard, and its brief form must match.
TEST_P(ArgumentDecoding, AnswersAsThePageExpects) {
  const Case& c = GetParam();
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(probe_table(), c.command, c.arguments));
  ASSERT_TRUE(fixture.answers.wait_for(1));
  auto answers = fixture.answers.answers();
  // A second answer would mean the responder was called twice for one call.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].brief(), c.answer) << c.command << " " << c.arguments;
}

// A u8 takes integers 0 to 255. 256 and -1 are out of range ("invalid value"). Any floating-point
// number is the wrong type, even 1.0 or -0.0, and 1e2 is shown as 100.0. Integers beyond 64 bits
// are quoted as written, and the integer -0 decodes as 0.
INSTANTIATE_TEST_SUITE_P(
    UnsignedBytes, ArgumentDecoding,
    ::testing::Values(
        Case{"preset_read", R"({"slot":255})", "ok:255"},
        Case{"preset_read", R"({"slot":0})", "ok:0"},
        Case{"preset_read", R"({"slot":256})",
             invalid("slot", "preset_read", "invalid value: integer `256`, expected u8")},
        Case{"preset_read", R"({"slot":-1})",
             invalid("slot", "preset_read", "invalid value: integer `-1`, expected u8")},
        Case{"preset_read", R"({"slot":1.0})",
             invalid("slot", "preset_read", "invalid type: floating point `1.0`, expected u8")},
        Case{"preset_read", R"({"slot":1.5})",
             invalid("slot", "preset_read", "invalid type: floating point `1.5`, expected u8")},
        Case{"preset_read", R"({"slot":1e2})",
             invalid("slot", "preset_read", "invalid type: floating point `100.0`, expected u8")},
        Case{"preset_read", R"({"slot":18446744073709551616})",
             invalid("slot", "preset_read",
                     "invalid value: integer `18446744073709551616`, expected u8")},
        Case{"preset_read", R"({"slot":100000000000000000000000000000})",
             invalid("slot", "preset_read",
                     "invalid value: integer `100000000000000000000000000000`, expected u8")},
        Case{"preset_read", R"({"slot":-100000000000000000000000000000})",
             invalid("slot", "preset_read",
                     "invalid value: integer `-100000000000000000000000000000`, expected u8")},
        Case{"preset_read", R"({"slot":-9223372036854775809})",
             invalid("slot", "preset_read",
                     "invalid value: integer `-9223372036854775809`, expected u8")},
        Case{"preset_read", R"({"slot":1e30})",
             invalid("slot", "preset_read",
                     "invalid type: floating point `1000000000000000000000000000000.0`, expected "
                     "u8")},
        Case{"preset_read", R"({"slot":-0})", "ok:0"},
        Case{"preset_read", R"({"slot":-0.0})",
             invalid("slot", "preset_read", "invalid type: floating point `-0.0`, expected u8")},
        Case{"preset_read", R"({"slot":"3"})",
             invalid("slot", "preset_read", R"(invalid type: string "3", expected u8)")},
        Case{"preset_read", R"({"slot":"a\"b\\\n"})",
             invalid("slot", "preset_read", R"(invalid type: string "a\"b\\\n", expected u8)")},
        Case{"preset_read", R"({"slot":null})",
             invalid("slot", "preset_read", "invalid type: null, expected u8")},
        Case{"preset_read", R"({"slot":true})",
             invalid("slot", "preset_read", "invalid type: boolean `true`, expected u8")},
        Case{"preset_read", R"({"slot":[1]})",
             invalid("slot", "preset_read", "invalid type: sequence, expected u8")},
        Case{"preset_read", R"({"slot":{}})",
             invalid("slot", "preset_read", "invalid type: map, expected u8")}));

// A missing key names both the key and the command. An array in place of an object counts as
// missing, and key names are case-sensitive. Unknown keys, even "app" and "state" with duplicates
// inside them, are ignored, but a repeated wanted key is refused. An optional text that is absent
// or null answers null.
INSTANTIATE_TEST_SUITE_P(
    KeysAndTheirPresence, ArgumentDecoding,
    ::testing::Values(
        Case{"preset_read", "{}",
             invalid("slot", "preset_read", "command preset_read missing required key slot")},
        Case{"preset_read", "[]",
             invalid("slot", "preset_read", "command preset_read missing required key slot")},
        Case{"preset_read", R"({"Slot":1})",
             invalid("slot", "preset_read", "command preset_read missing required key slot")},
        Case{"preset_read", R"({"slot":3,"app":1,"state":"x","extra":[{"a":1,"a":2}]})", "ok:3"},
        Case{"preset_read", R"({"slot":1,"slot":1})",
             invalid("slot", "preset_read", "duplicate field `slot`")},
        Case{"connect", "{}", "ok:null"}, Case{"connect", R"({"path":null})", "ok:null"},
        Case{"connect", R"({"path":"/dev/hidraw1"})", R"(ok:"/dev/hidraw1")"},
        Case{"connect", R"({"path":5})",
             invalid("path", "connect", "invalid type: integer `5`, expected a string")},
        Case{"storage_local_list", R"({"kind":"sample"})", R"(ok:"sample/-")"},
        Case{"storage_local_list", R"({"kind":"table","method":1})",
             invalid("method", "storage_local_list",
                     "invalid type: integer `1`, expected a string")},
        Case{"storage_local_list", "{}",
             invalid("kind", "storage_local_list",
                     "command storage_local_list missing required key kind")}));

// Where several arguments are wrong, the first in the row's argument order is reported, not the
// first in the JSON text. In the stream_subscribe case rateDiv and enable are also wrong, yet
// streamId is named. A ParamValue is read from an [id, value] pair or from an object in any key
// order with extra keys ignored.
INSTANTIATE_TEST_SUITE_P(
    SeveralArgumentsAndLists, ArgumentDecoding,
    ::testing::Values(
        Case{"preset_write", R"({"slot":300,"vps":"x"})",
             invalid("slot", "preset_write", "invalid value: integer `300`, expected u8")},
        Case{"preset_write", R"({"slot":1,"vps":[]})", "ok:[1,0]"},
        Case{"preset_write", R"({"slot":1,"vps":[0,255,256]})",
             invalid("vps", "preset_write", "invalid value: integer `256`, expected u8")},
        Case{"preset_write", R"({"slot":1,"vps":"ab"})",
             invalid("vps", "preset_write", R"(invalid type: string "ab", expected a sequence)")},
        Case{"stream_subscribe", R"({"rateDiv":-1,"enable":1,"streamId":"a"})",
             invalid("streamId", "stream_subscribe", R"(invalid type: string "a", expected u8)")},
        Case{"stream_subscribe", R"({"streamId":0,"enable":true,"rateDiv":1})", "ok:null"},
        Case{"engage_ctrl", R"({"engage":1})",
             invalid("engage", "engage_ctrl", "invalid type: integer `1`, expected a boolean")},
        Case{"engage_ctrl", R"({"engage":false})", "ok:false"},
        Case{"param_get", R"({"ids":[256,257,65535]})", "ok:[256,257,65535]"},
        Case{"param_get", R"({"ids":[65536]})",
             invalid("ids", "param_get", "invalid value: integer `65536`, expected u16")},
        Case{"param_set", R"({"params":[[1,2],{"value":3,"x":{"y":[]},"id":4}]})",
             R"(ok:[{"id":1,"value":2},{"id":4,"value":3}])"},
        Case{"param_set", R"({"params":{"id":1,"value":2}})",
             invalid("params", "param_set", "invalid type: map, expected a sequence")},
        Case{"param_set", R"({"params":null})",
             invalid("params", "param_set", "invalid type: null, expected a sequence")},
        Case{"param_set", R"({"params":[{"id":1,"value":2,"value":3}]})",
             invalid("params", "param_set", "duplicate field `value`")}));

// Integers written beyond 64 bits, and -0, are described as they were sent, whatever
// type the argument wants.
INSTANTIATE_TEST_SUITE_P(
    IntegersAsSent, ArgumentDecoding,
    ::testing::Values(
        Case{"connect", R"({"path":100000000000000000000000000000})",
             invalid("path", "connect",
                     "invalid type: integer `100000000000000000000000000000`, expected a string")},
        Case{"connect", R"({"path":-0})",
             invalid("path", "connect", "invalid type: integer `-0`, expected a string")},
        Case{"engage_ctrl", R"({"engage":-100000000000000000000000000000})",
             invalid("engage", "engage_ctrl",
                     "invalid type: integer `-100000000000000000000000000000`, expected a "
                     "boolean")},
        Case{"preset_write", R"({"slot":1,"vps":[0,100000000000000000000000000000]})",
             invalid("vps", "preset_write",
                     "invalid value: integer `100000000000000000000000000000`, expected u8")},
        Case{"preset_write", R"({"slot":1,"vps":100000000000000000000000000000})",
             invalid("vps", "preset_write",
                     "invalid type: integer `100000000000000000000000000000`, expected a "
                     "sequence")},
        Case{"param_get", R"({"ids":[-0,18446744073709551615]})",
             invalid("ids", "param_get",
                     "invalid value: integer `18446744073709551615`, expected u16")},
        Case{"param_set", R"({"params":[100000000000000000000000000000]})",
             invalid("params", "param_set",
                     "invalid type: integer `100000000000000000000000000000`, expected struct "
                     "ParamValue")},
        Case{"param_set", R"({"params":[[100000000000000000000000000000,1]]})",
             invalid("params", "param_set",
                     "invalid value: integer `100000000000000000000000000000`, expected u16")},
        Case{"param_set", R"({"params":[{"id":-0,"value":-0}]})", R"(ok:[{"id":0,"value":0}])"}));

// A bytes payload reaches the commands directly as an Invocation, not as argument text. Only a
// command with a named argument refuses it; one without arguments still answers.
TEST(ArgumentText, RawPayloadIsRefusedAtTheFirstNamedArgumentOnly) {
  using namespace command_rows;
  CommandTable table({
      short_command(
          "preset_read", [](U8 slot) -> Result<int> { return slot; }, arg<U8>("slot")),
      short_command("list_hid_devices", []() -> Result<int> { return 7; }),
  });
  CommandFixture fixture;
  for (const char* name : {"preset_read", "list_hid_devices"}) {
    // Both calls are dispatched first, and the answers are then checked in the order they were
    // logged.
    ASSERT_TRUE(dispatch_from(table,
                              Invocation{name, RawPayload{1, 2, 3}, fixture.answers.responder()},
                              fixture.context));
  }
  ASSERT_TRUE(fixture.answers.wait_for(2));
  auto answers = fixture.answers.answers();
  EXPECT_EQ(answers[0].brief(),
            invalid("slot", "preset_read",
                    "command preset_read expected a value for key slot but the IPC call used a "
                    "bytes payload"));
  EXPECT_EQ(answers[1].brief(), "ok:7");
}

// Both a cut-off object and a 200-deep nesting of arrays must fail under the first argument's key.
// Only the message's prefix is compared, because the detail after it is not pinned down.
TEST(ArgumentText, UnreadableTextIsReportedWithTheFirstKey) {
  using namespace command_rows;
  CommandTable table({
      short_command(
          "preset_read", [](U8 slot) -> Result<int> { return slot; }, arg<U8>("slot")),
  });
  CommandFixture fixture;
  ASSERT_TRUE(fixture.call(table, "preset_read", R"({"slot":)"));
  ASSERT_TRUE(fixture.call(table, "preset_read", std::string(200, '[') + std::string(200, ']')));
  ASSERT_TRUE(fixture.answers.wait_for(2));
  for (const auto& answer : fixture.answers.answers()) {
    EXPECT_FALSE(answer.ok);
    // rfind at position 0 returning 0 means the text starts with the prefix.
    EXPECT_EQ(answer.json_text.rfind(R"("invalid args `slot` for command `preset_read`: )", 0), 0u)
        << answer.json_text;
  }
}

}  // namespace
}  // namespace vesparo
