/*
 * Looks up the page's embedded files by exact path with a linear search, decompresses one into a
 * buffer of its recorded size, and picks a MIME type from the path's ending.
 */
#include "shell/embedded_files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vesparo::shell {

const EmbeddedFile* EmbeddedFiles::find(std::string_view path) const {
  auto found = std::find_if(files_.begin(), files_.end(),
                            [&](const EmbeddedFile& file) { return file.path == path; });
  return found == files_.end() ? nullptr : &*found;
}

Result<std::string> decompress(const EmbeddedFile& file) {
  // The buffer holds exactly the recorded size: output that would be longer makes the decoder
  // fail, and shorter output fails the size check, so only a file that decodes to exactly size
  // bytes is returned.
  std::string out(file.size, '\0');
  std::size_t out_size = out.size();
  auto status = BrotliDecoderDecompress(file.stored.size(), file.stored.data(), &out_size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != file.size) {
    return fail("embedded file {} is damaged", file.path);
  }
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".txt", "text/plain"},
  }};
  // The first matching extension in table order wins, and matching is case-sensitive, so
  // "/LOGO.PNG" is served as application/octet-stream.
  for (const auto& [extension, type] : types) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace vesparo::shell
