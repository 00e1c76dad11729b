/*
 * Tests the embedded file table and its helpers. Files are stored as Brotli data with their
 * original size, found by path and decompressed back to the exact text. They are refused as
 * damaged when the data or the size is wrong, and given a MIME type from their extension.
 */
#include "shell/embedded_files.hpp"

#include <brotli/encode.h>

#include <gtest/gtest.h>

#include <vector>

namespace vesparo::shell {
namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
  // BrotliEncoderCompress needs room for the worst case and rewrites size with the bytes it used,
  // which the resize then keeps.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

TEST(EmbeddedFiles, ServesFilesDecompressedByPath) {
  const std::string page =
      "<!doctype html><title>VESPARO Librarian</title>" + std::string(5000, 'x');
  const auto stored = compress(page);
  EmbeddedFiles files({{"/index.html", stored, page.size()}});

  ASSERT_NE(files.find("/index.html"), nullptr);
  EXPECT_EQ(files.find("/missing.js"), nullptr);
  auto content = decompress(*files.find("/index.html"));
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(*content, page);
}

TEST(EmbeddedFiles, ADamagedFileIsAnErrorNotGarbage) {
  const std::string page = "some text that compresses";
  auto stored = compress(page);
  // Cutting the stream in half must give the damaged error rather than partial text.
  stored.resize(stored.size() / 2);
  auto truncated = decompress(EmbeddedFile{"/a.js", stored, page.size()});
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error(), "embedded file /a.js is damaged");

  const auto whole = compress(page);
  // Intact data with a stated size one larger is also refused, so the stored size is checked
  // against the output.
  EXPECT_FALSE(decompress(EmbeddedFile{"/a.js", whole, page.size() + 1}));
}

TEST(EmbeddedFiles, MimeTypesFollowTheExtension) {
  EXPECT_EQ(mime_type_for("/index.html"), "text/html");
  EXPECT_EQ(mime_type_for("/assets/index-C5Mrl8mo.js"), "text/javascript");
  EXPECT_EQ(mime_type_for("/assets/index-BYmP5Mft.css"), "text/css");
  EXPECT_EQ(mime_type_for("/vesparo-logo.svg"), "image/svg+xml");
  EXPECT_EQ(mime_type_for("/unknown.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace vesparo::shell
