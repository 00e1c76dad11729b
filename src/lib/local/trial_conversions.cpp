#include "lib/local/trial_conversions.hpp"

#include "conversion/sample_conversion.hpp"
#include "lib/drive/slot_commands.hpp"
#include "lib/drive/source_files.hpp"
#include "platform/freed_memory.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <thread>

namespace vesparo {

namespace {

// The smallest block that goes straight back to the system when freed: a conversion's
// sample buffers are larger, and several hundred megabytes of them pass through a
// listing, while the program's other allocations are almost all far smaller.
constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{1} << 20;

// The C library keeps what a thread frees in a store of that thread's own for its later
// use: large buffers converted on fresh threads for every listing would leave such stores
// behind by the dozen, hence a few long-lived workers, large blocks handed straight back,
// and the rest given back whenever the last running batch ends.
ConversionWorkers* make_trial_conversion_workers() {
  platform::return_large_blocks_when_freed(LARGE_BLOCK_BYTES);
  return new ConversionWorkers(std::max(1u, std::thread::hardware_concurrency()),
                               LOCAL_LIST_MEMORY_BUDGET,
                               [] { platform::give_back_freed_memory(); });
}

}  // namespace

ConversionWorkers& trial_conversion_workers() {
  // Never destroyed: a piece may still be converting on a worker while the program ends.
  static ConversionWorkers* const workers = make_trial_conversion_workers();
  return *workers;
}

void stop_trial_conversions() {
  trial_conversion_workers().stop();
}

std::uint64_t trial_conversion_cost(std::string_view kind, const std::optional<WavHeader>& header,
                                    TableMethod method) {
  if (!header) return 0;
  return kind == "table" ? table_conversion_bytes(*header, method)
                         : sample_conversion_bytes(*header);
}

Result<ConvertedWav> trial_conversion(std::string_view kind,
                                      std::shared_ptr<const platform::ReadableFile> file,
                                      const std::optional<WavHeader>& header, TableMethod method) {
  // Shared with the piece, which may outlive this call when the workers are stopped.
  auto converted = std::make_shared<std::optional<Result<ConvertedWav>>>();
  std::vector<ConversionPiece> piece(1);
  piece[0].cost = trial_conversion_cost(kind, header, method);
  piece[0].work = [converted, kind = std::string(kind), file = std::move(file), method] {
    FileSource source(*file);
    Result<ConvertedWav> result = convert_for_kind(kind, source, method);
    // The bytes are not kept.
    if (result) result->wav = {};
    *converted = std::move(result);
  };
  if (auto ran = trial_conversion_workers().run(std::move(piece)); !ran) return ran.failure();
  return std::move(**converted);
}

}  // namespace vesparo
