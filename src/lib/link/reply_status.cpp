/*
 * Maps a reply's leading status byte to a named code and turns any code but Ok into a failure.
 */
#include "lib/link/reply_status.hpp"

#include <fmt/format.h>

namespace vesparo {

ReplyStatus ReplyStatus::from_byte(std::uint8_t byte) {
  constexpr Code known[] = {Code::Ok,   Code::BadArg,       Code::CrcError,
                            Code::Busy, Code::StorageError, Code::Unsupported};
  // Bytes index the codes in enum order, 0 giving Ok and 5 Unsupported; 6 or more gives Unknown,
  // and the raw byte is kept for its text.
  return ReplyStatus{byte < std::size(known) ? known[byte] : Code::Unknown, byte};
}

std::string ReplyStatus::text() const {
  switch (code) {
    case Code::Ok:
      return "Ok";
    case Code::BadArg:
      return "BadArg";
    case Code::CrcError:
      return "CrcError";
    case Code::Busy:
      return "Busy";
    case Code::StorageError:
      return "StorageError";
    case Code::Unsupported:
      return "Unsupported";
    case Code::Unknown:
      break;
  }
  return fmt::format("Unknown({})", byte);
}

Result<void> check_reply_status(std::span<const std::uint8_t> reply_payload) {
  // A reassembled reply always holds 58 bytes or more; an empty one is refused, not read.
  if (reply_payload.empty()) return fail("device returned an empty reply");
  // Only the first byte is read; the rest of the payload is left to the command.
  const ReplyStatus status = ReplyStatus::from_byte(reply_payload[0]);
  if (!status.ok()) return fail("device returned {}", status.text());
  return {};
}

}  // namespace vesparo
