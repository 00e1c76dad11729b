/*
 * Decodes a files argument into BackupFileIn records; the first bad element decides.
 */
#include "lib/commands/backup_file_reader.hpp"

namespace vesparo {

Result<std::vector<BackupFileIn>> read_backup_files(const ArgValue& value) {
  return ArgumentDecoder<std::vector<BackupFileIn>>::decode(value);
}

}  // namespace vesparo
