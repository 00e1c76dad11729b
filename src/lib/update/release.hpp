#pragma once
// The release description the update server publishes:
//   {"version": "1.0.2", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// where `signature` is the package's minisign signature file, Base64-encoded.

#include "base/result.hpp"
#include "lib/update/version.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::update {

struct Release {
  std::string version_text;
  ReleaseVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  // This platform's package: an HTTPS address and its signature.
  std::string url;
  std::string signature;
  nlohmann::ordered_json raw;
};

// The names this program's package may be listed under, in the order they are tried:
// the Debian package first ("linux-x86_64-deb"), then the plain platform name.
std::vector<std::string> platform_keys();

// The release when it is newer than `running`, nothing when it is not (whatever
// else the description holds), or why the description cannot be used.
Result<std::optional<Release>> read_newer_release(std::string_view description,
                                                  const ReleaseVersion& running,
                                                  std::span<const std::string> platform_keys);

}  // namespace vesparo::update
