#include "lib/local/trial_conversions.hpp"

#include "conversion/sample_conversion.hpp"
#include "lib/drive/slot_commands.hpp"
#include "platform/freed_memory.hpp"

#include <algorithm>
#include <thread>

namespace vesparo {

MemoryBudget& local_list_memory_budget() {
  // Never destroyed: a listing may still be running on a worker while the program ends.
  static MemoryBudget* const budget = new MemoryBudget(LOCAL_LIST_MEMORY_BUDGET);
  return *budget;
}

namespace {

// The smallest block that goes straight back to the system when freed: a conversion's
// sample buffers are larger, and several hundred megabytes of them pass through a
// listing, while the program's other allocations are almost all far smaller.
constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{1} << 20;

ConversionWorkers* make_trial_conversion_workers() {
  platform::return_large_blocks_when_freed(LARGE_BLOCK_BYTES);
  return new ConversionWorkers(std::max(1u, std::thread::hardware_concurrency()),
                               [] { platform::give_back_freed_memory(); });
}

}  // namespace

ConversionWorkers& trial_conversion_workers() {
  // Never destroyed, as the budget: the threads wait for work until the program ends.
  static ConversionWorkers* const workers = make_trial_conversion_workers();
  return *workers;
}

Result<ConvertedWav> convert_within_budget(std::string_view kind, ByteSource& file,
                                           const std::optional<WavHeader>& header,
                                           TableMethod method) {
  std::uint64_t cost = 0;
  if (header) {
    cost = kind == "table" ? table_conversion_bytes(*header, method)
                           : sample_conversion_bytes(*header);
  }
  const BudgetShare share(local_list_memory_budget(), cost);
  Result<ConvertedWav> converted = convert_for_kind(kind, file, method);
  // Given back while the share is still drawn.
  if (converted) converted->wav = {};
  return converted;
}

Result<ConvertedWav> trial_conversion(std::string_view kind, ByteSource& file,
                                      const std::optional<WavHeader>& header, TableMethod method) {
  std::optional<Result<ConvertedWav>> converted;
  trial_conversion_workers().run(
      1, [&](std::size_t) { converted = convert_within_budget(kind, file, header, method); });
  return std::move(*converted);
}

}  // namespace vesparo
