// A documented check, run by hand: reads the WAV fixtures of every accepted and refused
// kind with our reader and with libsndfile, and prints where the two agree. See README.md.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "formats/wav_file.hpp"
#include "support/wav_fixture.hpp"

namespace {

using vesparo::fixture::Bytes;
using vesparo::fixture::Format;
using vesparo::fixture::Riff;

// Read cursor for libsndfile's virtual I/O over a byte buffer that it does not own; the buffer
// must outlive the open SNDFILE.
struct Memory {
  const Bytes* bytes;
  sf_count_t at = 0;
};

sf_count_t length_of(void* user) {
  return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes->size());
}
sf_count_t seek_to(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes->size());
  // The base is 0 for SEEK_SET, the cursor for SEEK_CUR, and the size for anything else
  // (SEEK_END).
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : size;
  // Clamped to [0, size]: with size 100, seeking -10 from the end gives 90, and seeking +50 from
  // there stops at 100.
  m->at = std::clamp<sf_count_t>(base + offset, 0, size);
  return m->at;
}
sf_count_t read_into(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  // Bounded by the bytes left, so a read at the end returns 0.
  const sf_count_t n = std::min(count, static_cast<sf_count_t>(m->bytes->size()) - m->at);
  std::memcpy(out, m->bytes->data() + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}
// The file is only opened for reading, so writes report that nothing was written.
sf_count_t write_nothing(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t tell(void* user) {
  return static_cast<Memory*>(user)->at;
}

// Common result shape for both readers; `mono` is the decoded samples averaged across channels.
struct Reading {
  bool ok = false;
  std::string error;
  int channels = 0;
  int rate = 0;
  long long frames = 0;
  std::vector<float> mono;
};

Reading with_libsndfile(const Bytes& file) {
  SF_VIRTUAL_IO io{length_of, seek_to, read_into, write_nothing, tell};
  Memory memory{&file};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
  Reading r;
  if (!sf) {
    // With a null handle, sf_strerror reports the error of the failed open.
    r.error = sf_strerror(nullptr);
    return r;
  }
  r.ok = true;
  r.channels = info.channels;
  r.rate = info.samplerate;
  r.frames = info.frames;
  std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
  // `got` may be fewer than info.frames, so `mono` can come out shorter than `frames`; the
  // comparison in main catches this through the size check.
  const sf_count_t got = sf_readf_float(sf, interleaved.data(), info.frames);
  for (sf_count_t f = 0; f < got; ++f) {
    float sum = 0.0f;
    for (int c = 0; c < info.channels; ++c)
      sum += interleaved[static_cast<std::size_t>(f * info.channels + c)];
    // Channel average, e.g. 0.5 and 0.3 give 0.4.
    r.mono.push_back(sum / static_cast<float>(info.channels));
  }
  sf_close(sf);
  return r;
}

Reading with_ours(const Bytes& file) {
  Reading r;
  const auto header = vesparo::parse_wav(file);
  if (!header) {
    r.error = header.error();
    return r;
  }
  // The header fields are filled before decoding, but `ok` stays false if decoding fails, so
  // describe still reports a refusal.
  r.channels = header->channels;
  r.rate = static_cast<int>(header->sample_rate);
  r.frames = static_cast<long long>(header->frames);
  const auto decoded = vesparo::decode_to_mono(file, *header);
  if (!decoded) {
    r.error = decoded.error();
    return r;
  }
  r.ok = true;
  r.mono = *decoded;
  return r;
}

}  // namespace

int main() {
  using vesparo::fixture::sine;
  using vesparo::fixture::wav_file;
  const auto stereo = sine(440.0, 48000.0, 500, 0.7f, 2);
  const auto mono = sine(440.0, 48000.0, 500, 0.7f, 1);
  Bytes cut = wav_file({.channels = 2}, stereo);
  // 301 bytes is 75 four-byte 16-bit stereo frames plus one byte, so the data ends partway through
  // a frame.
  cut.resize(cut.size() - 301);
  Format zero_align{.channels = 2};
  // Set after construction to replace the block alignment with 0.
  zero_align.block_align = 0;

  // The list runs from formats both readers should accept to malformed files; the three-byte junk
  // chunk has odd length, so the reader must skip RIFF's pad byte to find fmt.
  const std::pair<std::string, Bytes> files[] = {
      {"PCM 8 mono", wav_file({.bits = 8}, mono)},
      {"PCM 16 stereo", wav_file({.channels = 2}, stereo)},
      {"PCM 24 stereo", wav_file({.channels = 2, .bits = 24}, stereo)},
      {"PCM 32 mono", wav_file({.bits = 32}, mono)},
      {"float 32 stereo", wav_file({.format = 3, .channels = 2, .bits = 32}, stereo)},
      {"float 64 mono", wav_file({.format = 3, .bits = 64}, mono)},
      {"extensible PCM 24",
       wav_file({.channels = 2, .bits = 24, .extensible_body = 40, .sub_format = 1}, stereo)},
      {"extensible float 32", wav_file({.bits = 32, .extensible_body = 40, .sub_format = 3}, mono)},
      {"with comment", wav_file({}, mono, "0,499,440.00")},
      {"odd junk chunk first", Riff()
                                   .chunk("junk", Bytes{1, 2, 3})
                                   .fmt({})
                                   .data(vesparo::fixture::encode(mono, 1, 16))
                                   .bytes()},
      {"data before fmt", Riff().data(vesparo::fixture::encode(mono, 1, 16)).fmt({}).bytes()},
      {"block align 0",
       Riff().fmt(zero_align).data(vesparo::fixture::encode(stereo, 1, 16)).bytes()},
      {"truncated data", cut},
      {"no fmt", Riff().data(Bytes(8)).bytes()},
      {"no data", Riff().fmt({}).bytes()},
      {"12-bit PCM", Riff().fmt({.bits = 12, .block_align = 2}).data(Bytes(8)).bytes()},
      {"float 16", Riff().fmt({.format = 3, .bits = 16}).data(Bytes(8)).bytes()},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
  };

  int disagreements = 0;
  // Output is a Markdown table.
  std::cout << "file | ours | libsndfile | verdict\n---|---|---|---\n";
  for (const auto& [name, bytes] : files) {
    const Reading ours = with_ours(bytes);
    const Reading peer = with_libsndfile(bytes);
    const auto describe = [](const Reading& r) {
      if (!r.ok) return "refused: " + r.error;
      return std::to_string(r.channels) + " ch, " + std::to_string(r.rate) + " Hz, " +
             std::to_string(r.frames) + " frames";
    };
    std::string verdict;
    // One reader accepting a file the other refuses is a disagreement; both refusing counts as
    // agreement whatever their messages.
    if (ours.ok != peer.ok) {
      verdict = "differ";
    } else if (!ours.ok) {
      verdict = "both refuse";
    } else {
      float worst = 0.0f;
      const std::size_t n = std::min(ours.mono.size(), peer.mono.size());
      for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(ours.mono[i] - peer.mono[i]));
      // Agreement needs identical header fields, equal sample counts and exactly zero sample
      // difference.
      const bool same = ours.channels == peer.channels && ours.rate == peer.rate &&
                        ours.frames == peer.frames && ours.mono.size() == peer.mono.size() &&
                        worst == 0.0f;
      verdict = same ? "same header and samples"
                     : "differ (largest sample difference " + std::to_string(worst) + ")";
    }
    // Both "differ" verdicts, the accept/refuse split and the content mismatch, are counted.
    if (verdict.starts_with("differ")) ++disagreements;
    std::cout << name << " | " << describe(ours) << " | " << describe(peer) << " | " << verdict
              << "\n";
  }
  std::cout << "\n" << disagreements << " of " << std::size(files) << " files read differently\n";
  // Always exits 0; the result is the printed report, not the status.
  return 0;
}
