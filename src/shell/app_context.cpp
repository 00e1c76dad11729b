/*
 * Validates the generated configuration before the window exists: the version must be a strict
 * semantic version, a window labelled main must have consistent sizes, and every allowed command
 * must be a facility command name. Any failure returns a message through fail; on success the
 * configuration, parsed version, a copy of the main window's settings, the permission set and the
 * embedded files are moved into one AppContext.
 */
#include "shell/app_context.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vesparo::shell {

namespace {

// Rejects empty parts, any non-digit and leading zeros, so "01" fails while "0" passes; from_chars
// also fails on values too large for unsigned long.
Result<unsigned long> read_number(std::string_view part, std::string_view whole) {
  bool digits = !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (!digits || (part.size() > 1 && part.front() == '0')) {
    return fail("version {} is not a semantic version", whole);
  }
  unsigned long value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) {
    return fail("version {} is not a semantic version", whole);
  }
  return value;
}

// Accepts dot-separated identifiers that are each non-empty and made of ASCII letters, digits or
// '-'; "a..b" and "a." both fail on the empty identifier.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    auto dot = text.find('.', start);
    auto id =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // The build part is split off first, at the first '+', so a '-' inside it stays there: in
  // "1.0.0+x-y" the build is "x-y" and there is no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(version.build))
      return fail("version {} is not a semantic version", text);
    core = core.substr(0, plus);
  }
  // Split at the first '-', so the pre-release itself may contain more dashes.
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) {
      return fail("version {} is not a semantic version", text);
    }
    core = core.substr(0, dash);
  }
  auto first = core.find('.');
  auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos) return fail("version {} is not a semantic version", text);
  auto major = read_number(core.substr(0, first), text);
  auto minor = read_number(core.substr(first + 1, second - first - 1), text);
  auto patch = read_number(core.substr(second + 1), text);
  if (!major) return major.failure();
  if (!minor) return minor.failure();
  if (!patch) return patch.failure();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

Result<AppContext> build_app_context(AppConfig config, EmbeddedFiles files) {
  auto version = parse_semantic_version(config.version);
  if (!version) return version.failure();

  auto main = std::find_if(config.windows.begin(), config.windows.end(),
                           [](const WindowConfig& w) { return w.label == MAIN_WINDOW_LABEL; });
  if (main == config.windows.end()) return fail("the configuration has no window \"main\"");
  // The minimum sizes may equal the window size but not exceed it.
  if (main->width <= 0 || main->height <= 0 || main->min_width > main->width ||
      main->min_height > main->height) {
    return fail("the window \"main\" has inconsistent sizes");
  }

  for (const auto& command : config.permissions.allow) {
    if (!command.starts_with("plugin:") || command.find('|') == std::string::npos) {
      return fail("permission entry {} is not a facility command name", command);
    }
  }

  // Taken before config is moved into the context, since main points into config.windows.
  WindowConfig main_window = *main;
  AppContext context{.config = std::move(config),
                     .version = std::move(*version),
                     .main_window = std::move(main_window),
                     .permissions = {},
                     .files = std::move(files)};
  // Built from the configuration now held in the context, because the parameter has been moved
  // from.
  context.permissions = PermissionSet(context.config.permissions);
  return context;
}

}  // namespace vesparo::shell
