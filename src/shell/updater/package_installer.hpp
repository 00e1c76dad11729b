#pragma once
// Where a verified update package goes: the system's installer in the program, a
// stand-in in tests.

#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace vesparo::shell {

class PackageInstaller {
 public:
  using Done = std::function<void(Result<void>)>;

  virtual ~PackageInstaller() = default;
  // Installs the package and calls done exactly once, on the window thread; the
  // file stays in place until then.
  virtual void install(const std::filesystem::path& package, Done done) = 0;
};

// Hands Debian packages to the system's package manager (see install_command.hpp).
std::unique_ptr<PackageInstaller> make_system_package_installer();

}  // namespace vesparo::shell
