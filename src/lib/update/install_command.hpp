#pragma once
// How a verified Debian package reaches the system's package manager.

#include <filesystem>
#include <string>
#include <vector>

namespace vesparo::update {

struct InstallCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// apt-get installs the package with what it depends on, never removing another
// package and never going back to an older version; a normal user is asked for
// the administrator's consent through pkexec. `package` must be an absolute path.
InstallCommand debian_install_command(const std::filesystem::path& package, bool as_administrator);

}  // namespace vesparo::update
