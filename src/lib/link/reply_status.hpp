#pragma once
// The status byte at the start of every reply but ECHO's.

#include "base/result.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace vesparo {

struct ReplyStatus {
  enum class Code { Ok, BadArg, CrcError, Busy, StorageError, Unsupported, Unknown };

  Code code = Code::Ok;
  std::uint8_t byte = 0;

  static ReplyStatus from_byte(std::uint8_t byte);
  bool ok() const { return code == Code::Ok; }
  // "Ok", "BadArg", ..., "Unknown(7)".
  std::string text() const;
};

// Ok lets the command go on; anything else fails with "device returned {status}".
Result<void> check_reply_status(std::span<const std::uint8_t> reply_payload);

}  // namespace vesparo
