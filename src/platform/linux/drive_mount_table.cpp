/*
 * Parses a table in /proc/self/mountinfo form into MountEntry values holding the device number,
 * the mounted root, the mount point and the source after the "-" separator. read_mount_table reads
 * the whole file with raw reads, and parse_mount_table splits it into lines and fields. Lines that
 * do not parse are skipped, never failed.
 */
#include "platform/linux/drive_mount_table.hpp"

#include "platform/linux/failed_call.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace vesparo::platform {

namespace {

bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

std::optional<unsigned> parse_unsigned(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // Empty text, trailing characters ("8a") or overflow give nothing.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    // Runs of spaces separate fields, so no field is ever empty; only spaces count as separators.
    std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
  return fields;
}

}  // namespace

std::optional<DeviceNumber> parse_device_number(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // After trimming, "8:17\n" gives {8, 17}; "8:" or "817" gives nothing.
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto major = parse_unsigned(text.substr(0, colon));
  auto minor = parse_unsigned(text.substr(colon + 1));
  if (!major || !minor) return std::nullopt;
  return DeviceNumber{*major, *minor};
}

std::string unescape_mount_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three octal digits after a backslash are one byte, as mountinfo writes a space in a path as
    // "\040" (4 × 8 = 32).
    const bool escape = field[i] == '\\' && field.size() - i >= 4 && is_octal(field[i + 1]) &&
                        is_octal(field[i + 2]) && is_octal(field[i + 3]);
    if (escape) {
      int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      // A value above 0xFF, such as "\777" (511), is kept as literal text.
      if (value <= 0xFF) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountEntry> parse_mount_table(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    // id parent major:minor root mount-point options [optional fields] - type source super-options
    auto fields = split_fields(line);
    // The optional fields start at index 6 and may be absent, so the search for "-" begins there.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // At least the type and the source must follow the separator.
    if (separator + 2 >= fields.size()) continue;
    auto device = parse_device_number(fields[2]);
    if (!device) continue;
    entries.push_back(MountEntry{*device, unescape_mount_field(fields[3]),
                                 unescape_mount_field(fields[4]),
                                 unescape_mount_field(fields[separator + 2])});
  }
  return entries;
}

Result<std::vector<MountEntry>> read_mount_table(const std::filesystem::path& file) {
  const std::string step = "open " + file.string();
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed_call(step, errno);
  std::string text;
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read may return less than the whole file, so it is repeated until it returns 0; reads
    // interrupted by a signal are retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      return failed_call("read " + file.string(), error);
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return parse_mount_table(text);
}

}  // namespace vesparo::platform
