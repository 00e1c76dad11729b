#pragma once
// Random access to a file's bytes, so a reader can look at the parts it needs without
// holding the whole file: a header of a multi-gigabyte recording costs a few reads.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace vesparo {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;

  // Exactly out.size() bytes from `offset`; the caller keeps the range within size().
  virtual Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

  // An offset at or after `offset` up to which every byte is zero, so a walk over
  // zero-filled stretches can jump them; `offset` itself when the source cannot tell.
  virtual std::uint64_t skip_zeros(std::uint64_t offset) { return offset; }

  // All the bytes, when the source holds them in memory already.
  virtual std::optional<std::span<const std::uint8_t>> in_memory() const { return std::nullopt; }
};

// Bytes already in memory.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  std::uint64_t skip_zeros(std::uint64_t offset) override;
  std::optional<std::span<const std::uint8_t>> in_memory() const override { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The whole content. A source on disk that holds more than `limit` bytes is refused with
// "file too large to take as it is ({} bytes, at most {})"; one in memory is held already.
Result<std::vector<std::uint8_t>> read_all(ByteSource& source, std::uint64_t limit);

}  // namespace vesparo
