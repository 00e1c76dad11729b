#pragma once
// The trial conversions behind the verdicts the local listings and the dropped files show:
// the conversion that placing the file into a slot runs, its bytes thrown away. All of
// them, whichever listing or drop runs them, draw on one memory budget and run on one set
// of long-lived worker threads; when the last running batch of them ends, what they freed
// goes back to the system. At the program's end they are stopped: nothing waits for them.

#include "base/result.hpp"
#include "conversion/wavetable_conversion.hpp"
#include "formats/converted_wav.hpp"
#include "formats/wav_file.hpp"
#include "lib/local/conversion_workers.hpp"
#include "platform/safe_files.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vesparo {

// What the trial conversions under way may hold at once, all together: a folder of long
// recordings is converted a few files at a time, not one per core, and listings that
// overlap take turns rather than each taking as much.
inline constexpr std::uint64_t LOCAL_LIST_MEMORY_BUDGET = std::uint64_t{400} << 20;

// The workers every trial conversion runs on, one per core at most, drawing on the one
// budget of LOCAL_LIST_MEMORY_BUDGET bytes.
ConversionWorkers& trial_conversion_workers();

// For the program's end: the trial conversions waiting are dropped and their listings
// answered at once; those under way are not waited for.
void stop_trial_conversions();

// What the conversion of a file with `header` holds at most: its share of the budget
// (nothing without a header: the converter then refuses the file before it holds
// anything).
std::uint64_t trial_conversion_cost(std::string_view kind, const std::optional<WavHeader>& header,
                                    TableMethod method);

// The trial conversion of an open file on one of the workers, for a caller that converts
// one file: the verdict is about the very file the caller holds, whatever its path names
// meanwhile. The piece shares the file, so it outlives the call when the workers are
// stopped.
Result<ConvertedWav> trial_conversion(std::string_view kind,
                                      std::shared_ptr<const platform::ReadableFile> file,
                                      const std::optional<WavHeader>& header, TableMethod method);

}  // namespace vesparo
