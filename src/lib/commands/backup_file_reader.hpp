#pragma once
// The `files` argument of backup_save_all: BackupFileIn records as objects
// {"file_name":..,"vps":[..]} or two-element arrays. Names and lengths are the
// body's checks.

#include "lib/commands/record_readers.hpp"
#include "lib/library/library_records.hpp"

namespace vesparo {

template <>
struct ArgumentDecoder<BackupFileIn> {
  static Result<BackupFileIn> decode(const ArgValue& value) {
    return read_two_member_record<std::string, std::vector<std::uint8_t>>(
        value, "BackupFileIn", "file_name", "vps",
        [](std::string file_name, std::vector<std::uint8_t> vps) {
          return BackupFileIn{std::move(file_name), std::move(vps)};
        });
  }
};

Result<std::vector<BackupFileIn>> read_backup_files(const ArgValue& value);

}  // namespace vesparo
