// Fuzz target of the firmware image check: any bytes come back as a description or the
// rule they break, and the sidecar check reads no further than the texts it is given.
// The first byte says how many of the following bytes are the sidecar's text.

#include "formats/firmware_image.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t sidecar_size = data[0] < size - 1 ? data[0] : size - 1;
  const std::span<const std::uint8_t> sidecar(data + 1, sidecar_size);
  const std::span<const std::uint8_t> image(data + 1 + sidecar_size, size - 1 - sidecar_size);

  const auto described = vesparo::check_update_image(image);
  require(described ? !described->empty() : !described.error().empty());
  const auto matched = vesparo::check_sha256_text(sidecar, image);
  if (!matched) require(!matched.error().empty());
  require(vesparo::sha256_hex(image).size() == 64);
  return 0;
}
