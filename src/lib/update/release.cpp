/*
 * Reads the update server's release description and yields this platform's package when the
 * release is newer than the running version. Parsing goes in order: the JSON object, then the
 * version (which can end the work early), then optional notes and date, then the first platform
 * entry matching platform_keys. Last come that entry's url and signature, and the url must be
 * HTTPS. platform_keys builds its names from the architecture fixed at compile time.
 */
#include "lib/update/release.hpp"

#include "lib/update/https_only.hpp"

namespace vesparo::update {

namespace {

// Chosen at compile time; a build for any other target stops with #error.
constexpr std::string_view architecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__arm__)
  return "armv7";
#elif defined(__i386__) || defined(_M_IX86)
  return "i686";
#elif defined(__riscv)
  return "riscv64";
#else
#error "unknown architecture for update packages"
#endif
}

Result<std::optional<std::string>> optional_text(const nlohmann::ordered_json& record,
                                                 const char* key) {
  auto found = record.find(key);
  // A missing member and an explicit null both read as no text, and any other non-string fails.
  if (found == record.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return fail("release description: `{}` is not a text", key);
  return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

std::vector<std::string> platform_keys() {
  const auto plain = fmt::format("linux-{}", architecture());
  // On x86_64 this yields {"linux-x86_64-deb", "linux-x86_64"}.
  return {plain + "-deb", plain};
}

Result<std::optional<Release>> read_newer_release(std::string_view description,
                                                  const ReleaseVersion& running,
                                                  std::span<const std::string> platform_keys) {
  // Parsing without exceptions marks bad input as discarded instead of throwing.
  auto record = nlohmann::ordered_json::parse(description, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    return fail("release description: not a JSON object");
  }
  auto version_member = record.find("version");
  if (version_member == record.end() || !version_member->is_string()) {
    return fail("release description: `version` is missing");
  }
  Release release;
  release.version_text = version_member->get<std::string>();
  auto version = parse_release_version(release.version_text);
  if (!version) return fail("release description: {}", version.error());
  release.version = std::move(*version);
  // Returning here, before notes and platforms are read, means an older or equal release is never
  // an error, however malformed the rest.
  if (!is_newer(release.version, running)) return std::optional<Release>();

  auto notes = optional_text(record, "notes");
  if (!notes) return notes.failure();
  auto date = optional_text(record, "pub_date");
  if (!date) return date.failure();
  release.notes = std::move(*notes);
  release.pub_date = std::move(*date);

  auto platforms = record.find("platforms");
  if (platforms == record.end() || !platforms->is_object()) {
    return fail("release description: `platforms` is missing");
  }
  auto entry = platforms->end();
  // The first key in platform_keys that the platforms object holds wins, so a Debian entry is
  // preferred over the plain one.
  for (const auto& key : platform_keys) {
    entry = platforms->find(key);
    if (entry != platforms->end()) break;
  }
  // The error names the last key, the plain platform name. With no keys at all the loop never
  // runs, and the name is empty.
  const std::string platform = platform_keys.empty() ? "" : platform_keys.back();
  if (entry == platforms->end()) {
    return fail("release description: no package of {} for {}", release.version_text, platform);
  }
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (!entry->is_object() || url == entry->end() || !url->is_string() ||
      signature == entry->end() || !signature->is_string()) {
    return fail("release description: the package for {} needs a `url` and a `signature`",
                entry.key());
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  // A package address that is not HTTPS rejects the whole release.
  if (auto https = require_https(release.url, "the update package"); !https) {
    return https.failure();
  }
  // The parsed description is kept whole alongside the extracted fields.
  release.raw = std::move(record);
  return std::optional<Release>(std::move(release));
}

}  // namespace vesparo::update
