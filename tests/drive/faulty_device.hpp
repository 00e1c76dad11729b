#pragma once
// A drive device for tests: the real one, with what it writes or reads back changed.

#include "lib/drive/verified_write.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <system_error>

namespace vesparo::testing {

// A device that hands back what the real one does, changed by the test.
class FaultyDevice : public DriveFileAccess {
 public:
  // Changes what one read delivered; `offset` is where in the file it started.
  std::function<void(std::uint64_t offset, std::span<std::uint8_t> got, std::size_t& count)>
      on_read;
  std::function<std::error_code()> on_write;
  // Answers for a removal in place of the device; none lets it through.
  std::function<std::error_code(const std::filesystem::path&)> on_remove;
  // Called before every step that changes the drive: creating, writing a piece, renaming
  // and removing.
  std::function<void()> before_step;

  std::error_code create(const std::filesystem::path& path,
                         std::unique_ptr<DriveFileWriter>& writer) const override {
    step();
    std::unique_ptr<DriveFileWriter> real;
    if (auto error = device_file_access().create(path, real)) return error;
    writer = std::make_unique<Writer>(std::move(real), [this]() -> std::error_code {
      step();
      return on_write ? on_write() : std::error_code();
    });
    return {};
  }
  std::error_code open_for_read_back(const std::filesystem::path& path,
                                     std::unique_ptr<DriveFileReader>& reader) const override {
    std::unique_ptr<DriveFileReader> real;
    if (auto error = device_file_access().open_for_read_back(path, real)) return error;
    reader = std::make_unique<Reader>(std::move(real), on_read);
    return {};
  }
  std::error_code rename(const std::filesystem::path& from,
                         const std::filesystem::path& to) const override {
    step();
    return device_file_access().rename(from, to);
  }
  std::error_code remove(const std::filesystem::path& path) const override {
    step();
    if (on_remove) {
      if (auto error = on_remove(path)) return error;
    }
    return device_file_access().remove(path);
  }

 private:
  void step() const {
    if (before_step) before_step();
  }
  struct Writer : DriveFileWriter {
    Writer(std::unique_ptr<DriveFileWriter> real, std::function<std::error_code()> fault)
        : real(std::move(real)), fault(std::move(fault)) {}
    std::error_code write(std::span<const std::uint8_t> data, std::size_t& written) override {
      if (auto error = fault()) return error;
      return real->write(data, written);
    }
    std::error_code flush() override { return real->flush(); }
    std::error_code close() override { return real->close(); }
    std::unique_ptr<DriveFileWriter> real;
    std::function<std::error_code()> fault;
  };
  struct Reader : DriveFileReader {
    Reader(std::unique_ptr<DriveFileReader> real,
           std::function<void(std::uint64_t, std::span<std::uint8_t>, std::size_t&)> change)
        : real(std::move(real)), change(std::move(change)) {}
    std::error_code read(std::span<std::uint8_t> into, std::size_t& got) override {
      auto error = real->read(into, got);
      if (!error && change) change(offset, into, got);
      offset += got;
      return error;
    }
    std::unique_ptr<DriveFileReader> real;
    std::function<void(std::uint64_t, std::span<std::uint8_t>, std::size_t&)> change;
    std::uint64_t offset = 0;
  };
};

// Flips one bit early in the read-back, so the verify fails near offset 0.
inline FaultyDevice corrupting_device() {
  FaultyDevice device;
  device.on_read = [](std::uint64_t offset, std::span<std::uint8_t> got, std::size_t& count) {
    if (offset == 0 && count > 0) got[0] ^= 0x40;
  };
  return device;
}

}  // namespace vesparo::testing
