// Writes a handful of well-formed and odd WAV files as the fuzz target's first corpus.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/wav_fixture.hpp"

int main(int argc, char** argv) {
  using namespace vesparo::fixture;
  if (argc != 2) {
    std::cerr << "usage: write_fuzz_seeds <folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // The tone is shared by every seed built with wav_file, so those seeds differ only in the format
  // options passed beside it.
  const auto tone = sine(440.0, 8000.0, 40, 0.5f, 2);
  // Built from the default format fields, then cut to its first two bytes, so the fmt chunk of the
  // fmt_stub seed is far shorter than the fields a reader expects.
  Bytes stub_fmt = fmt_body({});
  stub_fmt.resize(2);
  Bytes odd_floats;
  for (const std::uint32_t bits : {0x7FC00000u, 0x3F000000u, 0x7F800000u, 0xFF800000u}) {
    put_u32(odd_floats, bits);  // NaN, 0.5, +infinity, -infinity
  }
  // Each row pairs a file name with its bytes. Riff() lays chunks out in exactly the order
  // chained, so data_first puts data before fmt, and second_fmt_and_data gives each chunk twice
  // with different fields. wav_file builds a whole file from the options and the tone.
  const std::pair<const char*, Bytes> seeds[] = {
      {"fmt_stub", Riff().chunk("fmt ", stub_fmt).data(Bytes(16, 0x40)).bytes()},
      {"float_not_numbers", Riff().fmt({.format = 3, .bits = 32}).data(odd_floats).bytes()},
      {"pcm16_stereo", wav_file({.channels = 2, .rate = 8000}, tone, "0,39,440.00")},
      {"pcm8", wav_file({.rate = 8000, .bits = 8}, tone)},
      {"pcm24", wav_file({.channels = 2, .bits = 24}, tone)},
      {"pcm32", wav_file({.bits = 32}, tone)},
      {"float64", wav_file({.format = 3, .bits = 64}, tone)},
      {"extensible", wav_file({.bits = 32, .extensible_body = 40, .sub_format = 3}, tone)},
      {"data_first",
       Riff().data(Bytes(9, 7)).chunk("junk", Bytes{1}).fmt({.block_align = 0}).bytes()},
      {"second_fmt_and_data", Riff()
                                  .fmt({})
                                  .data(Bytes(8, 3))
                                  .fmt({.format = 3, .channels = 2, .bits = 32})
                                  .data(Bytes(2, 1))
                                  .bytes()},
      {"block_align_lying", Riff().fmt({.channels = 2, .block_align = 2}).data(Bytes(16)).bytes()},
      {"extensible_other", wav_file({.extensible_body = 40, .sub_format = 2}, tone)},
      {"data_cut", Riff().fmt({}).data(Bytes(11, 5), 1000).bytes()},
      {"lists", Riff()
                    .fmt({})
                    .data(Bytes(4))
                    .list("INFO", {{"INAM", Bytes{'x'}}, {"ICMT", Bytes{'1', ','}}})
                    .bytes()},
  };
  // Each seed becomes "<name>.wav" in the folder, written in binary mode so no byte is translated.
  // An existing file of that name is truncated, and the stream closes at the end of the statement.
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(folder / (std::string(name) + ".wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
