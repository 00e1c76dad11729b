#include "formats/rate_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

// The 24 kHz converter exactly as its formula reads, at each output's exact position
// (i·rate/24000 input samples: a whole part and a whole number of 24000ths): three
// trigonometric calls per tap, nothing kept between outputs. The product must match it bit
// for bit.
std::vector<float> plain_resample(std::span<const float> x, std::uint32_t rate) {
  const double pi = std::numbers::pi;
  const double c = static_cast<double>(rate) / 24000.0;
  const bool down = c > 1.0;
  const auto d = static_cast<std::int64_t>(down ? std::ceil(32.0 * c) : 32.0);
  const double e = down ? 0.9 / c : 0.9;
  const auto n = static_cast<std::int64_t>(x.size());
  const std::uint64_t m = std::max<std::uint64_t>(x.size() * 24000ull / rate, 1);
  std::vector<float> out(m);
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t position = i * rate;
    const auto g = static_cast<std::int64_t>(position / 24000);
    const double fraction = static_cast<double>(position % 24000) / 24000.0;
    double weighted = 0.0, weights = 0.0;
    for (std::int64_t j = g - d; j <= g + d; ++j) {
      if (j < 0 || j >= n) continue;
      const double h = fraction - static_cast<double>(j - g);
      const double w = 0.42 + 0.5 * std::cos(pi * h / static_cast<double>(d)) +
                       0.08 * std::cos(2.0 * pi * h / static_cast<double>(d));
      const double s = h == 0.0 ? e : std::sin(pi * e * h) / (pi * h);
      weighted += static_cast<double>(x[j]) * (w * s);
      weights += w * s;
    }
    out[i] = weights == 0.0 ? 0.0f : static_cast<float>(weighted / weights);
  }
  return out;
}

std::vector<float> noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> out(count);
  for (float& v : out) v = value(random);
  return out;
}

TEST(DecimateFir, HasTheTellingCoefficients) {
  const auto& h = decimate_fir();
  EXPECT_FLOAT_EQ(h[77], 0.47981364f);
  EXPECT_FLOAT_EQ(h[76], 0.31743687f);
  EXPECT_FLOAT_EQ(h[75], 0.019909138f);
  EXPECT_FLOAT_EQ(h[0], 0.000041433057f);
  EXPECT_FLOAT_EQ(h[1], 0.00033587156f);
  EXPECT_EQ(h[2], -2.0e-18f);
  for (std::size_t n = 0; n < DECIMATE_FIR_TAPS; ++n) EXPECT_EQ(h[n], h[154 - n]) << n;
}

TEST(DecimateHalf, KeepsHalfOfAFilteredSignal) {
  EXPECT_TRUE(decimate_half(std::vector<float>{0.7f}).empty());
  const auto two = decimate_half(std::vector<float>{0.7f, -3.0f});
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0], decimate_fir()[0] * 0.7f);

  const auto settled = decimate_half(std::vector<float>(400, 1.0f));
  ASSERT_EQ(settled.size(), 200u);
  float sum = 0.0f;
  for (const float tap : decimate_fir()) sum += tap;
  EXPECT_FLOAT_EQ(sum, 0.99999982f);
  for (std::size_t i = 77; i < settled.size(); ++i) EXPECT_EQ(settled[i], sum) << i;
  for (std::size_t i = 1; i < 77; ++i) EXPECT_NE(settled[i], sum) << i;
}

TEST(DecimateHalf, EqualsTheDirectSumBitForBit) {
  // Odd lengths and lengths that are no multiple of the block test every edge.
  for (const std::size_t length : {153u, 154u, 155u, 156u, 157u, 1001u, 4096u, 70001u}) {
    const auto x = noise(length, static_cast<unsigned>(length));
    const auto out = decimate_half(x);
    ASSERT_EQ(out.size(), length / 2);
    const auto& h = decimate_fir();
    for (std::size_t i = 0; i < out.size(); ++i) {
      float acc = 0.0f;
      for (std::size_t k = 0; k <= std::min<std::size_t>(154, 2 * i); ++k)
        acc += h[k] * x[2 * i - k];
      ASSERT_EQ(out[i], acc) << "length " << length << " output " << i;
    }
  }
}

TEST(DecimateHalf, PassesAOneKilohertzSine77InputSamplesLate) {
  const auto x = fixture::sine(1000.0, 48000.0, 9600, 0.5f);
  const auto out = decimate_half(x);
  // Output i is centred on input 2i − 77: the sine 38.5 output samples late.
  for (std::size_t i = 200; i < out.size(); ++i) {
    const double expected =
        0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * (2.0 * i - 77.0) / 48000.0);
    ASSERT_NEAR(out[i], expected, 0.001) << i;
  }
}

TEST(ResampleTo24k, GivesItsOutputLengths) {
  EXPECT_TRUE(resample_to_24k({}, 48000).empty());
  EXPECT_EQ(resample_to_24k(std::vector<float>(44100), 44100).size(), 24000u);
  EXPECT_EQ(resample_to_24k(std::vector<float>(100), 11025).size(), 217u);
  const auto single = resample_to_24k(std::vector<float>{0.3f}, 48000);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0], 0.3f);
  EXPECT_EQ(resampled_length_24k(263, 1), 263u * 24000u);
}

TEST(ResampleTo24k, LeavesTheSignalAloneAt24k) {
  const auto x = noise(1000, 3);
  EXPECT_EQ(resample_to_24k(x, 24000), x);
  EXPECT_EQ(resample_head_to_24k(x, 24000, 10), std::vector<float>(x.begin(), x.begin() + 10));
}

TEST(ResampleTo24k, KeepsAConstantEverywhere) {
  for (const std::uint32_t rate : {8000u, 32000u, 96000u}) {
    const auto out = resample_to_24k(std::vector<float>(3000, 0.25f), rate);
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(out[i], 0.25f, 1e-7f) << rate << " " << i;
  }
}

TEST(ResampleTo24k, EqualsThePlainFormulaBitForBit) {
  // Integer, simple and awkward rate ratios; up- and downsampling; the cached kernels
  // and the weights taken apart by angle must give exactly what the formula gives.
  struct Case {
    std::uint32_t rate;
    std::size_t count;
  };
  std::vector<Case> cases;
  for (const std::uint32_t rate :
       {1u, 7u, 8000u, 11025u, 16000u, 22050u, 32000u, 44099u, 88200u, 96000u, 192000u, 23999u}) {
    cases.push_back({rate, rate < 100 ? 3u : 3000u});
  }
  // At 4001 Hz the outputs fall on all 24000 fractions, the first again at output 24000,
  // where the kept kernels are read back. At 96001 Hz they do too, one 24000th apart, and
  // the cache holds only some of the kernels of 259 taps; at 767999 Hz every kernel spans
  // 2049 taps and the cache holds 1023 of them.
  cases.push_back({4001, 4500});
  cases.push_back({96001, 97000});
  cases.push_back({767999, 40000});
  for (const Case& c : cases) {
    const auto x = noise(c.count, c.rate);
    const auto expected = plain_resample(x, c.rate);
    const auto out = resample_to_24k(x, c.rate);
    ASSERT_EQ(out.size(), expected.size()) << c.rate;
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], expected[i]) << c.rate << " output " << i;
  }
}

TEST(ResampleTo24k, PlacesOutputsTrulyFarIntoALongInput) {
  // From output 1,073,474 on at 4001 Hz, output index times rate no longer fits 32 bits.
  const auto x = fixture::sine(200.0, 4001.0, 200000);
  const auto out = resample_to_24k(x, 4001);
  ASSERT_EQ(out.size(), 1199700u);
  for (std::size_t i = 100; i + 100 < out.size(); ++i) {
    const double expected = 0.5 * std::sin(2.0 * std::numbers::pi * 200.0 * i / 24000.0);
    ASSERT_NEAR(out[i], expected, 0.002) << i;
  }
}

TEST(ResampleTo24k, HeadIsThePrefixOfTheWhole) {
  const auto x = noise(5000, 9);
  const auto whole = resample_to_24k(x, 11025);
  const auto head = resample_head_to_24k(x, 11025, 777);
  ASSERT_EQ(head.size(), 777u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin()));
  EXPECT_EQ(resample_head_to_24k(x, 11025, 1u << 30).size(), whole.size());
}

}  // namespace
}  // namespace vesparo
