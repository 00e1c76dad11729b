#pragma once
// One row of the command table: a name, where it runs, and how its parameters
// are taken before its body is called. Rows are written as
//
//   short_command("preset_read", preset_read, from_state, arg<U8>("slot"))
//   long_command("storage_slots", storage_slots, arg<Text>("kind"))
//
// naming the body and its parameters in the order the body takes them.

#include "base/result.hpp"
#include "lib/commands/argument_decoders.hpp"
#include "lib/commands/argument_value.hpp"
#include "lib/commands/dispatch.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesparo {

// Short commands run on the thread that dispatches them (the command thread), one at a
// time; long ones as tasks.
enum class Runs { on_caller, as_task };

struct CommandRow {
  std::string name;
  Runs runs;
  // Takes the parameters, calls the body and answers the responder, always.
  std::function<void(Invocation&, const CommandContext&)> run;
  // Takes the parameters as `run` does and answers the first bad one; resolves null where
  // `run` would call the body. Lets the decoding be exercised without the body's effects.
  std::function<void(Invocation&, const CommandContext&)> take_only;
  // Talks to the pedal (takes the link state).
  bool uses_link = false;
  // Ends the link: on the command thread it goes ahead of every queued call that
  // uses the link, and those fail at once.
  bool ends_link = false;
};

namespace command_rows {

struct FromApp {};
struct FromState {};
inline constexpr FromApp from_app{};
inline constexpr FromState from_state{};

template <typename T>
struct Arg {
  std::string key;
};
template <typename T>
Arg<T> arg(std::string key) {
  return Arg<T>{std::move(key)};
}

// The argument types of the command surface.
using U8 = std::uint8_t;
using Bool = bool;
using Text = std::string;
using OptionalText = std::optional<std::string>;
using Bytes = std::vector<std::uint8_t>;
using U16List = std::vector<std::uint16_t>;

}  // namespace command_rows

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Takes one parameter at a time for one invocation; the arguments' text is
// parsed once, at the first named argument.
class ParameterTaker {
 public:
  ParameterTaker(const Invocation& invocation, const CommandContext& context)
      : invocation_(invocation), context_(context) {}

  Result<std::tuple<AppHandle&>> take(command_rows::FromApp) {
    return std::tuple<AppHandle&>{context_.app};
  }
  Result<std::tuple<LinkState&>> take(command_rows::FromState) {
    return std::tuple<LinkState&>{context_.state};
  }

  template <typename T>
  Result<std::tuple<T>> take(const command_rows::Arg<T>& argument) {
    auto found = find(argument.key);
    if (!found) return framed(argument.key, found.error());
    if (*found == nullptr) {
      if constexpr (IsOptional<T>::value) {
        return std::tuple<T>{T{}};
      } else {
        return framed(argument.key, fmt::format("command {} missing required key {}",
                                                invocation_.name, argument.key));
      }
    }
    auto decoded = ArgumentDecoder<T>::decode(**found);
    if (!decoded) return framed(argument.key, decoded.error());
    return std::tuple<T>{std::move(decoded).value()};
  }

 private:
  // The value of member `key`, nullptr when there is none, or the detail text.
  Result<const ArgValue*> find(const std::string& key);
  Failure framed(const std::string& key, const std::string& detail) const;

  const Invocation& invocation_;
  const CommandContext& context_;
  std::optional<Result<ArgValue>> parsed_;
};

template <typename Call, typename Taken>
void take_parameters(Call& call, ParameterTaker&, Responder&, Taken&& taken) {
  call(std::forward<Taken>(taken));
}

template <typename Call, typename Taken, typename Param, typename... Rest>
void take_parameters(Call& call, ParameterTaker& taker, Responder& responder, Taken&& taken,
                     const Param& param, const Rest&... rest) {
  auto one = taker.take(param);
  if (!one) {
    responder.reject(one.error());  // the first bad parameter is the one reported
    return;
  }
  take_parameters(call, taker, responder,
                  std::tuple_cat(std::forward<Taken>(taken), std::move(one).value()), rest...);
}

template <typename T>
nlohmann::ordered_json encode_result(const T& value) {
  return nlohmann::ordered_json(value);
}
template <typename T>
nlohmann::ordered_json encode_result(const std::optional<T>& value) {
  if (!value) return nullptr;
  return encode_result(*value);
}

inline void answer(Responder& responder, const Result<void>& result) {
  if (result) {
    responder.resolve(nullptr);
  } else {
    responder.reject(result.error());
  }
}

template <typename T>
void answer(Responder& responder, const Result<T>& result) {
  if (result) {
    responder.resolve(encode_result(result.value()));
  } else {
    responder.reject(result.error());
  }
}

template <typename Body, typename... Params>
CommandRow make_row(std::string name, Runs runs, Body body, Params... params) {
  auto run = [body, params...](Invocation& invocation, const CommandContext& context) {
    ParameterTaker taker(invocation, context);
    auto call = [&](auto&& values) {
      answer(invocation.responder, std::apply(body, std::forward<decltype(values)>(values)));
    };
    take_parameters(call, taker, invocation.responder, std::tuple<>{}, params...);
  };
  auto take_only = [params...](Invocation& invocation, const CommandContext& context) {
    ParameterTaker taker(invocation, context);
    auto call = [&](auto&&) { invocation.responder.resolve(nullptr); };
    take_parameters(call, taker, invocation.responder, std::tuple<>{}, params...);
  };
  constexpr bool uses_link = (std::is_same_v<Params, command_rows::FromState> || ...);
  return CommandRow{std::move(name), runs, std::move(run), std::move(take_only), uses_link};
}

}  // namespace detail

namespace command_rows {

template <typename Body, typename... Params>
CommandRow short_command(std::string name, Body body, Params... params) {
  return detail::make_row(std::move(name), Runs::on_caller, std::move(body), params...);
}

template <typename Body, typename... Params>
CommandRow long_command(std::string name, Body body, Params... params) {
  return detail::make_row(std::move(name), Runs::as_task, std::move(body), params...);
}

}  // namespace command_rows

}  // namespace vesparo
