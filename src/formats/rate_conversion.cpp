#include "formats/rate_conversion.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

namespace vesparo {

namespace {

constexpr double PI = std::numbers::pi;
constexpr std::size_t FIR_CENTRE = 77;

std::array<float, DECIMATE_FIR_TAPS> build_decimate_fir() {
  std::array<double, DECIMATE_FIR_TAPS> taps{};
  double sum = 0.0;
  for (std::size_t n = 0; n < DECIMATE_FIR_TAPS; ++n) {
    const double x = 0.48 * (static_cast<double>(n) - static_cast<double>(FIR_CENTRE));
    const double sinc = x == 0.0 ? 1.0 : std::sin(PI * x) / (PI * x);
    const double window = 0.54 - 0.46 * std::cos(2.0 * PI * static_cast<double>(n) / 154.0);
    taps[n] = 0.48 * sinc * window;
    sum += taps[n];
  }
  std::array<float, DECIMATE_FIR_TAPS> table{};
  for (std::size_t n = 0; n < DECIMATE_FIR_TAPS; ++n) {
    // Rounding to 18 decimals through correctly rounded text settles the near-zero taps.
    const std::string text = fmt::format("{:.18f}", taps[n] / sum);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    table[n] = static_cast<float>(rounded);
  }
  return table;
}

// One output of the halving filter over the taps that lie inside the input.
float decimate_one(const std::array<float, DECIMATE_FIR_TAPS>& h, std::span<const float> x,
                   std::size_t i) {
  const std::size_t last = std::min<std::size_t>(DECIMATE_FIR_TAPS - 1, 2 * i);
  float acc = 0.0f;
  for (std::size_t k = 0; k <= last; ++k) acc += h[k] * x[2 * i - k];
  return acc;
}

// The tap weights of one kernel shape, taken apart by angle: a tap at distance h = f - q
// from an output at fraction f needs cos(a·h), cos(2a·h) and sin(b·h), and each splits
// into a term of f and a term of the offset q. The terms of q are computed once per
// conversion and those of f once per kernel, so a kernel costs a few trigonometric calls
// whatever its width, where three calls per tap made the kernels of a wide downsampling
// rate, computed afresh for every output the cache cannot serve, cost seconds.
class SincWeights {
 public:
  SincWeights(std::int64_t half_width, double cutoff)
      : half_width_(half_width),
        width_(static_cast<std::size_t>(2 * half_width + 1)),
        window_angle_(PI / static_cast<double>(half_width)),
        sinc_angle_(PI * cutoff),
        cutoff_(cutoff),
        terms_(TERMS * width_) {
    for (std::size_t k = 0; k < width_; ++k) {
      const auto q = static_cast<double>(static_cast<std::int64_t>(k) - half_width);
      terms_[WINDOW_COS * width_ + k] = std::cos(window_angle_ * q);
      terms_[WINDOW_SIN * width_ + k] = std::sin(window_angle_ * q);
      terms_[WINDOW2_COS * width_ + k] = std::cos(2.0 * window_angle_ * q);
      terms_[WINDOW2_SIN * width_ + k] = std::sin(2.0 * window_angle_ * q);
      terms_[SINC_COS * width_ + k] = std::cos(sinc_angle_ * q);
      terms_[SINC_SIN * width_ + k] = std::sin(sinc_angle_ * q);
      terms_[OFFSET * width_ + k] = q;
    }
  }

  // What the weights hold besides their kernels, in bytes.
  static std::uint64_t held_bytes(std::int64_t half_width) {
    return TERMS * static_cast<std::uint64_t>(2 * half_width + 1) * sizeof(double);
  }

  // The weights of the taps at offsets -half_width … half_width around an output at
  // `fraction`, into `target`.
  void fill(double fraction, double* target) const {
    const double wc = std::cos(window_angle_ * fraction);
    const double ws = std::sin(window_angle_ * fraction);
    const double w2c = std::cos(2.0 * window_angle_ * fraction);
    const double w2s = std::sin(2.0 * window_angle_ * fraction);
    const double sc = std::cos(sinc_angle_ * fraction);
    const double ss = std::sin(sinc_angle_ * fraction);
    const double* window_cos = &terms_[WINDOW_COS * width_];
    const double* window_sin = &terms_[WINDOW_SIN * width_];
    const double* window2_cos = &terms_[WINDOW2_COS * width_];
    const double* window2_sin = &terms_[WINDOW2_SIN * width_];
    const double* sinc_cos = &terms_[SINC_COS * width_];
    const double* sinc_sin = &terms_[SINC_SIN * width_];
    const double* offset = &terms_[OFFSET * width_];
    // cos(x - y) = cos x cos y + sin x sin y; sin(x - y) = sin x cos y - cos x sin y.
    // No branch, so the compiler may run the taps as vectors.
    for (std::size_t k = 0; k < width_; ++k) {
      const double h = fraction - offset[k];
      const double w = 0.42 + 0.5 * (wc * window_cos[k] + ws * window_sin[k]) +
                       0.08 * (w2c * window2_cos[k] + w2s * window2_sin[k]);
      target[k] = w * ((ss * sinc_cos[k] - sc * sinc_sin[k]) / (PI * h));
    }
    // Beside the output (offsets 0 and 1) h may be tiny or 0, where the difference of
    // the split terms would cancel to noise: their sine is taken whole.
    for (std::int64_t q = 0; q <= 1; ++q) {
      const std::size_t k = static_cast<std::size_t>(q + half_width_);
      const double h = fraction - static_cast<double>(q);
      const double w = 0.42 + 0.5 * (wc * window_cos[k] + ws * window_sin[k]) +
                       0.08 * (w2c * window2_cos[k] + w2s * window2_sin[k]);
      target[k] = w * (h == 0.0 ? cutoff_ : std::sin(sinc_angle_ * h) / (PI * h));
    }
  }

 private:
  enum Term : std::size_t {
    WINDOW_COS,
    WINDOW_SIN,
    WINDOW2_COS,
    WINDOW2_SIN,
    SINC_COS,
    SINC_SIN,
    OFFSET,
  };
  static constexpr std::size_t TERMS = 7;

  std::int64_t half_width_;
  std::size_t width_;
  double window_angle_;
  double sinc_angle_;
  double cutoff_;
  std::vector<double> terms_;  // TERMS rows of width_ values, one per offset
};

// The kernels of the 24 kHz converter. Output i sits at i·rate/24000 input samples, so its
// fraction is a whole number of 24000ths, and only 24000/gcd(rate, 24000) fractions occur,
// the same ones over and over. A tap's weight depends only on that fraction and the tap's
// offset, so kernels are kept in a table by fraction and reused, with identical values,
// as far as the cache holds them; a kernel past it is computed afresh each time.
class SincKernels {
 public:
  SincKernels(std::int64_t half_width, double cutoff, std::uint32_t rate, std::uint64_t count)
      : weights_(half_width, cutoff),
        width_(static_cast<std::size_t>(2 * half_width + 1)),
        spacing_(fraction_spacing(rate)),
        max_kept_(static_cast<std::size_t>(most_kept(half_width, rate, count))),
        kept_at_(fractions(rate), NOT_KEPT),
        kept_(std::make_unique_for_overwrite<double[]>(max_kept_ * width_)),
        scratch_(width_) {
    sums_.reserve(max_kept_);
  }

  struct Kernel {
    const double* weights;  // weights[q + half_width] for the tap at offset q
    double sum;             // all weights added in rising offset order (when lasting)
    bool lasting;           // false: valid only until the next call
  };

  // The most a converter with this half-width keeps while it makes `count` outputs, in
  // bytes: its kept kernels with their sums, the table of where they are, the scratch
  // kernel and the terms of the weights.
  static std::uint64_t most_held_bytes(std::int64_t half_width, std::uint32_t rate,
                                       std::uint64_t count) {
    const auto width = static_cast<std::uint64_t>(2 * half_width + 1);
    const std::uint64_t kept = most_kept(half_width, rate, count);
    return kept * (width + 1) * sizeof(double) + fractions(rate) * sizeof(std::uint32_t) +
           width * sizeof(double) + SincWeights::held_bytes(half_width);
  }

  // The kernel of an output `remainder` 24000ths of an input sample past its input.
  Kernel for_remainder(std::uint64_t remainder) {
    std::uint32_t& at = kept_at_[static_cast<std::size_t>(remainder / spacing_)];
    if (at != NOT_KEPT) return {&kept_[at * width_], sums_[at], true};
    const double fraction = static_cast<double>(remainder) / 24000.0;
    if (sums_.size() == max_kept_) {
      weights_.fill(fraction, scratch_.data());
      return {scratch_.data(), 0.0, false};
    }
    at = static_cast<std::uint32_t>(sums_.size());
    double* target = &kept_[at * width_];
    weights_.fill(fraction, target);
    // Added in rising offset order, as an output that reads the kernel would.
    double sum = 0.0;
    for (std::size_t k = 0; k < width_; ++k) sum += target[k];
    sums_.push_back(sum);
    return {target, sum, true};
  }

 private:
  // 16 MiB of weights: the kernels of every fraction of every upsampling rate and of the
  // common rates (44056 Hz: 3000 of 119 taps); above about 32 kHz, a rate near no simple
  // ratio keeps only some of its fractions' kernels.
  static constexpr std::size_t CACHE_WEIGHTS = std::size_t{1} << 21;
  static constexpr std::uint32_t NOT_KEPT = UINT32_MAX;

  // The remainders of the outputs' positions are the multiples of this below 24000.
  static std::uint64_t fraction_spacing(std::uint32_t rate) {
    return std::gcd(std::uint64_t{std::max<std::uint32_t>(rate, 1)}, std::uint64_t{24000});
  }
  // How many fractions the outputs fall on: one for a whole-number step.
  static std::uint64_t fractions(std::uint32_t rate) { return 24000 / fraction_spacing(rate); }

  // The most kernels a converter keeps while it makes `count` outputs.
  static std::uint64_t most_kept(std::int64_t half_width, std::uint32_t rate, std::uint64_t count) {
    const auto width = static_cast<std::uint64_t>(2 * half_width + 1);
    return std::min({std::max<std::uint64_t>(1, CACHE_WEIGHTS / width), fractions(rate),
                     std::max<std::uint64_t>(count, 1)});
  }

  SincWeights weights_;
  std::size_t width_;
  std::uint64_t spacing_;
  std::size_t max_kept_;
  std::vector<std::uint32_t> kept_at_;  // by remainder / spacing_: the place of its kernel
  std::unique_ptr<double[]> kept_;      // max_kept_ kernels of width_ weights, filled in turn
  std::vector<double> sums_;            // one for each kernel kept so far
  std::vector<double> scratch_;
};

struct KernelShape {
  std::int64_t half_width;
  double cutoff;
};

KernelShape kernel_shape(std::uint32_t rate) {
  const double step = static_cast<double>(std::max<std::uint32_t>(rate, 1)) / 24000.0;
  const bool down = step > 1.0;
  return {static_cast<std::int64_t>(down ? std::ceil(32.0 * step) : 32.0), down ? 0.9 / step : 0.9};
}

float weighted_mean(double weighted, double weights) {
  return weights == 0.0 ? 0.0f : static_cast<float>(weighted / weights);
}

// Outputs whose whole kernel lies inside the input, four at a time: each output still
// adds its products in rising tap order, the four running sums merely interleave.
class InteriorOutputs {
 public:
  InteriorOutputs(std::span<float> out, std::size_t width) : out_(out), width_(width) {}

  void add(std::uint64_t index, const float* in, const SincKernels::Kernel& kernel) {
    pending_[size_++] = {index, in, kernel.weights, kernel.sum};
    if (size_ == BATCH) flush();
  }

  void flush() {
    if (size_ == BATCH) {
      double acc[BATCH] = {};
      for (std::size_t q = 0; q < width_; ++q) {
        for (std::size_t b = 0; b < BATCH; ++b) {
          acc[b] += static_cast<double>(pending_[b].in[q]) * pending_[b].weights[q];
        }
      }
      for (std::size_t b = 0; b < BATCH; ++b)
        out_[pending_[b].index] = weighted_mean(acc[b], pending_[b].sum);
    } else {
      for (std::size_t b = 0; b < size_; ++b) {
        double acc = 0.0;
        for (std::size_t q = 0; q < width_; ++q) {
          acc += static_cast<double>(pending_[b].in[q]) * pending_[b].weights[q];
        }
        out_[pending_[b].index] = weighted_mean(acc, pending_[b].sum);
      }
    }
    size_ = 0;
  }

 private:
  static constexpr std::size_t BATCH = 4;
  struct Pending {
    std::uint64_t index;
    const float* in;
    const double* weights;
    double sum;
  };
  std::span<float> out_;
  std::size_t width_;
  Pending pending_[BATCH];
  std::size_t size_ = 0;
};

}  // namespace

const std::array<float, DECIMATE_FIR_TAPS>& decimate_fir() {
  static const std::array<float, DECIMATE_FIR_TAPS> table = build_decimate_fir();
  return table;
}

std::vector<float> decimate_half(std::span<const float> x) {
  const auto& h = decimate_fir();
  const std::size_t count = x.size() / 2;
  std::vector<float> out(count);
  const std::size_t head = std::min(count, FIR_CENTRE);
  for (std::size_t i = 0; i < head; ++i) out[i] = decimate_one(h, x, i);
  if (count <= head) return out;

  // From output 77 on every tap is inside. Outputs are computed in blocks, tap by tap,
  // so each output still adds its products in rising tap order while a block runs as
  // vectors; even and odd inputs are split so that every tap reads contiguously.
  const std::size_t half = (x.size() + 1) / 2;
  std::vector<float> even(half), odd(x.size() / 2);
  for (std::size_t m = 0; m < half; ++m) even[m] = x[2 * m];
  for (std::size_t m = 0; m < odd.size(); ++m) odd[m] = x[2 * m + 1];

  constexpr std::size_t BLOCK = 256;
  alignas(64) float acc[BLOCK];
  for (std::size_t start = head; start < count; start += BLOCK) {
    const std::size_t size = std::min(BLOCK, count - start);
    std::fill_n(acc, size, 0.0f);
    for (std::size_t k = 0; k < DECIMATE_FIR_TAPS; ++k) {
      const float tap = h[k];
      // Tap 2m reads even[i - m]; tap 2m + 1 reads odd[i - m - 1].
      const float* source = (k % 2 == 0) ? &even[start - k / 2] : &odd[start - (k + 1) / 2];
      for (std::size_t b = 0; b < size; ++b) acc[b] += tap * source[b];
    }
    std::copy_n(acc, size, &out[start]);
  }
  return out;
}

std::uint64_t resampled_length_24k(std::uint64_t count, std::uint32_t rate) {
  if (count == 0) return 0;
  if (rate == 24000) return count;
  const std::uint64_t r = std::max<std::uint32_t>(rate, 1);
  return std::max<std::uint64_t>(count * 24000 / r, 1);
}

std::uint64_t resample_working_bytes(std::uint64_t count, std::uint32_t rate,
                                     std::uint64_t max_count) {
  const std::uint64_t outputs = std::min(resampled_length_24k(count, rate), max_count);
  if (rate == 24000 || outputs == 0) return 0;
  const KernelShape shape = kernel_shape(rate);
  return SincKernels::most_held_bytes(shape.half_width, rate, outputs);
}

std::vector<float> resample_to_24k(std::span<const float> samples, std::uint32_t rate) {
  return resample_head_to_24k(samples, rate, resampled_length_24k(samples.size(), rate));
}

std::vector<float> resample_head_to_24k(std::span<const float> x, std::uint32_t rate,
                                        std::uint64_t max_count) {
  const std::uint64_t count = std::min(resampled_length_24k(x.size(), rate), max_count);
  if (rate == 24000) return {x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count)};
  std::vector<float> out(count);
  if (count == 0) return out;

  const KernelShape shape = kernel_shape(rate);
  const std::int64_t half_width = shape.half_width;
  SincKernels kernels(half_width, shape.cutoff, rate, count);
  const auto last = static_cast<std::int64_t>(x.size()) - 1;
  const std::uint64_t input_rate = std::max<std::uint32_t>(rate, 1);

  InteriorOutputs interior(out, static_cast<std::size_t>(2 * half_width + 1));
  for (std::uint64_t i = 0; i < count; ++i) {
    // Exactly, in whole numbers: i·rate stays below the input's length times 24000.
    const std::uint64_t position = i * input_rate;
    const auto g = static_cast<std::int64_t>(position / 24000);
    const SincKernels::Kernel kernel = kernels.for_remainder(position % 24000);
    const std::int64_t lo = std::max<std::int64_t>(g - half_width, 0);
    const std::int64_t hi = std::min<std::int64_t>(g + half_width, last);
    const bool whole = lo == g - half_width && hi == g + half_width;
    if (whole && kernel.lasting) {
      interior.add(i, x.data() + lo, kernel);
      continue;
    }
    // Input j carries the weight of offset j - g.
    const double* w = kernel.weights + (lo - g + half_width);
    const float* in = x.data() + lo;
    const std::int64_t taps = hi - lo + 1;
    // The weights are added beside the products, in the same rising order as a kept
    // kernel's sum, so a whole kernel gives that sum exactly.
    double weighted = 0.0;
    double weights = 0.0;
    for (std::int64_t q = 0; q < taps; ++q) {
      weighted += static_cast<double>(in[q]) * w[q];
      weights += w[q];
    }
    out[i] = weighted_mean(weighted, weights);
  }
  interior.flush();
  return out;
}

}  // namespace vesparo
