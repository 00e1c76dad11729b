// Build-time tool: packs every file of the page's build folder into a C++ source
// that defines vesparo::shell::generated_page_files(), each file Brotli-compressed.
//   vesparo-embed-page <dist folder> <output .cpp>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::string& data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vesparo-embed-page <dist folder> <output .cpp>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  std::vector<fs::path> files;
  if (fs::is_directory(dist)) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  std::ostringstream code;
  code << "// Generated from the page build; do not edit.\n"
          "#include \"shell/embedded_files.hpp\"\n\n"
          "namespace {\n";
  std::ostringstream table;
  std::size_t index = 0;
  for (const auto& file : files) {
    const auto data = read_file(file);
    const auto stored = compress(data);
    code << "const std::uint8_t file_" << index << "[] = {";
    for (std::size_t i = 0; i < stored.size(); ++i) {
      code << (i % 24 == 0 ? "\n" : "") << static_cast<unsigned>(stored[i]) << ',';
    }
    code << "};\n";
    // Appended rather than put before: GCC 12 takes that insertion for an overlapping copy.
    std::string url_path = "/";
    url_path += fs::relative(file, dist).generic_string();
    table << "      {" << cpp_string(url_path) << ", {file_" << index << ", " << stored.size()
          << "}, " << data.size() << "},\n";
    ++index;
  }
  code << "}  // namespace\n\n"
          "namespace vesparo::shell {\n\n"
          "EmbeddedFiles generated_page_files() {\n"
          "  return EmbeddedFiles(std::vector<EmbeddedFile>{\n"
       << table.str()
       << "  });\n"
          "}\n\n"
          "}  // namespace vesparo::shell\n";

  const fs::path output = argv[2];
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << code.str();
    if (!out) {
      std::cerr << "vesparo-embed-page: cannot write " << temporary << "\n";
      return 1;
    }
  }
  fs::rename(temporary, output);
  return 0;
}
