#pragma once
// The page's files, stored Brotli-compressed inside the program.

#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesparo::shell {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-….js"
  std::span<const std::uint8_t> stored;
  std::size_t size = 0;  // bytes once decompressed
};

class EmbeddedFiles {
 public:
  EmbeddedFiles() = default;
  explicit EmbeddedFiles(std::vector<EmbeddedFile> files) : files_(std::move(files)) {}

  const EmbeddedFile* find(std::string_view path) const;
  const std::vector<EmbeddedFile>& all() const { return files_; }

 private:
  std::vector<EmbeddedFile> files_;
};

Result<std::string> decompress(const EmbeddedFile& file);

// MIME type by the file name's extension; unknown ones are served as bytes.
std::string_view mime_type_for(std::string_view path);

// Defined by the code generated from the page build.
EmbeddedFiles generated_page_files();

}  // namespace vesparo::shell
