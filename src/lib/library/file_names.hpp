#pragma once
// The rules for names of files and folders in the local library.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesparo {

// Turns a preset name or other user text into a file-name stem that is safe everywhere:
// trimmed, ASCII letters, digits, "-", "_" and "!" kept, every other character one "_";
// "preset" when nothing is left. Never fails.
std::string sanitize_file_name(std::string_view name);

// The longest stem local_file_stem gives, in bytes: with a number " (n)" and an
// extension the name stays well inside the 255 bytes a file name may take.
inline constexpr std::size_t LOCAL_STEM_MAX_BYTES = 200;

// The stem under which a file from elsewhere (a dropped file, a slot file of the drive)
// is saved in the library's folders, so that the library can list, rename and delete
// it: `stem` as it is when it is valid UTF-8 with no control, direction or separator
// character, neither starts nor ends with "." and holds no ".."; otherwise its
// sanitize_file_name form. Either is cut to LOCAL_STEM_MAX_BYTES, between characters.
std::string local_file_stem(std::string_view stem);

// Whether `file_name` is the plain name of a preset file in the library folder: one
// component, not hidden, ending in ".vps" in any ASCII case.
bool check_library_file_name(std::string_view file_name);

// The characters allowed in a backup folder's name (its stamp) and in its file names.
inline constexpr std::string_view BACKUP_NAME_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !-.?_";

// Not empty, not starting with ".", and only characters of BACKUP_NAME_CHARS.
bool is_backup_name(std::string_view name);

// Whether the name's extension (after its last dot; a name whose only dot leads has
// none) is "vps" in any ASCII case.
bool has_preset_extension(std::string_view file_name);

}  // namespace vesparo
