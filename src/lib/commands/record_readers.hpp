#pragma once
// Argument records: two-member records accepted as an object ({"id":1,"value":2})
// or as a two-element array ([1,2]), with the decoder's refusal texts. A member
// given twice is refused, so the body never gets a value chosen by accident.

#include "lib/commands/argument_decoders.hpp"
#include "lib/records/link_records.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace vesparo {

// Reads one record whose members are of types First and Second; `build` makes
// the record from the two decoded values.
template <typename First, typename Second, typename Build>
auto read_two_member_record(const ArgValue& value, std::string_view record_name,
                            std::string_view first_key, std::string_view second_key, Build build)
    -> Result<decltype(build(std::declval<First>(), std::declval<Second>()))> {
  if (value.kind == ArgValue::Kind::array) {
    const auto count = value.items.size();
    if (count < 2) {
      return fail("invalid length {}, expected struct {} with 2 elements", count, record_name);
    }
    auto first = ArgumentDecoder<First>::decode(value.items[0]);
    if (!first) return first.failure();
    auto second = ArgumentDecoder<Second>::decode(value.items[1]);
    if (!second) return second.failure();
    if (count > 2) return fail("invalid length {}, expected fewer elements in array", count);
    return build(std::move(first).value(), std::move(second).value());
  }
  if (value.kind != ArgValue::Kind::object) {
    return invalid_type(value, fmt::format("struct {}", record_name));
  }

  // Members are visited in the byte order of their names; others are ignored unseen.
  std::optional<First> first;
  std::optional<Second> second;
  auto visit_first = [&]() -> Result<void> {
    auto found = value.members_named(first_key);
    if (found.empty()) return {};
    auto decoded = ArgumentDecoder<First>::decode(*found[0]);
    if (!decoded) return decoded.failure();
    if (found.size() > 1) return fail("duplicate field `{}`", first_key);
    first = std::move(decoded).value();
    return {};
  };
  auto visit_second = [&]() -> Result<void> {
    auto found = value.members_named(second_key);
    if (found.empty()) return {};
    auto decoded = ArgumentDecoder<Second>::decode(*found[0]);
    if (!decoded) return decoded.failure();
    if (found.size() > 1) return fail("duplicate field `{}`", second_key);
    second = std::move(decoded).value();
    return {};
  };
  const bool first_comes_first = first_key < second_key;
  if (auto visited = first_comes_first ? visit_first() : visit_second(); !visited) {
    return visited.failure();
  }
  if (auto visited = first_comes_first ? visit_second() : visit_first(); !visited) {
    return visited.failure();
  }
  if (!first) return fail("missing field `{}`", first_key);
  if (!second) return fail("missing field `{}`", second_key);
  return build(std::move(*first), std::move(*second));
}

template <>
struct ArgumentDecoder<ParamValue> {
  static Result<ParamValue> decode(const ArgValue& value) {
    return read_two_member_record<std::uint16_t, std::uint8_t>(
        value, "ParamValue", "id", "value", [](std::uint16_t id, std::uint8_t byte) {
          return ParamValue{id, byte};
        });
  }
};

Result<std::vector<ParamValue>> read_param_values(const ArgValue& value);

}  // namespace vesparo
