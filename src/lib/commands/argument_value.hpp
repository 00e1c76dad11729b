#pragma once
// The page's arguments as they were written: members in their written order with
// repeats kept, and numbers keeping whether they were integers, so decoding can
// refuse a member given twice and a whole number written as 1.0.

#include "base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

struct ArgMember;

struct ArgValue {
  enum class Kind { null, boolean, integer, floating, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  // An integer is its magnitude and sign, so every integer JSON can carry
  // within 64 bits keeps its exact value.
  bool negative = false;
  std::uint64_t magnitude = 0;
  // An integer written with more digits than 64 bits hold: its magnitude is
  // saturated and its text is still the number as written.
  bool beyond_64_bits = false;
  double floating = 0.0;
  std::string text;  // a string's content, or a number as written
  std::vector<ArgValue> items;
  std::vector<ArgMember> members;

  // Every value of a member named `key`, in written order.
  std::vector<const ArgValue*> members_named(std::string_view key) const;
};

// A named struct rather than a pair: clang cannot take a pair of a type still being
// defined, and the fuzz targets are built by clang.
struct ArgMember {
  std::string name;
  ArgValue value;
};

// Nesting deeper than this is refused, so no input can exhaust the stack of the
// code that walks or frees the tree.
inline constexpr std::size_t MAX_ARGUMENT_DEPTH = 128;

Result<ArgValue> parse_argument_text(std::string_view text);

// Compact JSON text of the value, repeats and number spellings kept.
std::string to_json_text(const ArgValue& value);

}  // namespace vesparo
