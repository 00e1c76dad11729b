/*
 * Reads from a span of bytes held in memory, and copies a whole source into a vector. Each read is
 * checked against the bounds and is never partial.
 */
#include "formats/byte_source.hpp"

#include <algorithm>
#include <cstring>

namespace vesparo {

Result<void> MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  // Checking the offset first and then the remaining length avoids computing offset plus size,
  // which could wrap for a huge offset.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
    return fail("read past the end ({} bytes at {} of {})", out.size(), offset, bytes_.size());
  }
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return {};
}

// Returns the offset of the first nonzero byte, or the size when only zeros follow. An offset at
// or past the end comes back unchanged.
std::uint64_t MemorySource::skip_zeros(std::uint64_t offset) {
  if (offset >= bytes_.size()) return offset;
  auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
  return static_cast<std::uint64_t>(
      std::find_if(first, bytes_.end(), [](std::uint8_t b) { return b != 0; }) - bytes_.begin());
}

Result<std::vector<std::uint8_t>> read_all(ByteSource& source, std::uint64_t limit) {
  // A source held in memory is copied whole whatever the limit.
  if (auto bytes = source.in_memory())
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  if (source.size() > limit) {
    return fail("file too large to take as it is ({} bytes, at most {})", source.size(), limit);
  }
  std::vector<std::uint8_t> bytes(source.size());
  if (auto read = source.read(0, bytes); !read) return read.failure();
  return bytes;
}

}  // namespace vesparo
