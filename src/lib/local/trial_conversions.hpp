#pragma once
// The trial conversions behind the verdicts the local listings and the dropped files show:
// the conversion that placing the file into a slot runs, its bytes thrown away. All of
// them, whichever listing or drop runs them, draw on one memory budget and run on one set
// of long-lived worker threads; when the last running batch of them ends, what they freed
// goes back to the system.

#include "base/result.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/byte_source.hpp"
#include "formats/converted_wav.hpp"
#include "formats/wav_file.hpp"
#include "lib/local/conversion_workers.hpp"
#include "lib/local/memory_budget.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesparo {

// What the trial conversions under way may hold at once, all together: a folder of long
// recordings is converted a few files at a time, not one per core, and listings that
// overlap take turns rather than each taking as much.
inline constexpr std::uint64_t LOCAL_LIST_MEMORY_BUDGET = std::uint64_t{400} << 20;

// The one budget of LOCAL_LIST_MEMORY_BUDGET bytes that every trial conversion draws on.
MemoryBudget& local_list_memory_budget();

// The workers every trial conversion runs on, one per core.
ConversionWorkers& trial_conversion_workers();

// Converts the file for the kind as placing it into a slot would, drawing what the
// conversion holds at most from the budget while it runs (nothing when `header` is
// none: the converter then refuses the file before it holds anything). The converted
// bytes are not kept. Runs on the calling thread: a caller runs it on the workers.
Result<ConvertedWav> convert_within_budget(std::string_view kind, ByteSource& file,
                                           const std::optional<WavHeader>& header,
                                           TableMethod method);

// convert_within_budget on one of the workers, for a caller that converts one file.
Result<ConvertedWav> trial_conversion(std::string_view kind, ByteSource& file,
                                      const std::optional<WavHeader>& header, TableMethod method);

}  // namespace vesparo
