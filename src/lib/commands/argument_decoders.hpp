#pragma once
// Decoding one argument value into the type a command body takes. A failure is
// the decoder's detail text ("invalid type: ..., expected u8"); the dispatcher
// frames it with the key and the command name.
//
// A new argument type is a specialisation of ArgumentDecoder<T> with
// `static Result<T> decode(const ArgValue&)`.

#include "base/result.hpp"
#include "lib/commands/argument_value.hpp"
#include "lib/commands/value_description.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo {

Failure invalid_type(const ArgValue& found, std::string_view expected);
Failure invalid_value(const ArgValue& found, std::string_view expected);

template <typename T>
struct ArgumentDecoder;

// Integers only: 1.0 is a floating-point number and refused like 1.5.
template <typename T>
Result<T> decode_unsigned(const ArgValue& value, std::string_view expected) {
  if (value.kind != ArgValue::Kind::integer) return invalid_type(value, expected);
  if (value.negative || value.beyond_64_bits || value.magnitude > std::numeric_limits<T>::max()) {
    return invalid_value(value, expected);
  }
  return static_cast<T>(value.magnitude);
}

template <>
struct ArgumentDecoder<std::uint8_t> {
  static Result<std::uint8_t> decode(const ArgValue& value) {
    return decode_unsigned<std::uint8_t>(value, "u8");
  }
};

template <>
struct ArgumentDecoder<std::uint16_t> {
  static Result<std::uint16_t> decode(const ArgValue& value) {
    return decode_unsigned<std::uint16_t>(value, "u16");
  }
};

template <>
struct ArgumentDecoder<bool> {
  static Result<bool> decode(const ArgValue& value) {
    if (value.kind != ArgValue::Kind::boolean) return invalid_type(value, "a boolean");
    return value.boolean;
  }
};

template <>
struct ArgumentDecoder<std::string> {
  static Result<std::string> decode(const ArgValue& value) {
    if (value.kind != ArgValue::Kind::string) return invalid_type(value, "a string");
    return value.text;
  }
};

// null is no value; an absent key is handled before decoding (see command_row.hpp).
template <typename T>
struct ArgumentDecoder<std::optional<T>> {
  static Result<std::optional<T>> decode(const ArgValue& value) {
    if (value.kind == ArgValue::Kind::null) return std::optional<T>{};
    auto inner = ArgumentDecoder<T>::decode(value);
    if (!inner) return inner.failure();
    return std::optional<T>{std::move(inner).value()};
  }
};

// Byte arrays, id lists and record lists: the first element that fails decides.
template <typename T>
struct ArgumentDecoder<std::vector<T>> {
  static Result<std::vector<T>> decode(const ArgValue& value) {
    if (value.kind != ArgValue::Kind::array) return invalid_type(value, "a sequence");
    std::vector<T> decoded;
    decoded.reserve(value.items.size());
    for (const auto& item : value.items) {
      auto element = ArgumentDecoder<T>::decode(item);
      if (!element) return element.failure();
      decoded.push_back(std::move(element).value());
    }
    return decoded;
  }
};

}  // namespace vesparo
