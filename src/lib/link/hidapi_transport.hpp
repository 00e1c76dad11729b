#pragma once
// The USB side of the link through hidapi's hidraw backend.

#include "lib/link/hid_transport.hpp"

namespace vesparo {

// hidapi is initialised once per process, by the first context made; initialisation and
// enumeration run under one process-wide lock.
class HidapiTransport final : public HidTransport {
 public:
  Result<std::unique_ptr<HidContext>> create_context() override;
};

}  // namespace vesparo
