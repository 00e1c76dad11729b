/*
 * Builds the apt-get command line that installs a package file, either directly or through pkexec.
 */
#include "lib/update/install_command.hpp"

namespace vesparo::update {

InstallCommand debian_install_command(const std::filesystem::path& package, bool as_administrator) {
  std::vector<std::string> apt = {"/usr/bin/apt-get", "install", "--yes", "--no-remove",
                                  package.string()};
  // An administrator runs apt-get directly. Otherwise pkexec becomes the program, and the whole
  // apt-get line, path included, becomes its arguments.
  if (as_administrator) {
    return {apt.front(), std::vector<std::string>(apt.begin() + 1, apt.end())};
  }
  return {"/usr/bin/pkexec", apt};
}

}  // namespace vesparo::update
