#pragma once
// Pitch detection by a bank of narrow complex resonators, one per semitone from
// 77.78 Hz to 1396.91 Hz, whose windowed energies pick the fundamental.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vesparo {

inline constexpr std::size_t PITCH_BANDS = 51;
inline constexpr std::size_t PITCH_WINDOW = 960;

struct ComplexFloat {
  float re = 0;
  float im = 0;
};

struct PitchDetector {
  std::array<ComplexFloat, PITCH_BANDS> poles{};
  std::array<float, PITCH_BANDS> gains{};
  std::array<ComplexFloat, PITCH_BANDS> states{};
  std::array<float, PITCH_BANDS> window_energy{};
  // The energies of the windows that passed the gate, per band: the detector's result.
  std::array<float, PITCH_BANDS> totals{};
  std::uint64_t window_samples = 0;
};

// The centre frequency of band k: 440 Hz × 2^((k − 30) / 12), in single precision.
float pitch_band_frequency(std::size_t band);

// Runs the bank over whole blocks of 960 samples that end before `end_count`
// (at most the number of samples).
PitchDetector detect_pitch(std::span<const std::int16_t> samples, float sample_rate,
                           std::size_t end_count);

// The band with the largest total, an octave lower when that band holds more than
// half of it: the strongest partial, which on many instruments is not the fundamental.
std::size_t pitch_band_from_totals(const PitchDetector& detector);

// pitch_band_from_totals as a frequency in hertz.
float pitch_from_totals(const PitchDetector& detector);

// Whether any band collected energy, that is whether the pitch means anything.
bool has_band_energy(const PitchDetector& detector);

}  // namespace vesparo
