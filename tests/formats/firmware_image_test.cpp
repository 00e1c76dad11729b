// Firmware image headers against the pedal's memory map, and sidecar digests.

#include "formats/firmware_image.hpp"
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vesparo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A header of type byte `type_byte` and the next three bytes, then `payload` zero bytes.
Bytes image(std::uint8_t type_byte, std::uint32_t low24, std::size_t payload) {
  // Four magic bytes, then the type byte, then the low 24 bits most significant first, so low24
  // 0xABCDEF is written AB CD EF.
  Bytes bytes = {0x87,
                 0x77,
                 0xEF,
                 0xFC,
                 type_byte,
                 static_cast<std::uint8_t>(low24 >> 16),
                 static_cast<std::uint8_t>(low24 >> 8),
                 static_cast<std::uint8_t>(low24)};
  // The payload is zero-filled, making the file 8 + payload bytes long.
  bytes.resize(bytes.size() + payload);
  return bytes;
}

// A NOR data image aimed at `target`.
Bytes nor_image(std::uint32_t target, std::size_t payload) {
  // The type byte's high nibble D marks NOR data, and its low nibble holds bits 24 and up of the
  // target. For 0x01670000 that gives type byte 0xD1 followed by 67 00 00.
  return image(static_cast<std::uint8_t>(0xD0 | (target >> 24)), target & 0xFFFFFF, payload);
}

// Either outcome becomes one string, so each case is a single comparison.
std::string verdict(const Bytes& bytes) {
  Result<std::string> checked = check_update_image(bytes);
  return (checked ? "ok: " + *checked : "error: " + checked.error());
}

TEST(UpdateImageHeader, EachRuleWithItsText) {
  struct Case {
    Bytes bytes;
    std::string expected;
  };
  // A firmware image with one byte of its magic changed.
  const auto off_at = [](std::size_t at) {
    // Starting from a firmware image with good magic, the lowest bit of one magic byte is flipped,
    // so each expected message shows exactly that byte off by one.
    Bytes bytes = image(0xF0, 0, 1);
    bytes[at] ^= 0x01;
    return bytes;
  };
  // A 1024-byte payload is the smallest firmware accepted and 1966080 (1920 KB) the largest, and
  // any low nibble under F still means firmware. A NOR image must start on a 64 KB boundary and
  // hold whole 64 KB blocks, and it must end at or below 0x01680000: 0x01670000 + 65536 ends
  // exactly there and passes, while + 131072 runs past it.
  const std::vector<Case> cases = {
      {image(0xF0, 0, 0), "error: shorter than 8-byte header + payload"},
      {Bytes{}, "error: shorter than 8-byte header + payload"},
      {image(0xF0, 0, 1), "error: payload 1 bytes is shorter than any firmware (at least 1024)"},
      {image(0xF0, 0, 1023),
       "error: payload 1023 bytes is shorter than any firmware (at least 1024)"},
      {image(0xF0, 0, 1024), "ok: firmware update image (1 KB)"},
      {image(0xF7, 0xABCDEF, 1966080), "ok: firmware update image (1920 KB)"},
      {image(0xF0, 0, 1966081),
       "error: payload 1966081 bytes exceeds the app area limit (1966080)"},
      {nor_image(0x00010000, 65536), "ok: NOR data update image (→ 0x00010000, 64 KB)"},
      {nor_image(0x01670000, 65536), "ok: NOR data update image (→ 0x01670000, 64 KB)"},
      {nor_image(0x01670000, 131072),
       "error: NOR target 0x01670000 + 131072 overlaps the FAT area (0x01680000)"},
      {nor_image(0x0FFF0000, 65536),
       "error: NOR target 0x0FFF0000 + 65536 overlaps the FAT area (0x01680000)"},
      {nor_image(0x00008000, 100), "error: NOR target 0x00008000 is not on a 64KB boundary"},
      {nor_image(0x00010000, 1000), "error: NOR payload 1000 is not a multiple of 64KB"},
      {image(0xA7, 0, 16), "error: unknown type nibble 0xA (F=firmware / D=NOR data)"},
      {image(0x0F, 0, 16), "error: unknown type nibble 0x0 (F=firmware / D=NOR data)"},
      {off_at(0), "error: bad magic (86 77 EF FC ≠ 87 77 EF FC)"},
      {off_at(1), "error: bad magic (87 76 EF FC ≠ 87 77 EF FC)"},
      {off_at(2), "error: bad magic (87 77 EE FC ≠ 87 77 EF FC)"},
      {off_at(3), "error: bad magic (87 77 EF FD ≠ 87 77 EF FC)"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes), c.expected);

  // This file is shorter than any firmware and has the wrong magic, yet the error names the magic,
  // so the magic is checked before the payload size (off_at shows the same with a 1-byte payload).
  Bytes program = {0x4D, 0x5A, 0x90, 0x00, 0xF0, 0, 0, 0, 1};
  EXPECT_EQ(verdict(program), "error: bad magic (4D 5A 90 00 ≠ 87 77 EF FC)");
}

// The size cap is the largest image the pedal takes: judged from its header and length
// alone, every longer file breaks a rule, whatever its type.
TEST(UpdateImageHeader, NoImageIsLongerThanTheCap) {
  // The header and the total length are passed separately, so a file of the largest size can be
  // judged without its bytes. The cap reads back as a NOR image from address 0 of 23040 KB, which
  // is 23592960 = 0x01680000 bytes and ends exactly at the FAT area.
  const Bytes largest = nor_image(0, 0);
  EXPECT_EQ(*check_update_header(largest, FIRMWARE_IMAGE_MAX_BYTES),
            "NOR data update image (→ 0x00000000, 23040 KB)");
  // All 256 type bytes are tried at three lengths past the cap: one byte over, one NOR block over,
  // and 6 GiB. The last, 6442450944, does not fit in 32 bits.
  for (unsigned type = 0; type < 256; ++type) {
    const Bytes head = image(static_cast<std::uint8_t>(type), 0, 0);
    for (const std::uint64_t length :
         {FIRMWARE_IMAGE_MAX_BYTES + 1, FIRMWARE_IMAGE_MAX_BYTES + NOR_BLOCK_SIZE,
          std::uint64_t{6} << 30}) {
      EXPECT_FALSE(check_update_header(head, length).ok()) << type << " " << length;
    }
  }
  // The message reports the payload as the length less the 8-byte header: 6442450944 − 8 =
  // 6442450936.
  EXPECT_EQ(check_update_header(image(0xF0, 0, 0), std::uint64_t{6} << 30).error(),
            "payload 6442450936 bytes exceeds the app area limit (1966080)");
}

Result<void> check_text(const std::string& sidecar, const Bytes& content) {
  return check_sha256_text(Bytes(sidecar.begin(), sidecar.end()), content);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The first token must be exactly 64 hex digits in either case, and it must be followed by white
// space or the end of the text. Any leading white space and anything after the token are ignored.
TEST(Sha256Sidecar, TokenRulesAndTexts) {
  const Bytes content = image(0xF0, 0, 100);
  const std::string digest = sha256_hex(content);
  const std::string bad = "bad .sha256 sidecar (expected 64 hex chars first)";

  EXPECT_TRUE(check_text(digest, content));
  EXPECT_TRUE(check_text(upper(digest) + "  fw.bin\n", content));
  EXPECT_TRUE(check_text("\n\t " + digest + "\nmore lines\n", content));
  // Unicode white space counts as white space on both sides of the token.
  EXPECT_TRUE(check_text("\u00A0" + digest + "\u3000x", content));

  // All of these are refused with the same text: no text, white space only, a byte-order mark
  // before the digest, 63 digits, 65 digits, a digest run straight into "*fw.bin", and a first
  // character that is not hex.
  for (const std::string& text :
       {std::string(), std::string("   \n"), "\uFEFF" + digest, digest.substr(0, 63), digest + "0",
        digest + "*fw.bin", "g" + digest.substr(1)}) {
    Result<void> checked = check_text(text, content);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error(), bad) << text;
  }

  std::string other = digest;
  // Changing only the first digit keeps the token well-formed, so this fails as a mismatch; the
  // message shows the first 8 hex digits of each side.
  other[0] = other[0] == '0' ? '1' : '0';
  Result<void> mismatch = check_text(other, content);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error(), "sha256 mismatch (sidecar " + other.substr(0, 8) + "… ≠ file " +
                                  digest.substr(0, 8) + "…)");

  // C3 must be followed by a byte from 80 to BF in UTF-8, and 28 is not one. The sidecar is
  // refused as unreadable even though a good digest comes first.
  Result<void> not_text = check_text(digest + " \xC3\x28", content);
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().rfind("cannot read the .sha256 sidecar: ", 0), 0u) << not_text.error();
}

TEST(Sha256Sidecar, DigestAgreesWithSha256sum) {
  // The fixed seed makes the content the same on every run, and 300001 bytes leaves a last partial
  // 64-byte SHA-256 block.
  std::mt19937 random(7);
  Bytes content(300001);
  for (auto& byte : content) byte = static_cast<std::uint8_t>(random());
  // The process id in the name keeps test runs that happen at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("vesparo-digest-" + std::to_string(::getpid()) + ".bin");
  {
    // The stream closes at the end of this block, so every byte is written before sha256sum reads
    // the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
  }
  const testing::ChildRun sum = testing::run_child({"sha256sum", path.string()});
  // The file is removed before the status is asserted, so a failing run does not leave it behind.
  std::filesystem::remove(path);
  ASSERT_EQ(sum.status, 0);

  // sha256sum prints the 64 hex digits first and the file name after them.
  const std::string expected = sum.output.substr(0, 64);
  EXPECT_EQ(sha256_hex(content), expected);
  EXPECT_EQ(sha256_hex(Bytes{}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Each byte gives exactly two lowercase digits, leading zeros included.
  EXPECT_EQ(hex_lower(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
}

}  // namespace
}  // namespace vesparo
