/*
 * Finds one named argument of an invocation, parsing its JSON text at most once and refusing a key
 * that is given twice.
 */
#include "lib/commands/command_row.hpp"

#include <algorithm>
#include <cctype>

namespace vesparo::detail {

Result<const ArgValue*> ParameterTaker::find(const std::string& key) {
  const auto* text = std::get_if<JsonText>(&invocation_.arguments);
  // A bytes payload has no keys, so every key-based argument fails on it.
  if (text == nullptr) {
    return fail("command {} expected a value for key {} but the IPC call used a bytes payload",
                invocation_.name, key);
  }
  // The parse result is kept in parsed_, failure included, so later keys reuse it and a bad text
  // gives the same failure for each key.
  if (!parsed_) {
    const bool blank = std::all_of(text->text.begin(), text->text.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    // Empty or all-whitespace text is not parsed and stands as a default ArgValue.
    parsed_.emplace(blank ? Result<ArgValue>(ArgValue{}) : parse_argument_text(text->text));
  }
  if (!*parsed_) return parsed_->failure();

  const ArgValue& arguments = parsed_->value();
  // A non-object, such as an array, gives nullptr just like a missing key, and the caller decides
  // whether absence is allowed.
  if (arguments.kind != ArgValue::Kind::object) return nullptr;
  auto found = arguments.members_named(key);
  if (found.empty()) return nullptr;
  // A key given twice has no one value to take.
  if (found.size() > 1) return fail("duplicate field `{}`", key);
  return found.front();
}

Failure ParameterTaker::framed(const std::string& key, const std::string& detail) const {
  return fail("invalid args `{}` for command `{}`: {}", key, invocation_.name, detail);
}

}  // namespace vesparo::detail
