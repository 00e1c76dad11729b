/*
 * Tests the argument parser and the float printer. parse_argument_text keeps repeated object keys,
 * each number's spelling and its unsigned magnitude. It refuses truncated text, trailing text,
 * text that is not UTF-8 and nesting deeper than MAX_ARGUMENT_DEPTH. decimal_with_point always
 * writes a decimal point and never an exponent.
 */
#include "lib/commands/argument_value.hpp"
#include "lib/commands/value_description.hpp"

#include <gtest/gtest.h>

namespace vesparo {
namespace {

TEST(ArgumentValue, KeepsRepeatedMembersAndNumberSpellings) {
  const std::string text = R"({"a":1,"a":[1.0,-2,1e2,18446744073709551615],"b":{"c":"\u00e9\n"}})";
  auto parsed = parse_argument_text(text);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->members_named("a").size(), 2u);
  const ArgValue& list = *parsed->members_named("a")[1];
  EXPECT_EQ(list.items[0].kind, ArgValue::Kind::floating);
  EXPECT_TRUE(list.items[1].negative);
  EXPECT_EQ(list.items[1].magnitude, 2u);
  // 18446744073709551615 is the largest 64-bit unsigned value, and it must come back exactly as
  // the magnitude.
  EXPECT_EQ(list.items[3].magnitude, 18446744073709551615u);
  EXPECT_EQ(to_json_text(parsed.value()),
            R"({"a":1,"a":[1.0,-2,1e2,18446744073709551615],"b":{"c":"é\n"}})");
}

TEST(ArgumentValue, RefusesBrokenTextAndDeepNesting) {
  EXPECT_FALSE(parse_argument_text(R"({"a":)"));
  EXPECT_FALSE(parse_argument_text(R"({"a":1} x)"));
  EXPECT_FALSE(parse_argument_text("\"\xff\""));  // not UTF-8
  const std::size_t depth = MAX_ARGUMENT_DEPTH;
  // Exactly MAX_ARGUMENT_DEPTH nested arrays still parse, while the 100000-deep input is refused
  // with the named error.
  EXPECT_TRUE(parse_argument_text(std::string(depth, '[') + std::string(depth, ']')));
  auto too_deep = parse_argument_text(std::string(100000, '[') + std::string(100000, ']'));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded");
}

TEST(ValueDescription, PrintsFloatsAsTheDecoderDoes) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "1.0"},           {1.5, "1.5"},
      {-0.5, "-0.5"},         {100.0, "100.0"},
      {2.5e-7, "0.00000025"}, {1e21, "1000000000000000000000.0"},
      {0.1, "0.1"},           {123456.789, "123456.789"},
      {-3.0, "-3.0"},
  };
  // Extreme magnitudes are written out in full: 2.5e-7 becomes 0.00000025, and 1e21 becomes a
  // 22-digit integer followed by .0. Whole values such as -3.0 keep their trailing .0.
  for (const auto& [value, text] : cases) EXPECT_EQ(decimal_with_point(value), text) << value;
}

}  // namespace
}  // namespace vesparo
