#pragma once
// A file for the readers that is reached only through reads, as one on disk is.

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "formats/byte_source.hpp"

namespace vesparo::fixture {

// Bytes reached only through read(), as a file on disk is: `head`, then zeros up to
// `size`, which may be far more than memory holds. It knows nothing of zero stretches.
class DiskLikeSource final : public ByteSource {
 public:
  explicit DiskLikeSource(std::vector<std::uint8_t> head, std::uint64_t size = 0)
      : head_(std::move(head)), size_(std::max<std::uint64_t>(size, head_.size())) {}
  std::uint64_t size() const override { return size_; }
  Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return fail("read past the end");
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = offset + i < head_.size() ? head_[offset + i] : 0;
    }
    return {};
  }

 private:
  std::vector<std::uint8_t> head_;
  std::uint64_t size_;
};

}  // namespace vesparo::fixture
