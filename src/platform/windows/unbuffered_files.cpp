#include "platform/unbuffered_files.hpp"

#include "platform/windows/win32_files.hpp"
#include "platform/windows/win32_paths.hpp"

#include <windows.h>

#include <algorithm>

namespace vesparo::platform {

namespace {

// Reading, writing and deleting stay open to others, as the file manager expects.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t MAX_TRANSFER = 0x40000000;

HANDLE as_handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t from_handle(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

void close_quietly(std::intptr_t& handle) {
  if (as_handle(handle) != INVALID_HANDLE_VALUE) CloseHandle(as_handle(handle));
  handle = from_handle(INVALID_HANDLE_VALUE);
}

}  // namespace

WriteThroughFile::~WriteThroughFile() {
  close_quietly(handle_);
}

std::error_code WriteThroughFile::create(const std::filesystem::path& path) {
  close_quietly(handle_);
  std::wstring native;
  if (auto error = win32_path(path, native)) return error;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (auto error = create_or_truncate(native, FILE_FLAG_WRITE_THROUGH, handle)) return error;
  handle_ = from_handle(handle);
  return {};
}

std::error_code WriteThroughFile::write(std::span<const std::uint8_t> data, std::size_t& written) {
  DWORD count = 0;
  const auto asked = static_cast<DWORD>(std::min(data.size(), MAX_TRANSFER));
  if (!WriteFile(as_handle(handle_), data.data(), asked, &count, nullptr)) {
    written = 0;
    return last_file_error();
  }
  written = count;
  return {};
}

std::error_code WriteThroughFile::flush() {
  return FlushFileBuffers(as_handle(handle_)) ? std::error_code() : last_file_error();
}

std::error_code WriteThroughFile::close() {
  HANDLE handle = as_handle(handle_);
  handle_ = from_handle(INVALID_HANDLE_VALUE);
  return CloseHandle(handle) ? std::error_code() : last_file_error();
}

UnbufferedReadFile::~UnbufferedReadFile() {
  close_quietly(handle_);
}

std::error_code UnbufferedReadFile::open(const std::filesystem::path& path) {
  close_quietly(handle_);
  std::wstring native;
  if (auto error = win32_path(path, native)) return error;
  HANDLE handle = CreateFileW(native.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                              FILE_FLAG_NO_BUFFERING, nullptr);
  unbuffered_ = handle != INVALID_HANDLE_VALUE;
  cache_dropped_ = false;
  if (!unbuffered_) {
    // Volumes that refuse unbuffered reads are read through the cache: Windows offers an
    // ordinary process no way to drop one file's cached pages, and cache_dropped() says
    // so. Wine takes the flag everywhere; only a real Windows volume that refuses it
    // (some network and third-party file systems) comes here.
    handle = CreateFileW(native.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_file_error();
  }
  handle_ = from_handle(handle);
  return {};
}

std::error_code UnbufferedReadFile::read(std::span<std::uint8_t> into, std::size_t& got) {
  DWORD count = 0;
  const auto asked = static_cast<DWORD>(std::min(into.size(), MAX_TRANSFER));
  if (!ReadFile(as_handle(handle_), into.data(), asked, &count, nullptr)) {
    got = 0;
    return last_file_error();
  }
  got = count;
  return {};
}

void UnbufferedReadFile::close() {
  close_quietly(handle_);
}

}  // namespace vesparo::platform
