/*
 * Builds the pedal as it leaves the factory. Each slot gets an image made from the default sound
 * bytes, varied per slot, plus a name and a colour. Bank cells are assigned to their own index,
 * and the screen holds a gradient test card.
 */
#include "pedal_state.hpp"

#include "sound_bytes.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vesparo::pedalsim {

namespace {

constexpr std::array<std::uint16_t, 8> COLORS = {0xF800, 0x07E0, 0x001F, 0xFFE0,
                                                 0xF81F, 0x07FF, 0xFD20, 0xFFFF};

// 128 × 128 pixels at two bytes each, high byte first. Red x/4 and blue (x+y)/8 fill 5 bits and
// green y/2 fills 6, so pixel (127, 127) is 0xFFFF.
std::vector<std::uint8_t> test_card() {
  std::vector<std::uint8_t> screen(SCREEN_BYTES);
  for (std::size_t y = 0; y < 128; ++y) {
    for (std::size_t x = 0; x < 128; ++x) {
      const auto red = static_cast<std::uint16_t>(x / 4);
      const auto green = static_cast<std::uint16_t>(y / 2);
      const auto blue = static_cast<std::uint16_t>((x + y) / 8);
      const auto pixel = static_cast<std::uint16_t>((red << 11) | (green << 5) | blue);
      screen[(y * 128 + x) * 2] = static_cast<std::uint8_t>(pixel >> 8);
      screen[(y * 128 + x) * 2 + 1] = static_cast<std::uint8_t>(pixel & 0xFF);
    }
  }
  return screen;
}

}  // namespace

void write_name(Image& image, std::span<const char> name) {
  // The field is zeroed first so a shorter name leaves no old bytes behind; a 40-character name
  // fills it with no terminator.
  std::fill_n(image.begin() + NAME_OFFSET, NAME_SIZE, 0);
  std::copy_n(name.begin(), std::min(name.size(), NAME_SIZE), image.begin() + NAME_OFFSET);
}

Image factory_image(std::size_t slot) {
  Image image{};
  std::copy(DEFAULT_SOUND_BYTES.begin(), DEFAULT_SOUND_BYTES.end(), image.begin());
  // Each sound turns its controls its own way, always within what they can hold.
  for (const auto& range : VARIED_SOUND_BYTES) {
    const std::size_t span = range.max - range.min + 1u;
    // Spreads values across each range: with min 10, max 19, slot 3 and id 5, (21 + 65) % 10 = 6
    // gives 16.
    image[range.id] = static_cast<std::uint8_t>(range.min + (slot * 7 + range.id * 13) % span);
  }
  // Slot 7 is named "Preset 007".
  const std::string name = fmt::format("Preset {:03}", slot);
  write_name(image, name);
  const std::uint16_t color = COLORS[slot % COLORS.size()];
  image[COLOR_OFFSET] = static_cast<std::uint8_t>(color >> 8);
  image[COLOR_OFFSET + 1] = static_cast<std::uint8_t>(color & 0xFF);
  return image;
}

PedalState factory_state() {
  PedalState state;
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    // Slots 120 to 127 are marked absent and hold a zero image.
    state.slots[slot].exists = slot < 120;
    state.slots[slot].image = state.slots[slot].exists ? factory_image(slot) : Image{};
  }
  state.edit_buffer = state.slots[0].image;
  for (std::size_t cell = 0; cell < state.assigns.size(); ++cell)
    state.assigns[cell] = static_cast<std::uint8_t>(cell);
  state.screen = test_card();
  return state;
}

}  // namespace vesparo::pedalsim
