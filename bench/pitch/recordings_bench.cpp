// Pitch accuracy on real instrument recordings of known pitch (made by
// make_recordings.sh beside this file): the detector's plain answer (the strongest
// band with its octave check), its corrected answer (the fundamental, which the sample
// conversion writes), and `aubiopitch -p yinfft` (the median of its voiced frames) on the
// same files. A file counts as right within 50 cents of its true pitch; a miss by whole
// octaves (within 50 cents) is an octave error, any other miss an other error.
//
//   vesparo_pitch_recordings_bench <folder> [--list]
//
// --list prints one line per file: true pitch, and each answer with its error in cents.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../audio/aubio_output.hpp"
#include "../audio/peer_process.hpp"
#include "conversion/sample_conversion.hpp"
#include "formats/wav_file.hpp"
#include "pitch/fundamental.hpp"
#include "pitch/pitch_detection.hpp"

namespace vesparo {
namespace {

namespace fs = std::filesystem;

enum class Verdict { Right, Octave, Other };

double cents(double estimate, double truth) {
  return 1200.0 * std::log2(std::max(estimate, 1e-9) / truth);
}

Verdict judge(double estimate, double truth) {
  const double error = cents(estimate, truth);
  if (std::fabs(error) <= 50.0) return Verdict::Right;
  const double octaves = std::round(error / 1200.0);
  if (std::fabs(error - 1200.0 * octaves) <= 50.0) return Verdict::Octave;
  return Verdict::Other;
}

struct Tally {
  int right = 0;
  int octave = 0;
  int other = 0;
  void add(Verdict v) {
    if (v == Verdict::Right) ++right;
    if (v == Verdict::Octave) ++octave;
    if (v == Verdict::Other) ++other;
  }
};

// The detector's two answers on exactly the samples the sample conversion analysed: the
// 16-bit data of its output file, at the data rate (half the header rate at 44.1/48 kHz).
struct Answers {
  float plain = 0;
  float corrected = 0;
  float written = 0;
};

std::optional<Answers> detector_answers(const std::vector<std::uint8_t>& file) {
  const auto converted = convert_sample_wav(file);
  if (!converted.ok()) return std::nullopt;
  const auto header = parse_wav(converted->wav);
  if (!header.ok()) return std::nullopt;
  std::vector<std::int16_t> pcm(header->data_len / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    const std::size_t at = header->data_offset + 2 * i;
    pcm[i] = static_cast<std::int16_t>(converted->wav[at] | (converted->wav[at + 1] << 8));
  }
  const std::uint32_t rate = header->sample_rate == 44100 || header->sample_rate == 48000
                                 ? header->sample_rate / 2
                                 : header->sample_rate;
  const auto detector =
      detect_pitch(pcm, static_cast<float>(rate), pcm.empty() ? 0 : pcm.size() - 1);
  return Answers{pitch_from_totals(detector), fundamental_from_totals(detector), converted->f0};
}

int run(const fs::path& folder, bool list) {
  if (!bench::program_exists("aubiopitch")) {
    std::fprintf(stderr, "aubiopitch is not installed (Debian package aubio-tools)\n");
    return 1;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".wav") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  const std::regex note_in_name("_m([0-9]+)\\.wav$");
  bench::ScratchDir scratch;
  const auto estimates = scratch.path() / "aubio.txt";

  Tally plain, corrected, aubio;
  int turned_wrong = 0, mended = 0, counted = 0;
  for (const auto& path : files) {
    std::smatch match;
    const std::string name = path.filename().string();
    if (!std::regex_search(name, match, note_in_name)) continue;
    const double truth = 440.0 * std::pow(2.0, (std::stod(match[1]) - 69.0) / 12.0);
    const auto answers = detector_answers(bench::read_file(path));
    if (!answers) {
      std::fprintf(stderr, "%s: not converted\n", name.c_str());
      continue;
    }
    if (answers->written != answers->corrected) {
      std::fprintf(stderr, "%s: the conversion wrote %.2f, the corrected answer is %.2f\n",
                   name.c_str(), answers->written, answers->corrected);
    }
    if (bench::run_timed({"aubiopitch", "-p", "yinfft", "-i", path.string()}, estimates) < 0) {
      std::fprintf(stderr, "%s: aubiopitch failed\n", name.c_str());
      return 1;
    }
    std::ifstream in(estimates);
    const double theirs = bench::median_voiced_pitch(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});

    ++counted;
    const Verdict before = judge(answers->plain, truth);
    const Verdict after = judge(answers->corrected, truth);
    plain.add(before);
    corrected.add(after);
    aubio.add(judge(theirs, truth));
    if (before == Verdict::Right && after != Verdict::Right) ++turned_wrong;
    if (before != Verdict::Right && after == Verdict::Right) ++mended;
    if (list) {
      std::printf(
          "%-48s %8.2f  plain %8.2f (%+6.0f)  corrected %8.2f (%+6.0f)  aubio %8.2f (%+6.0f)\n",
          name.c_str(), truth, answers->plain, cents(answers->plain, truth), answers->corrected,
          cents(answers->corrected, truth), theirs, cents(theirs, truth));
    }
  }
  if (counted == 0) {
    std::fprintf(stderr, "no recordings named *_m<note>.wav in %s\n", folder.c_str());
    return 1;
  }
  const auto row = [&](const char* who, const Tally& t) {
    std::printf("%-26s %5.1f%% within 50 cents (%d of %d), %d octave errors, %d other errors\n",
                who, 100.0 * t.right / counted, t.right, counted, t.octave, t.other);
  };
  row("detector, strongest band", plain);
  row("detector, fundamental", corrected);
  row("aubiopitch -p yinfft", aubio);
  std::printf("right before, wrong after: %d; wrong before, right after: %d\n", turned_wrong,
              mended);
  return 0;
}

}  // namespace
}  // namespace vesparo

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder of recordings> [--list]\n", argv[0]);
    return 2;
  }
  const bool list = argc > 2 && std::string(argv[2]) == "--list";
  return vesparo::run(argv[1], list);
}
