#pragma once
// How large one call of the page, or one request line of the headless host, may be.
// Its decoding holds about a hundred bytes for every byte of a list of numbers, so the
// size is checked on the text, before anything of it is decoded.

#include "base/result.hpp"

#include <cstddef>

namespace vesparo {

// Well above the largest call the page makes (a backup of 128 slots and its manifest of
// at most 1 MiB), and low enough that decoding stays within a few hundred megabytes.
inline constexpr std::size_t REQUEST_MAX_BYTES = std::size_t{2} << 20;

// Refuses a request of `bytes` bytes beyond REQUEST_MAX_BYTES. Header-only, so that the
// window's router checks with it without linking the back end.
inline Result<void> check_request_size(std::size_t bytes) {
  if (bytes <= REQUEST_MAX_BYTES) return {};
  return fail("request refused: {} bytes, more than the {} a request may have", bytes,
              REQUEST_MAX_BYTES);
}

}  // namespace vesparo
