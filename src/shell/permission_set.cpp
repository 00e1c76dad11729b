/*
 * Checks a window's commands and the opener's addresses against the permission config, using one
 * glob matcher. A command needs its window name to match one of the window patterns and its own
 * name to appear exactly in the allow list. An address must match no deny pattern and at least one
 * allow pattern.
 */
#include "shell/permission_set.hpp"

#include <algorithm>

namespace vesparo::shell {

bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Greedy glob with backtracking to the last star: linear enough for short patterns.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // A star first matches nothing: the pattern moves past it and resume remembers where in the
    // text it began.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a star, the star takes one more character. For "a*c" against "abc",
      // 'c' fails on 'b', so p returns to 2 and t moves to 2, where 'c' matches and true follows.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool PermissionSet::allows_command(std::string_view window, std::string_view command) const {
  const auto& windows = config_.windows;
  bool window_matches = std::any_of(windows.begin(), windows.end(), [&](const std::string& w) {
    return matches_pattern(w, window);
  });
  if (!window_matches) return false;
  // Command names are compared exactly, never as patterns.
  return std::find(config_.allow.begin(), config_.allow.end(), command) != config_.allow.end();
}

bool PermissionSet::opener_allows(std::string_view url) const {
  auto matches = [&](const std::string& pattern) { return matches_pattern(pattern, url); };
  // Deny is checked first, so it beats any allow; with no allow patterns, no address is opened.
  if (std::any_of(config_.opener_deny.begin(), config_.opener_deny.end(), matches)) return false;
  return std::any_of(config_.opener_allow.begin(), config_.opener_allow.end(), matches);
}

}  // namespace vesparo::shell
