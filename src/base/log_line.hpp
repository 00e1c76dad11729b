#pragma once
// One line in the program's own log (its standard error), for what the user need not
// act on but whoever looks into a problem should find.

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

namespace vesparo {

inline void log_line(std::string_view text) {
  fmt::print(stderr, "vesparo-librarian: {}\n", text);
  std::fflush(stderr);
}

}  // namespace vesparo
