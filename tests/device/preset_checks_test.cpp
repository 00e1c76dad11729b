// The pure functions: the image CRC and the name field.

#include "lib/device/preset_crc.hpp"
#include "lib/device/preset_name.hpp"
#include "pedalsim/image_crc.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesparo {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(PresetCrc, MatchesTheCheckValueAndTheZeroImage) {
  EXPECT_EQ(preset_crc16(bytes_of("123456789")), 0x29B1);
  EXPECT_EQ(preset_crc16(std::vector<std::uint8_t>(256, 0)), 0x41E8);
}

// The simulated pedal computes the CRC bit by bit, the product with a table: they
// must agree on every image, or a shared test would hide a mistake in either.
TEST(PresetCrc, AgreesWithTheBitwiseForm) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> image(256);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    ASSERT_EQ(preset_crc16(image), pedalsim::image_crc(image)) << "round " << round;
  }
}

std::vector<std::uint8_t> name_field(std::vector<std::uint8_t> start) {
  start.resize(40, 0);
  return start;
}

TEST(PresetName, DecodesTheFieldLikeThePedalWritesIt) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> field;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"all zero bytes", name_field({}), ""},
      {"all blanks", std::vector<std::uint8_t>(40, 0x20), ""},
      {"filler mixed behind the name", name_field({'A', 'B', 0x00, 0x20, 0x00}), "AB"},
      {"a zero byte inside stays", name_field({'A', 0x00, 'B'}), std::string("A\0B", 3)},
      {"a full field has no filler", std::vector<std::uint8_t>(40, 'x'), std::string(40, 'x')},
      {"an invalid byte", name_field({'A', 0xFF, 'B'}),
       "A\xEF\xBF\xBD"
       "B"},
      {"a cut-off sequence is one part", name_field({0xE2, 0x82, 'x'}), "\xEF\xBF\xBDx"},
      {"a bad lead and two strays are three parts", name_field({0xF0, 0x80, 0x80}),
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"well-formed UTF-8 passes", name_field({0xC3, 0xA9, 't', 0xC3, 0xA9}), "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_name_field(c.field), c.name) << c.what;
}

}  // namespace
}  // namespace vesparo
