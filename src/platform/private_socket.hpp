#pragma once
// Where a local socket goes so that only this user can make it or reach it: one that
// somebody else could make first would take the user's requests and answer them.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace vesparo::platform {

// The address of the local socket `name` (ASCII letters, digits and '-'), in the form
// local sockets are named by. On Linux a path in the user's runtime folder, the one
// ProcessLock::try_lock_key uses and with its checks; where that folder cannot be
// trusted, a path in `fallback_folder` when that is a folder (not a link) of this user's
// closed to everybody else; where neither can be, fails with the runtime folder's error
// and gives no address. On Windows `name` itself: a named pipe, which its listener opens
// to this user alone.
std::error_code private_socket_address(std::string_view name,
                                       const std::filesystem::path& fallback_folder,
                                       std::filesystem::path& address);

}  // namespace vesparo::platform
