// Argument records read as objects or as two-element arrays.

#include "lib/commands/record_readers.hpp"
#include "lib/commands/backup_file_reader.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

// The shape of the drive's argument record.
struct Drop {
  // Both members are strings, so the array form of a record is a pair of strings such as
  // ["/a","preset"].
  std::string path;
  std::string kind;
};

}  // namespace

// This specialization makes Drop decodable, and with it the ArgumentDecoder<std::vector<Drop>>
// that read_list calls. "DropItem" is the name errors report, as in "expected struct DropItem",
// and "path" and "kind" are the keys looked up in the object form.
template <>
struct ArgumentDecoder<Drop> {
  static Result<Drop> decode(const ArgValue& value) {
    return read_two_member_record<std::string, std::string>(
        value, "DropItem", "path", "kind", [](std::string path, std::string kind) {
          return Drop{std::move(path), std::move(kind)};
        });
  }
};

namespace {

// Reduces every outcome to one string so that a single table can hold them all: "parse: " plus the
// parser's error, the decoder's error text unchanged, or "ok " plus the number of records, e.g.
// "ok 2".
template <typename Record>
std::string read_list(const std::string& text) {
  auto parsed = parse_argument_text(text);
  if (!parsed) return "parse: " + parsed.error();
  auto records = ArgumentDecoder<std::vector<Record>>::decode(parsed.value());
  if (!records) return records.error();
  return "ok " + std::to_string(records->size());
}

struct Case {
  std::string text;
  std::string outcome;
};

// The id is bounded as u16 and the value as u8, so 65535 and 255 pass while 65536, 256 and -1 are
// refused. A whole float such as 1.0 is refused by type, unknown members are ignored, and a
// repeated key is refused. With {"id":"x",...,"id":3} the bad first id is reported, not the
// duplicate.
TEST(ParamValueRecords, ReadAsTheDecoderDoes) {
  const std::vector<Case> cases = {
      {R"([])", "ok 0"},
      {R"([[65535,255],{"id":0,"value":0}])", "ok 2"},
      {R"([{"id":65536,"value":0}])", "invalid value: integer `65536`, expected u16"},
      {R"([{"id":1,"value":256}])", "invalid value: integer `256`, expected u8"},
      {R"([{"id":1,"value":-1}])", "invalid value: integer `-1`, expected u8"},
      {R"([{"id":1,"value":1.0}])", "invalid type: floating point `1.0`, expected u8"},
      {R"([{"id":1,"value":2,"note":{"x":null}}])", "ok 1"},
      {R"([{"value":1}])", "missing field `id`"},
      {R"([{}])", "missing field `id`"},
      {R"([{"id":1}])", "missing field `value`"},
      {R"([{"id":"x","value":"y"}])", R"(invalid type: string "x", expected u16)"},
      {R"([{"id":1,"value":2,"id":3}])", "duplicate field `id`"},
      {R"([{"id":"x","value":2,"id":3}])", R"(invalid type: string "x", expected u16)"},
      {R"([[]])", "invalid length 0, expected struct ParamValue with 2 elements"},
      {R"([[1]])", "invalid length 1, expected struct ParamValue with 2 elements"},
      {R"([[1,2,3]])", "invalid length 3, expected fewer elements in array"},
      {R"([[1,"a",3]])", R"(invalid type: string "a", expected u8)"},
      {R"([[1,2],5])", "invalid type: integer `5`, expected struct ParamValue"},
      {R"([[1,2],[1,300]])", "invalid value: integer `300`, expected u8"},
      {R"({"id":1,"value":2})", "invalid type: map, expected a sequence"},
      {R"("x")", R"(invalid type: string "x", expected a sequence)"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list<ParamValue>(c.text), c.outcome) << c.text;
}

// Member order in an object does not matter: {"value":9,"id":300} still gives id 300 and value 9.
// The array form is positional, [id, value], so [7,0] gives id 7 and value 0, and the list keeps
// its order.
TEST(ParamValueRecords, KeepArrayOrderAndValues) {
  auto parsed = parse_argument_text(R"([{"value":9,"id":300},[7,0]])");
  ASSERT_TRUE(parsed);
  auto params = read_param_values(parsed.value());
  ASSERT_TRUE(params);
  ASSERT_EQ(params->size(), 2u);
  EXPECT_EQ((*params)[0].id, 300);
  EXPECT_EQ((*params)[0].value, 9);
  EXPECT_EQ((*params)[1].id, 7);
  EXPECT_EQ((*params)[1].value, 0);
}

TEST(OtherRecordShapes, MembersAreVisitedInTheByteOrderOfTheirNames) {
  const std::vector<Case> drops = {
      {R"([{"path":"/a","kind":"preset"}])", "ok 1"},
      {R"([["/a","preset"]])", "ok 1"},
      // kind sorts before path, so kind is the one reported
      {R"([{"path":2,"kind":1}])", "invalid type: integer `1`, expected a string"},
      {R"([{"kind":"x"}])", "missing field `path`"},
      {R"([["/a","x","y"]])", "invalid length 3, expected fewer elements in array"},
      {R"([["/a",1,"y"]])", "invalid type: integer `1`, expected a string"},
      {R"([true])", "invalid type: boolean `true`, expected struct DropItem"},
  };
  for (const auto& c : drops) EXPECT_EQ(read_list<Drop>(c.text), c.outcome) << c.text;

  // vps is a list of u8, so a 256 among its bytes fails the whole record, and the array form still
  // needs both elements.
  const std::vector<Case> files = {
      {R"([{"file_name":"a.vps","vps":[]}])", "ok 1"},
      {R"([{"file_name":"a.vps","vps":[0,255,256]}])", "invalid value: integer `256`, expected u8"},
      {R"([{"file_name":"a.vps"}])", "missing field `vps`"},
      {R"([{"vps":[],"file_name":"a","vps":[1]}])", "duplicate field `vps`"},
      {R"([["a.vps"]])", "invalid length 1, expected struct BackupFileIn with 2 elements"},
  };
  for (const auto& c : files) EXPECT_EQ(read_list<BackupFileIn>(c.text), c.outcome) << c.text;

  // One list may mix the array form and the object form; the results keep the list's order, so
  // "b.vps" comes first.
  auto parsed = parse_argument_text(R"([["b.vps",[1,2]],{"vps":[3],"file_name":"a.vps"}])");
  ASSERT_TRUE(parsed);
  auto read = read_backup_files(parsed.value());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].file_name, "b.vps");
  EXPECT_EQ((*read)[0].vps, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ((*read)[1].file_name, "a.vps");
}

}  // namespace
}  // namespace vesparo
