#include "lib/commands/argument_value.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>

namespace vesparo {

std::vector<const ArgValue*> ArgValue::members_named(std::string_view key) const {
  std::vector<const ArgValue*> found;
  for (const auto& [name, value] : members) {
    if (name == key) found.push_back(&value);
  }
  return found;
}

namespace {

// Builds an ArgValue tree from the parser's events; nlohmann's own DOM would
// merge repeated members and so hide them.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return add(ArgValue{}); }

  bool boolean(bool value) override {
    ArgValue node;
    node.kind = ArgValue::Kind::boolean;
    node.boolean = value;
    return add(std::move(node));
  }

  // The lexer reports only numbers written with a minus sign here (others come as
  // unsigned), so a 0 was written "-0". It counts as 0, as it always has.
  bool number_integer(number_integer_t value) override {
    ArgValue node;
    node.kind = ArgValue::Kind::integer;
    node.negative = value < 0;
    node.magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    node.text = value == 0 ? "-0" : std::to_string(value);
    return add(std::move(node));
  }

  bool number_unsigned(number_unsigned_t value) override {
    ArgValue node;
    node.kind = ArgValue::Kind::integer;
    node.magnitude = value;
    node.text = std::to_string(value);
    return add(std::move(node));
  }

  // Integers beyond 64 bits arrive here as doubles; without a fraction or an
  // exponent they are still integers, out of every argument's range.
  bool number_float(number_float_t value, const string_t& written) override {
    ArgValue node;
    node.text = written;
    if (written.find_first_of(".eE") == std::string::npos) {
      node.kind = ArgValue::Kind::integer;
      node.negative = !written.empty() && written[0] == '-';
      node.magnitude = std::numeric_limits<std::uint64_t>::max();
      node.beyond_64_bits = true;
      return add(std::move(node));
    }
    node.kind = ArgValue::Kind::floating;
    node.floating = value;
    return add(std::move(node));
  }

  bool string(string_t& value) override {
    ArgValue node;
    node.kind = ArgValue::Kind::string;
    node.text = std::move(value);
    return add(std::move(node));
  }

  bool binary(binary_t&) override { return false; }  // JSON text carries none

  bool start_object(std::size_t) override { return open(ArgValue::Kind::object); }
  bool key(string_t& name) override {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(ArgValue::Kind::array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    error_ = error.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " tag; the rest is plain.
    if (auto end = error_.find("] ");
        error_.rfind("[json.exception.", 0) == 0 && end != std::string::npos) {
      error_.erase(0, end + 2);
    }
    return false;
  }

  const std::string& error() const { return error_; }
  ArgValue take_root() { return std::move(root_); }

 private:
  bool open(ArgValue::Kind kind) {
    if (open_.size() >= MAX_ARGUMENT_DEPTH) {
      error_ = "recursion limit exceeded";
      return false;
    }
    ArgValue node;
    node.kind = kind;
    ArgValue* placed = place(std::move(node));
    open_.push_back(placed);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool add(ArgValue node) {
    place(std::move(node));
    return true;
  }

  // Puts the node where the parser is: the root, the next array item, or the
  // member whose key came last. Returns where it now lives.
  ArgValue* place(ArgValue node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    ArgValue& parent = *open_.back();
    if (parent.kind == ArgValue::Kind::array) {
      parent.items.push_back(std::move(node));
      return &parent.items.back();
    }
    parent.members.push_back(ArgMember{std::move(pending_key_), std::move(node)});
    return &parent.members.back().value;
  }

  ArgValue root_;
  // Only the innermost open container grows, so pointers to the outer ones stay valid.
  std::vector<ArgValue*> open_;
  std::string pending_key_;
  std::string error_;
};

void write_text(const ArgValue& value, std::string& out) {
  switch (value.kind) {
    case ArgValue::Kind::null:
      out += "null";
      break;
    case ArgValue::Kind::boolean:
      out += value.boolean ? "true" : "false";
      break;
    case ArgValue::Kind::integer:
    case ArgValue::Kind::floating:
      out += value.text;
      break;
    case ArgValue::Kind::string:
      out += nlohmann::json(value.text).dump();
      break;
    case ArgValue::Kind::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value.items) {
        if (!first) out += ',';
        first = false;
        write_text(item, out);
      }
      out += ']';
      break;
    }
    case ArgValue::Kind::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.members) {
        if (!first) out += ',';
        first = false;
        out += nlohmann::json(name).dump();
        out += ':';
        write_text(member, out);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

Result<ArgValue> parse_argument_text(std::string_view text) {
  TreeBuilder builder;
  if (!nlohmann::json::sax_parse(text, &builder)) return Failure{builder.error()};
  return builder.take_root();
}

std::string to_json_text(const ArgValue& value) {
  std::string out;
  write_text(value, out);
  return out;
}

}  // namespace vesparo
