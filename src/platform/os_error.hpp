#pragma once
// How a failed operating-system call reads in the texts that reach the page.

#include <string>
#include <system_error>

namespace vesparo::platform {

// The system's description of the error followed by " (os error {})" with its number,
// e.g. "No such file or directory (os error 2)".
std::string os_error_text(const std::error_code& error);

}  // namespace vesparo::platform
