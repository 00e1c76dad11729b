/*
 * Exercises the WAV reader and writer. parse_wav turns a RIFF buffer or byte source into a
 * WavHeader or an error text, and decode_to_mono and read_mono then turn its data span into floats
 * averaged over channels. write_wav builds a 16-bit mono file with an optional comment that
 * parse_wav reads back. Files are assembled with the Riff fixture, so each case changes one
 * feature. Throughout, an accepted header must keep data_offset + data_len inside the buffer, even
 * when chunk sizes overrun it; the pitch comment parser and the text helpers behind it close the
 * file.
 */
#include "formats/wav_file.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/number_text.hpp"
#include "base/utf8_text.hpp"
#include "support/disk_like_source.hpp"
#include "support/wav_fixture.hpp"

namespace vesparo {
namespace {

using fixture::Bytes;
using fixture::Format;
using fixture::Riff;

// A plain literal converts to string_view only up to its first NUL, so the cases that need the
// zero size bytes pass an explicit length.
Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct RefusedCase {
  const char* name;
  Bytes file;
  const char* error;
};

TEST(ParseWav, RefusesBrokenFiles) {
  // Each Format changes one field from the fixture defaults, which the cases below show to be
  // 16-bit mono PCM. nibbles leaves block_align at 0 for the reader to work out, and channels ×
  // bits / 8 is 1 × 4 / 8 = 0 in whole numbers, so the file is refused.
  Format no_bits;
  no_bits.bits = 0;
  Format no_channels;
  no_channels.channels = 0;
  Format nibbles;
  nibbles.bits = 4;
  nibbles.block_align = 0;
  // A fmt chunk whose size says 16 but of which only 10 bytes follow before the buffer ends; the
  // refusal carries no byte counts.
  Bytes short_fmt = Riff().bytes();
  fixture::put_text(short_fmt, "fmt ");
  fixture::put_u32(short_fmt, 16);
  short_fmt.insert(short_fmt.end(), 10, 0);

  // The cases also fix the order of the checks: a file with neither fmt nor data reports the
  // missing fmt, and data alone is refused for its fmt as well.
  const RefusedCase cases[] = {
      {"eleven bytes", bytes_of("RIFF\0\0\0\0WAV"), "not a RIFF/WAVE file"},
      {"big-endian RIFX", bytes_of(std::string_view("RIFX\0\0\0\0WAVE", 12)),
       "not a RIFF/WAVE file"},
      {"not WAVE", bytes_of(std::string_view("RIFF\0\0\0\0AVI ", 12)), "not a RIFF/WAVE file"},
      {"header only", Riff().bytes(), "no fmt chunk"},
      {"fmt without data", Riff().fmt({}).bytes(), "no data chunk"},
      {"data without fmt", Riff().data(Bytes(4)).bytes(), "no fmt chunk"},
      {"fmt fields past the end", short_fmt, "fmt chunk too short"},
      {"zero bits", Riff().fmt(no_bits).data(Bytes(4)).bytes(), "bad fmt (ch/bits = 0)"},
      {"zero channels", Riff().fmt(no_channels).data(Bytes(4)).bytes(), "bad fmt (ch/bits = 0)"},
      {"no block alignment to be had", Riff().fmt(nibbles).data(Bytes(4)).bytes(),
       "bad fmt (block align = 0)"},
  };
  for (const auto& c : cases) {
    const auto header = parse_wav(c.file);
    ASSERT_FALSE(header.ok()) << c.name;
    EXPECT_EQ(header.error(), c.error) << c.name;
  }
}

// frames is data_len divided by the block alignment, so 12 bytes of 16-bit stereo give 3.
struct AcceptedCase {
  const char* name;
  Bytes file;
  std::uint16_t format;
  std::uint16_t channels;
  std::uint16_t bits;
  std::uint64_t data_len;
  std::uint64_t frames;
  std::optional<std::string> icmt;
};

TEST(ParseWav, ReadsHeaderVariants) {
  Format stereo{.channels = 2, .rate = 44100};
  Format stereo_unaligned = stereo;
  stereo_unaligned.block_align = 0;
  // An extensible body of 40 bytes carries a sub-format that the reader reports as the format, 3
  // or 1; a body of 18 is too short for one, so the header keeps 0xFFFE, which decode_to_mono
  // later refuses.
  Format float_ext{.rate = 96000, .bits = 32, .extensible_body = 40, .sub_format = 3};
  Format pcm_ext{.bits = 24, .extensible_body = 40, .sub_format = 1};
  Format short_ext{.bits = 16, .extensible_body = 18};
  const Bytes odd = {1, 2, 3};

  // In the huge-size case the data chunk claims 0xFFFFFFFF bytes, so it is cut at the end of the
  // buffer and takes in the comment list behind it: 8 data bytes plus 28 list bytes give data_len
  // 36 and 18 frames, and no comment is found. A 3-byte chunk is followed by its pad byte, only
  // INFO lists are searched, and ICMT stops at its first NUL, with its bytes read as Latin-1 into
  // UTF-8.
  const AcceptedCase cases[] = {
      {"plain 16-bit mono", Riff().fmt({}).data(Bytes(10)).bytes(), 1, 1, 16, 10, 5, {}},
      {"data before fmt", Riff().data(Bytes(8)).fmt(stereo).bytes(), 1, 2, 16, 8, 2, {}},
      {"odd chunk padded",
       Riff().chunk("junk", odd).fmt({}).data(Bytes(6)).bytes(),
       1,
       1,
       16,
       6,
       3,
       {}},
      {"data cut to the file", Riff().fmt({}).data(Bytes(6), 1000).bytes(), 1, 1, 16, 6, 3, {}},
      {"huge data size ends the walk",
       Riff().fmt({}).data(Bytes(8), 0xFFFFFFFF).comment("0,1,440").bytes(),
       1,
       1,
       16,
       36,
       18,
       {}},
      {"zero alignment computed",
       Riff().fmt(stereo_unaligned).data(Bytes(12)).bytes(),
       1,
       2,
       16,
       12,
       3,
       {}},
      {"extensible float", Riff().fmt(float_ext).data(Bytes(8)).bytes(), 3, 1, 32, 8, 2, {}},
      {"extensible PCM", Riff().fmt(pcm_ext).data(Bytes(9)).bytes(), 1, 1, 24, 9, 3, {}},
      {"extensible with short body",
       Riff().fmt(short_ext).data(Bytes(4)).bytes(),
       0xFFFE,
       1,
       16,
       4,
       2,
       {}},
      {"comment after data", Riff().fmt({}).data(Bytes(4)).comment("0,1,440.00").bytes(), 1, 1, 16,
       4, 2, "0,1,440.00"},
      {"later comment wins across lists",
       Riff().comment("first").fmt({}).data(Bytes(2)).comment("second").bytes(), 1, 1, 16, 2, 1,
       "second"},
      {"comment cut at NUL",
       Riff().fmt({}).data(Bytes(2)).list("INFO", {{"ICMT", Bytes{'a', 'b', 0, 'c'}}}).bytes(), 1,
       1, 16, 2, 1, "ab"},
      {"Latin-1 comment",
       Riff().fmt({}).data(Bytes(2)).list("INFO", {{"ICMT", Bytes{'c', 0xE9, 0xFF}}}).bytes(), 1, 1,
       16, 2, 1, "c\u00e9\u00ff"},
      {"other list types ignored",
       Riff().fmt({}).data(Bytes(2)).list("adtl", {{"ICMT", bytes_of("no")}}).bytes(),
       1,
       1,
       16,
       2,
       1,
       {}},
      {"INFO entries before ICMT",
       Riff()
           .fmt({})
           .data(Bytes(2))
           .list("INFO", {{"INAM", bytes_of("odd")}, {"ICMT", bytes_of("yes")}})
           .bytes(),
       1, 1, 16, 2, 1, "yes"},
  };
  for (const auto& c : cases) {
    const auto header = parse_wav(c.file);
    ASSERT_TRUE(header.ok()) << c.name << ": " << header.error();
    EXPECT_EQ(header->format, c.format) << c.name;
    EXPECT_EQ(header->channels, c.channels) << c.name;
    EXPECT_EQ(header->bits, c.bits) << c.name;
    EXPECT_EQ(header->data_len, c.data_len) << c.name;
    EXPECT_EQ(header->frames, c.frames) << c.name;
    EXPECT_EQ(header->icmt, c.icmt) << c.name;
    // Whatever sizes the chunks claim, the returned data span must lie inside the buffer, so
    // decoding from it stays within the bytes given.
    EXPECT_LE(header->data_offset + header->data_len, c.file.size()) << c.name;
  }
}

TEST(ParseWav, ComesThroughTruncationAnywhereWithinTheBuffer) {
  const Bytes whole = Riff()
                          .chunk("junk", Bytes{9})
                          .fmt({.channels = 2})
                          .data(Bytes(40))
                          .comment("0,19,440.00")
                          .bytes();
  // Every prefix, the empty one included, is parsed; a prefix may be refused, but an accepted one
  // must keep its data inside the prefix.
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    const auto header = parse_wav(std::span(whole).first(length));
    if (header.ok()) {
      EXPECT_LE(header->data_offset + header->data_len, length);
    }
  }
  // At 60 bytes: 12 for the RIFF header, 10 for the junk chunk with its pad byte, 24 for fmt and 8
  // for the data chunk header leave 6 of the 40 data bytes.
  EXPECT_EQ(parse_wav(std::span(whole).first(60))->data_len, 6u);
}

TEST(ParseWav, CommentSizeBeyondItsListIsCut) {
  Bytes list_body = bytes_of("INFO");
  fixture::put_text(list_body, "ICMT");
  // The ICMT entry claims 500 bytes though its list ends after 7 of them; the value is cut at the
  // list's end rather than refused.
  fixture::put_u32(list_body, 500);
  fixture::put_text(list_body, "0,9,440");
  const Bytes file = Riff().fmt({}).data(Bytes(20)).chunk("LIST", list_body).bytes();
  EXPECT_EQ(parse_wav(file)->icmt, "0,9,440");
}

struct DecodeCase {
  const char* name;
  Format format;
  Bytes data;
  std::vector<float> expected;
};

// Raw little-endian sample bytes: two floats, one above full scale, and a double written low word
// first. Floats come through unclipped, and the double is rounded to float.
TEST(DecodeToMono, ScalesEveryAcceptedFormat) {
  Bytes f32;
  for (const float v : {3.0f, -0.25f}) fixture::put_u32(f32, std::bit_cast<std::uint32_t>(v));
  Bytes f64;
  const double third = 1.0 / 3.0;
  const auto bits64 = std::bit_cast<std::uint64_t>(third);
  fixture::put_u32(f64, static_cast<std::uint32_t>(bits64));
  fixture::put_u32(f64, static_cast<std::uint32_t>(bits64 >> 32));

  // Worked values: 8-bit is unsigned around 128, so 0 gives −1 and 255 gives 127/128 = 0.9921875;
  // 16-bit stereo averages 32767/32768 and −1 to −1/65536; 24-bit 0x800000 is −8388608 and gives
  // −1; 32-bit 0xC0000000 is −2^30 over 2^31 = −0.5; three bytes of 16-bit mono hold one frame,
  // 0x4000/32768 = 0.5, and the odd byte is dropped.
  const DecodeCase cases[] = {
      {"8-bit", {.bits = 8}, Bytes{128, 0, 255}, {0.0f, -1.0f, 0.9921875f}},
      {"16-bit stereo mean",
       {.channels = 2},
       Bytes{0xFF, 0x7F, 0x00, 0x80},
       {-0.0000152587890625f}},
      {"24-bit sign from the top byte",
       {.bits = 24},
       Bytes{0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F},
       {-1.0f, 8388607.0f / 8388608.0f}},
      {"32-bit integer", {.bits = 32}, Bytes{0, 0, 0, 0xC0, 0, 0, 0, 0x40}, {-0.5f, 0.5f}},
      {"float beyond full scale", {.format = 3, .bits = 32}, f32, {3.0f, -0.25f}},
      {"double rounded to float", {.format = 3, .bits = 64}, f64, {static_cast<float>(third)}},
      {"extensible float",
       {.bits = 32, .extensible_body = 40, .sub_format = 3},
       f32,
       {3.0f, -0.25f}},
      {"three channels",
       {.channels = 3, .bits = 8},
       Bytes{255, 255, 0},
       {(0.9921875f + 0.9921875f - 1.0f) / 3.0f}},
      {"partial frame dropped", {.bits = 16}, Bytes{0, 0x40, 0x01}, {0.5f}},
  };
  for (const auto& c : cases) {
    const Bytes file = Riff().fmt(c.format).data(c.data).bytes();
    const auto header = parse_wav(file);
    ASSERT_TRUE(header.ok()) << c.name;
    const auto decoded = decode_to_mono(file, *header);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.error();
    ASSERT_EQ(decoded->size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // Exact equality: each scaling must yield these very floats, not merely near ones.
      EXPECT_EQ((*decoded)[i], c.expected[i]) << c.name << " value " << i;
    }
  }
}

TEST(DecodeToMono, RefusesOtherFormatsWithTheirNumbers) {
  // Each of these headers passes parse_wav, so the refusal comes from decode_to_mono, which names
  // the format code and bit depth; 65534 is the extensible tag kept when the body is too short for
  // a sub-format.
  const std::pair<Format, const char*> cases[] = {
      {{.bits = 12, .block_align = 2}, "unsupported format (format=1, 12-bit)"},
      {{.format = 3, .bits = 16}, "unsupported format (format=3, 16-bit)"},
      {{.format = 2, .bits = 4, .block_align = 1}, "unsupported format (format=2, 4-bit)"},
      {{.bits = 24, .extensible_body = 18}, "unsupported format (format=65534, 24-bit)"},
  };
  for (const auto& [format, text] : cases) {
    const Bytes file = Riff().fmt(format).data(Bytes(12)).bytes();
    const auto header = parse_wav(file);
    ASSERT_TRUE(header.ok()) << text;
    const auto decoded = decode_to_mono(file, *header);
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_EQ(decoded.error(), text);
  }
}

TEST(DecodeToMono, StopsAtTheRequestedHeadAndAtItsOwnBuffer) {
  const Bytes file =
      Riff().fmt({}).data(fixture::pcm16(std::vector<std::int16_t>{1, 2, 3, 4})).bytes();
  const WavHeader header = *parse_wav(file);
  // A head of 3 frames stops decoding before the fourth.
  EXPECT_EQ(decode_to_mono(file, header, 3)->size(), 3u);

  // A header that belongs to a longer file reads no further than this buffer.
  WavHeader foreign = header;
  // A header claiming more data than the buffer holds is clamped to the 4 frames present, and one
  // whose data begins past the buffer yields an empty result rather than an error.
  foreign.data_len = 1000;
  EXPECT_EQ(decode_to_mono(file, foreign)->size(), 4u);
  foreign.data_offset = 5000;
  EXPECT_TRUE(decode_to_mono(file, foreign)->empty());
}

// The walk jumps zero-filled stretches where the source can tell them; a source that
// cannot must come to the same header, whatever the stretch's length.
TEST(ParseWav, ReadsTheSameWhereverTheBytesLie) {
  std::vector<std::pair<std::string, Bytes>> files;
  // Zero runs of several lengths, odd and even, around 4096, before and after a comment list. Each
  // file is parsed from memory and from a DiskLikeSource, and both answers must agree field by
  // field or fail with the same text.
  for (const std::size_t zeros : {8u, 4096u, 4099u, 4100u}) {
    files.emplace_back("zeros before a comment: " + std::to_string(zeros),
                       Riff()
                           .fmt({.channels = 2})
                           .data(Bytes(40, 7))
                           .raw(Bytes(zeros))
                           .comment("0,9,440.00")
                           .raw(Bytes(zeros))
                           .bytes());
  }
  // An INFO list with 2048 zero bytes between its type and the ICMT entry; the comment behind them
  // must still be found.
  Bytes info_with_zeros = bytes_of("INFO");
  info_with_zeros.resize(info_with_zeros.size() + 2048);
  fixture::put_text(info_with_zeros, "ICMT");
  fixture::put_u32(info_with_zeros, 3);
  fixture::put_text(info_with_zeros, "abc");
  files.emplace_back("zeros inside a list",
                     Riff().fmt({}).data(Bytes(8)).chunk("LIST", info_with_zeros).bytes());
  // Only zeros follow the RIFF header, so there is no fmt chunk, and both paths must refuse the
  // file alike.
  files.emplace_back("broken", Riff().raw(Bytes(100)).bytes());

  for (const auto& [name, file] : files) {
    const auto in_memory = parse_wav(file);
    fixture::DiskLikeSource disk(file);
    const auto on_disk = parse_wav(disk);
    ASSERT_EQ(in_memory.ok(), on_disk.ok()) << name;
    if (!in_memory) {
      EXPECT_EQ(in_memory.error(), on_disk.error()) << name;
      continue;
    }
    EXPECT_EQ(in_memory->icmt, on_disk->icmt) << name;
    EXPECT_EQ(in_memory->data_offset, on_disk->data_offset) << name;
    EXPECT_EQ(in_memory->data_len, on_disk->data_len) << name;
    EXPECT_EQ(in_memory->frames, on_disk->frames) << name;
    EXPECT_EQ(in_memory->channels, on_disk->channels) << name;
  }
  // files[1] is the 4096-zero file and files[4] the zero-filled list; beyond agreeing, these two
  // must actually find their comments.
  EXPECT_EQ(parse_wav(files[1].second)->icmt, "0,9,440.00");
  EXPECT_EQ(parse_wav(files[4].second)->icmt, "abc");
}

TEST(ReadMono, DecodesAFileOnDiskPieceByPieceAsInMemory) {
  // 24-bit stereo of 1.8 MB: more than one piece.
  const Bytes file =
      fixture::wav_file({.channels = 2, .bits = 24}, fixture::sine(440.0, 48000, 300000, 0.7f, 2));
  const WavHeader header = *parse_wav(file);
  fixture::DiskLikeSource disk(file);
  // Heads of all 300000 frames, of 174763 and of a single frame must each come out of read_mono
  // equal to the in-memory decode.
  for (const std::uint64_t head :
       {std::uint64_t{300000}, std::uint64_t{174763}, std::uint64_t{1}}) {
    const auto expected = decode_to_mono(file, header, head);
    const auto found = read_mono(disk, header, head);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, *expected) << head;
  }
}

TEST(WriteWav, LaysOutTheHeaderAndTheComment) {
  const Bytes empty = write_wav(48000, {});
  ASSERT_EQ(empty.size(), 44u);
  // The 44-byte header with no samples: RIFF size 36, fmt size 16, format 1, one channel, 48000 Hz
  // as 0xBB80, byte rate 96000 as 0x017700, block alignment 2, 16 bits and a data size of 0, all
  // little-endian.
  const Bytes expected_header = {'R', 'I', 'F',  'F',  36,  0,   0,    0,    'W', 'A', 'V',
                                 'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                 1,   0,   0x80, 0xBB, 0,   0,   0x00, 0x77, 1,   0,   2,
                                 0,   16,  0,    'd',  'a', 't', 'a',  0,    0,   0,   0};
  EXPECT_EQ(empty, expected_header);

  const std::int16_t one[] = {-2};
  // One sample and a comment give 69 bytes: 44 of header, 2 of data (−2 as FE FF) and a LIST chunk
  // of 8 header bytes and a 15-byte body of INFO, ICMT, its size 3 and abc; the RIFF size is 69 −
  // 8 = 61.
  const Bytes with_comment = write_wav(22050, one, "abc");
  ASSERT_EQ(with_comment.size(), 69u);
  const auto u32_at = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, with_comment.data() + at, 4);
    return v;
  };
  EXPECT_EQ(u32_at(4), 61u);
  EXPECT_EQ(u32_at(40), 2u);
  EXPECT_EQ(with_comment[44], 0xFE);
  EXPECT_EQ(with_comment[45], 0xFF);
  EXPECT_EQ(std::string(with_comment.begin() + 46, with_comment.begin() + 50), "LIST");
  EXPECT_EQ(u32_at(50), 15u);
  EXPECT_EQ(std::string(with_comment.begin() + 54, with_comment.begin() + 62), "INFOICMT");
  EXPECT_EQ(u32_at(62), 3u);
  EXPECT_EQ(std::string(with_comment.begin() + 66, with_comment.end()), "abc");

  // Reading the written file back recovers the comment, the rate and the sample, scaled by
  // 1/32768.
  const auto header = parse_wav(with_comment);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->icmt, "abc");
  EXPECT_EQ(header->frames, 1u);
  EXPECT_EQ(header->sample_rate, 22050u);
  EXPECT_EQ((*decode_to_mono(with_comment, *header))[0], -2.0f / 32768.0f);
}

TEST(ParsePitchComment, JudgesCommentsForAHundredFrames) {
  // parse_pitch_comment reads start, end and f0 for a file of the given frame count. From the
  // cases: end must be below the frame count (99 of 100), start and end must differ though start
  // may exceed end, and f0 must lie in 20 to 12000 Hz with no minus sign or exponent. Exactly
  // three fields are taken; leading blanks and text after a number's digits are passed over, while
  // a lone dot or an overflowing value refuses the comment.
  const std::pair<const char*, bool> cases[] = {
      {"0,99,440", true},      {"0,0,440", false},
      {"0,100,440", false},    {"98,99,440", true},
      {"99,99,440", false},    {"-1,99,440", false},
      {"5,3,440", true},       {"0,99,20", true},
      {"0,99,12000", true},    {"0,99,19.99", false},
      {"0,99,12000.5", false}, {"0,99,440,", false},
      {"0,99", false},         {" 0, 99, 440.00 Hz", true},
      {"0,99,4.4e2", false},   {"0,99,+440.", true},
      {"0,99,.", false},       {"0,99,-440", false},
      {"+0,+99,440", true},    {"0x,99x,440", true},
      {"0,99,1e9", false},     {"0,99,99999999999999999999999", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(parse_pitch_comment(text, 100).has_value(), valid) << text;
  }
  const auto comment = parse_pitch_comment("\t0,99,261.63", 100);
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->start, 0);
  EXPECT_EQ(comment->end, 99);
  EXPECT_EQ(comment->f0, 261.63f);
  // With one frame the only range, 0,0, is refused, and with no frames an end of −1 is refused as
  // well.
  EXPECT_EQ(parse_pitch_comment("0,0,440", 1), std::nullopt);
  EXPECT_EQ(parse_pitch_comment("0,-1,440", 0), std::nullopt);
}

TEST(TextFields, ReadIntegersAndDigits) {
  // parse_int_saturating skips leading whitespace, including U+00A0 and U+3000 given as UTF-8,
  // takes an optional sign and the digits after it, and stops at the first other character, so "4
  // 2" gives 4. Empty text, a bare sign, or a lone byte 0x85 or 0xA0 that is not whole UTF-8 gives
  // 0. Values beyond the range clamp to ±INT64_MAX, the negative side to −max rather than the
  // minimum.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"", 0},
      {"-", 0},
      {"  42abc", 42},
      {"\u00a0\u3000-17", -17},
      {"\x85 5", 0},
      {"\xa0 5", 0},
      {"+8", 8},
      {"4 2", 4},
      {"999999999999999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-999999999999999999999999999999", -std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_int_saturating(text), value) << text;
  EXPECT_EQ(leading_digits("0123x9"), "0123");
  EXPECT_EQ(leading_digits("x9"), "");
  // latin1_to_string maps each byte to the code point of the same number and stops at the first
  // NUL, dropping the B.
  EXPECT_EQ(latin1_to_string(Bytes{'A', 0xA0, 0x80, 0, 'B'}), "A\u00a0\u0080");
}

}  // namespace
}  // namespace vesparo
