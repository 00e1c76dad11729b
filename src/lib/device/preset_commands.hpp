#pragma once
// Preset slots, the edit buffer and the footswitch bank table on the pedal. Each
// body tests its arguments first (no connection needed), then makes one request
// and tests the reply: status, then length, then CRC.

#include "base/result.hpp"
#include "lib/link/link_state.hpp"
#include "lib/records/link_records.hpp"

#include <cstdint>
#include <vector>

namespace vesparo {

Result<PresetMeta> preset_meta_read(LinkState& state, std::uint8_t slot);
Result<PresetRead> preset_read(LinkState& state, std::uint8_t slot);
Result<void> preset_write(LinkState& state, std::uint8_t slot,
                          const std::vector<std::uint8_t>& vps);
// footswitch: 0 = L, 1 = C, 2 = R.
Result<void> preset_recall(LinkState& state, std::uint8_t slot, std::uint8_t footswitch);
// The edit buffer's 256-byte image.
Result<std::vector<std::uint8_t>> edit_buffer_read(LinkState& state);
Result<void> edit_buffer_write(LinkState& state, const std::vector<std::uint8_t>& vps);
Result<BankAssign> bank_assign_read(LinkState& state);
// current_bank 255 rewrites only the table.
Result<void> bank_assign_write(LinkState& state, std::uint8_t current_bank,
                               const std::vector<std::uint8_t>& assigns);

}  // namespace vesparo
