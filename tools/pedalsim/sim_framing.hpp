#pragma once
// The pedal's side of the 64-byte report format, kept apart from the host's
// framing on purpose: a mistake shared by both sides would pass every test.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vesparo::pedalsim {

inline constexpr std::size_t REPORT_SIZE = 64;
inline constexpr std::size_t CHUNK_DATA_SIZE = 58;

using Report = std::array<std::uint8_t, REPORT_SIZE>;

struct Message {
  std::uint8_t type = 0;
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> payload;
};

Report make_report(std::uint8_t type, std::uint8_t seq, std::uint16_t chunk_index,
                   std::uint16_t chunk_count, const std::uint8_t* data, std::size_t data_size);

// Cuts a message into reports, zero-filling the last one. Payloads beyond what a
// 16-bit chunk count can carry are cut at that limit.
std::vector<Report> split_message(const Message& message);

// Gathers the host's reports into messages. Reports that break the format are
// dropped without a word, as the pedal's firmware does.
class RequestAssembler {
 public:
  std::optional<Message> feed(const Report& report);

 private:
  struct Partial {
    std::uint16_t chunk_count = 0;
    std::uint16_t next_index = 0;
    std::vector<std::uint8_t> data;
  };
  std::map<std::pair<std::uint8_t, std::uint8_t>, Partial> partials_;
};

}  // namespace vesparo::pedalsim
