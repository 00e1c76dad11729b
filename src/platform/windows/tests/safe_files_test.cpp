/*
 * Tests the file helpers on real files in a fresh test folder, where names() lists exactly what
 * the folder holds afterwards. Replacing puts new bytes into a new file and moves it under the
 * name. Because of this, other hard links keep the old content, and a file held with delete
 * sharing is still replaced. Old attributes carry over, and no temporary file stays after either
 * success or failure. Further tests cover renaming without replacing, temporary files and
 * cancellable copies, reads with a byte limit, files cut after opening, names Windows refuses,
 * long non-ASCII paths, and links and junctions, which are refused rather than followed.
 */
#include "platform/safe_files.hpp"

#include "test_folder.hpp"

// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>

namespace vesparo::platform {
namespace {

using testing::bytes;
using testing::content_of;
using SafeFiles = testing::TestFolder;

// Each refused name in the device-name test must give this exact system-category code from every
// helper.
const std::error_code INVALID_NAME(ERROR_INVALID_NAME, std::system_category());

TEST_F(SafeFiles, ReplaceGivesTheNameANewFileAndLeavesNoTemporaryFile) {
  // A non-ASCII name checks that wide paths pass through unchanged.
  const auto preset = folder_ / L"Pr\u00E9set \u2713.vps";
  ASSERT_FALSE(write_file(preset, bytes("old")));
  // A second name of the old file keeps the old bytes: the new ones went into a new file.
  const auto second_name = folder_ / L"second name.vps";
  // The hard link is made before the replace. If replace_file wrote into the existing file in
  // place, second_name would read "new content" too.
  ASSERT_TRUE(CreateHardLinkW(second_name.c_str(), preset.c_str(), nullptr));

  ASSERT_FALSE(replace_file(preset, bytes("new content")));
  EXPECT_EQ(content_of(preset), "new content");
  EXPECT_EQ(content_of(second_name), "old");
  // Exactly these two names remain, so the temporary file was renamed or removed.
  EXPECT_EQ(names(), (std::set<std::wstring>{preset.filename(), second_name.filename()}));
}

TEST_F(SafeFiles, AFailedReplaceKeepsTheOldFileWholeAndRemovesTheTemporaryFile) {
  const auto preset = folder_ / L"kept.vps";
  ASSERT_FALSE(write_file(preset, bytes("old content")));
  // Another program holds the file open without letting it be deleted or renamed over.
  HANDLE held = CreateFileW(preset.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The holder shares read and write but not delete, so the new file cannot be moved over the
  // name. The replace must fail and clean up after itself.
  const std::error_code error = replace_file(preset, bytes("new"));
  CloseHandle(held);

  EXPECT_TRUE(error);
  EXPECT_EQ(content_of(preset), "old content");
  EXPECT_EQ(names(), std::set<std::wstring>{L"kept.vps"});
}

// Indexers, scanners and backup agents hold files open with every kind of sharing.
HANDLE hold_sharing_everything(const std::filesystem::path& path) {
  // FILE_SHARE_DELETE is what lets the name be renamed over or removed while this handle stays
  // open.
  return CreateFileW(path.c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

TEST_F(SafeFiles, AFileAnotherProgramHoldsWithDeleteSharingIsReplacedAndNothingStaysBeside) {
  const auto preset = folder_ / L"held.vps";
  ASSERT_FALSE(write_file(preset, bytes("old")));
  HANDLE held = hold_sharing_everything(preset);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::error_code replaced = replace_file(preset, bytes("new"));
  // The holder still reads what it opened.
  char seen[4] = {};
  DWORD got = 0;
  // Reads the first 3 bytes through the handle opened before the replace. It still sees "old",
  // because the holder keeps the old file while the name points to the new one.
  ReadFile(held, seen, 3, &got, nullptr);
  CloseHandle(held);

  EXPECT_FALSE(replaced) << replaced.message();
  EXPECT_EQ(content_of(preset), "new");
  EXPECT_EQ(std::string(seen, got), "old");
  EXPECT_EQ(names(), std::set<std::wstring>{L"held.vps"});
}

TEST_F(SafeFiles, RenamingOverAndRemovingWorkOnHeldFilesToo) {
  ASSERT_FALSE(write_file(folder_ / L"new.wav", bytes("new")));
  ASSERT_FALSE(write_file(folder_ / L"slot.wav", bytes("old")));
  HANDLE held = hold_sharing_everything(folder_ / L"slot.wav");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Renaming over a name whose file is held with full sharing succeeds.
  EXPECT_FALSE(rename_replacing(folder_ / L"new.wav", folder_ / L"slot.wav"));
  EXPECT_EQ(content_of(folder_ / L"slot.wav"), "new");

  ASSERT_FALSE(write_file(folder_ / L"gone.wav", bytes("gone")));
  HANDLE also_held = hold_sharing_everything(folder_ / L"gone.wav");
  ASSERT_NE(also_held, INVALID_HANDLE_VALUE);
  // Removing a held file succeeds while the holder's handle is still open.
  EXPECT_FALSE(remove_file(folder_ / L"gone.wav"));
  CloseHandle(also_held);
  CloseHandle(held);
  // Checked only after both handles close: the name is gone, so a second remove reports file not
  // found.
  EXPECT_EQ(remove_file(folder_ / L"gone.wav"),
            std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));

  // A folder is no file to remove.
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"kept").c_str(), nullptr));
  // A folder gives an error and stays, as the final names show.
  EXPECT_TRUE(remove_file(folder_ / L"kept"));
  EXPECT_EQ(names(), (std::set<std::wstring>{L"slot.wav", L"kept"}));
}

TEST_F(SafeFiles, TheReplacementKeepsTheOldFilesAttributes) {
  const auto preset = folder_ / L"hidden.vps";
  ASSERT_FALSE(write_file(preset, bytes("old")));
  ASSERT_TRUE(SetFileAttributesW(preset.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_FALSE(replace_file(preset, bytes("new")));
  EXPECT_EQ(content_of(preset), "new");
  const DWORD attributes = GetFileAttributesW(preset.c_str());
  // The mask also includes READONLY, so the replacement must keep hidden and system and add
  // nothing else.
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});

  // A new file gets none.
  ASSERT_FALSE(replace_file(folder_ / L"plain.vps", bytes("plain")));
  EXPECT_EQ(GetFileAttributesW((folder_ / L"plain.vps").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(SafeFiles, ReplaceRefusesAReadOnlyFileAndAFolder) {
  const auto preset = folder_ / L"read-only.vps";
  ASSERT_FALSE(write_file(preset, bytes("old")));
  ASSERT_TRUE(SetFileAttributesW(preset.c_str(), FILE_ATTRIBUTE_READONLY));
  // A read-only file is refused with access denied before anything is written, so its content
  // stays "old".
  EXPECT_EQ(replace_file(preset, bytes("new")),
            std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  SetFileAttributesW(preset.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(content_of(preset), "old");

  ASSERT_TRUE(CreateDirectoryW((folder_ / L"sub").c_str(), nullptr));
  // A folder under the name is refused and left a folder.
  EXPECT_TRUE(replace_file(folder_ / L"sub", bytes("new")));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / L"sub"));
  EXPECT_EQ(names(), (std::set<std::wstring>{L"read-only.vps", L"sub"}));
}

TEST_F(SafeFiles, RenameNeverReplaces) {
  ASSERT_FALSE(write_file(folder_ / L"a.vps", bytes("a")));
  ASSERT_FALSE(write_file(folder_ / L"b.vps", bytes("b")));
  // An existing target gives file_exists, and neither file's content changes.
  EXPECT_EQ(rename_without_replacing(folder_ / L"a.vps", folder_ / L"b.vps"),
            std::errc::file_exists);
  EXPECT_EQ(content_of(folder_ / L"a.vps"), "a");
  EXPECT_EQ(content_of(folder_ / L"b.vps"), "b");

  ASSERT_FALSE(rename_without_replacing(folder_ / L"a.vps", folder_ / L"\u00E4.vps"));
  EXPECT_EQ(content_of(folder_ / L"\u00E4.vps"), "a");

  // Folders move the same way.
  std::filesystem::path made;
  // The folder gets a generated name starting with "backup-". Renaming it onto b.vps is refused,
  // while renaming it to the free name backup works.
  ASSERT_FALSE(create_temporary_folder(folder_, "backup-", made));
  EXPECT_EQ(rename_without_replacing(made, folder_ / L"b.vps"), std::errc::file_exists);
  ASSERT_FALSE(rename_without_replacing(made, folder_ / L"backup"));
  EXPECT_EQ(names(), (std::set<std::wstring>{L"b.vps", L"\u00E4.vps", L"backup"}));
}

TEST_F(SafeFiles, TemporaryFilesAndCopiesHoldTheirContent) {
  std::filesystem::path created;
  ASSERT_FALSE(write_temporary_file(folder_, bytes("written"), created));
  EXPECT_EQ(created.parent_path(), folder_);
  EXPECT_TRUE(created.filename().native().starts_with(L".vesparo-"));
  EXPECT_EQ(content_of(created), "written");

  // 3 << 20 is 3,145,728 bytes. The pattern at * 7 % 251 repeats every 251 bytes, so a piece
  // landing at any offset that is not a multiple of 251 would change the content.
  std::string large(3 << 20, '\0');
  for (std::size_t at = 0; at < large.size(); ++at) large[at] = static_cast<char>(at * 7 % 251);
  ASSERT_FALSE(write_file(folder_ / L"source.wav", bytes(large)));
  ReadableFile source;
  ASSERT_FALSE(source.open(folder_ / L"source.wav"));
  EXPECT_EQ(source.size(), large.size());
  std::filesystem::path copy;
  ASSERT_FALSE(write_temporary_copy(folder_, source, copy));
  FileContent copied;
  // The limit equals the file size, so complete must be true and every byte must match.
  ASSERT_FALSE(read_regular_file(copy, large.size(), copied));
  EXPECT_TRUE(copied.complete);
  EXPECT_TRUE(copied.bytes == bytes(large));
}

// The program's end stops a copy between its pieces; nothing of it is left.
TEST_F(SafeFiles, AStoppedCopyLeavesNoFile) {
  const std::string large(3 << 20, 'x');
  ASSERT_FALSE(write_file(folder_ / L"source.wav", bytes(large)));
  ReadableFile source;
  ASSERT_FALSE(source.open(folder_ / L"source.wav"));
  int asks = 0;
  std::filesystem::path copy;
  // The callback answers false on the first ask and true on the second. The copy must ask between
  // pieces and stop at the first true.
  const std::error_code error =
      write_temporary_copy(folder_, source, copy, [&asks] { return ++asks == 2; });
  EXPECT_TRUE(error == std::errc::operation_canceled) << error.message();
  EXPECT_EQ(asks, 2);
  // Only the source remains, so the partly written copy was deleted.
  EXPECT_EQ(names(), (std::set<std::wstring>{L"source.wav"}));
}

TEST_F(SafeFiles, ReadingStopsAtTheLimitAndRefusesWhatIsNoFile) {
  ASSERT_FALSE(write_file(folder_ / L"five.bin", bytes("12345")));
  FileContent content;
  // A limit of 3 on a 5-byte file gives "123" with complete false. A limit of exactly 5 gives
  // complete true.
  ASSERT_FALSE(read_regular_file(folder_ / L"five.bin", 3, content));
  EXPECT_EQ(content.bytes, bytes("123"));
  EXPECT_FALSE(content.complete);
  ASSERT_FALSE(read_regular_file(folder_ / L"five.bin", 5, content));
  EXPECT_TRUE(content.complete);

  ReadableFile file;
  ASSERT_FALSE(file.open(folder_ / L"five.bin"));
  std::vector<std::uint8_t> past_end(3);
  // Offset 4 of a 5-byte file has only 1 of the 3 bytes asked for. This gives io_error instead of
  // a short read.
  EXPECT_EQ(file.read_at(4, past_end), std::errc::io_error);

  // A folder is refused as is_a_directory. A missing file gives some error.
  EXPECT_EQ(read_regular_file(folder_, 10, content), std::errc::is_a_directory);
  EXPECT_TRUE(read_regular_file(folder_ / L"missing.bin", 10, content));
}

TEST_F(SafeFiles, AnOpenFileTellsWhetherItWasCutSinceItWasOpened) {
  ASSERT_FALSE(write_file(folder_ / L"take.wav", bytes("twelve bytes")));
  ReadableFile file;
  ASSERT_FALSE(file.open(folder_ / L"take.wav"));
  EXPECT_FALSE(file.changed_since_open());

  HANDLE writer = CreateFileW((folder_ / L"take.wav").c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Cuts the file from 12 bytes to 5 through another handle while the ReadableFile stays open.
  LARGE_INTEGER cut{};
  cut.QuadPart = 5;
  ASSERT_TRUE(SetFilePointerEx(writer, cut, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(writer));
  CloseHandle(writer);
  EXPECT_TRUE(file.changed_since_open());
  std::vector<std::uint8_t> tail(4);
  // Bytes 8 to 11 no longer exist after the cut, so the read fails.
  EXPECT_TRUE(file.read_at(8, tail));
}

TEST_F(SafeFiles, NamesWindowsRefusesOrKeepsForDevicesWriteNothingAnywhere) {
  ASSERT_FALSE(write_file(folder_ / L"kept.vps", bytes("kept")));
  // The list covers reserved device names with and without an extension, forbidden characters, a
  // stream on an existing file, and a trailing dot or space. Each must give INVALID_NAME from
  // every helper.
  for (const wchar_t* name : {L"CON", L"nul.wav", L"COM1.vps", L"LPT9", L"a<b.vps", L"a?.vps",
                              L"a|b", L"kept.vps:stream", L"ends with a dot.", L"ends in space "}) {
    SCOPED_TRACE(std::filesystem::path(name).string());
    const auto path = folder_ / name;
    EXPECT_EQ(write_file(path, bytes("x")), INVALID_NAME);
    EXPECT_EQ(replace_file(path, bytes("x")), INVALID_NAME);
    EXPECT_EQ(rename_without_replacing(folder_ / L"kept.vps", path), INVALID_NAME);
    std::filesystem::path created;
    // Here the refused name is the parent folder for the temporary folder.
    EXPECT_EQ(create_temporary_folder(path, "x", created), INVALID_NAME);
    FileContent content;
    EXPECT_EQ(read_regular_file(path, 10, content), INVALID_NAME);
  }
  // Nothing was created, and kept.vps was not touched, not even through its stream name.
  EXPECT_EQ(names(), std::set<std::wstring>{L"kept.vps"});
  EXPECT_EQ(content_of(folder_ / L"kept.vps"), "kept");
}

TEST_F(SafeFiles, LongAndNonAsciiPathsWork) {
  std::filesystem::path deep = folder_;
  for (int level = 0; level < 8; ++level) {
    std::filesystem::path next;
    ASSERT_FALSE(
        create_temporary_folder(deep, "\xC3\x9C\x62\x65rl\xC3\xA4nge Ordner \xE2\x9C\x93 ", next));
    deep = next;
  }
  // Eight nested levels with the long prefix take the path past 300 characters, beyond MAX_PATH.
  ASSERT_GT(deep.native().size(), 300u);
  const auto preset = deep / L"\u30D7\u30EA\u30BB\u30C3\u30C8.vps";
  ASSERT_FALSE(replace_file(preset, bytes("one")));
  ASSERT_FALSE(replace_file(preset, bytes("two")));
  EXPECT_EQ(content_of(preset), "two");
  ASSERT_FALSE(rename_without_replacing(preset, deep / L"moved.vps"));
  EXPECT_EQ(content_of(deep / L"moved.vps"), "two");
  // Syncing must also work on the long path.
  EXPECT_FALSE(sync_folder(deep));
}

// Links are made only where the system lets this process make them: Windows with
// developer mode or the right to, not Wine 8.
class Links : public SafeFiles {
 protected:
  bool make_link(const std::filesystem::path& link, const std::filesystem::path& target,
                 DWORD flags) {
    constexpr DWORD ALLOW_UNPRIVILEGED = 0x2;
    // Wine 8 answers success without making the link.
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | ALLOW_UNPRIVILEGED))
      return false;
    // A link counts as made only when the name exists and carries the reparse-point attribute.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
};

// A junction: a folder whose mount-point reparse data names `target`.
bool make_junction(const std::filesystem::path& junction, const std::filesystem::path& target) {
  if (!CreateDirectoryW(junction.c_str(), nullptr)) return false;
  HANDLE folder = CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  // Tag, data length, reserved, then the substitute name and an empty print name.
  const std::wstring name = L"\\??\\" + std::filesystem::absolute(target).native();
  const auto name_bytes = static_cast<WORD>(name.size() * sizeof(wchar_t));
  // The buffer holds 8 bytes of tag, length and reserved field, then 8 bytes of name offsets and
  // lengths, then the name. Two extra wide characters follow: one ends the substitute name and one
  // is the empty print name. For a 40-character name: 16 + 80 + 4 = 100 bytes.
  std::vector<std::uint8_t> data(16 + name_bytes + 2 * sizeof(wchar_t), 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  // The data length excludes the first 8 bytes. The substitute name sits at offset 0 with length
  // name_bytes, and the print name starts one wide character after it with length 0. For 100 bytes
  // this gives 92, then 0 and 80, then 82 and 0.
  const WORD header[6] = {static_cast<WORD>(data.size() - 8),
                          0,
                          0,
                          name_bytes,
                          static_cast<WORD>(name_bytes + sizeof(wchar_t)),
                          0};
  std::memcpy(data.data(), &tag, sizeof tag);
  std::memcpy(data.data() + 4, header, sizeof header);
  std::memcpy(data.data() + 16, name.data(), name_bytes);
  DWORD returned = 0;
  const bool made =
      DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                      nullptr, 0, &returned, nullptr) != FALSE;
  // The handle is closed whether or not the reparse data was set.
  CloseHandle(folder);
  return made;
}

TEST_F(Links, AJunctionIsNotReadAsAFolderNorWrittenThrough) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"real").c_str(), nullptr));
  // The test is skipped where junctions cannot be made, so it only judges the helpers where the
  // link really exists.
  if (!make_junction(folder_ / L"junction", folder_ / L"real"))
    GTEST_SKIP() << "this system makes no junctions";
  FileContent content;
  // Reading through the junction and writing to it are both refused. The real folder stays empty,
  // so nothing went through.
  EXPECT_EQ(read_regular_file(folder_ / L"junction", 10, content),
            std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(write_file(folder_ / L"junction", bytes("x")),
            std::errc::too_many_symbolic_link_levels);
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / L"real"));
}

TEST_F(Links, ALinkIsRefusedOrReplacedItselfNeverWrittenThrough) {
  const auto target = folder_ / L"target.vps";
  ASSERT_FALSE(write_file(target, bytes("target")));
  const auto link = folder_ / L"link.vps";
  if (!make_link(link, target, 0)) GTEST_SKIP() << "this system makes no file links";

  EXPECT_EQ(write_file(link, bytes("through")), std::errc::too_many_symbolic_link_levels);
  FileContent content;
  EXPECT_EQ(read_regular_file(link, 10, content), std::errc::too_many_symbolic_link_levels);
  // replace_file replaces the link itself. The target keeps "target", and the name now reads
  // "replaced".
  ASSERT_FALSE(replace_file(link, bytes("replaced")));
  EXPECT_EQ(content_of(target), "target");
  EXPECT_EQ(content_of(link), "replaced");
}

TEST_F(Links, AFolderLinkIsNotReadAsAFolderNorWrittenThrough) {
  ASSERT_TRUE(CreateDirectoryW((folder_ / L"real").c_str(), nullptr));
  const auto link = folder_ / L"linked";
  // SYMBOLIC_LINK_FLAG_DIRECTORY makes a folder link instead of a file link.
  if (!make_link(link, folder_ / L"real", SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "this system makes no folder links";
  FileContent content;
  EXPECT_EQ(read_regular_file(link, 10, content), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(write_file(link, bytes("x")), std::errc::too_many_symbolic_link_levels);
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / L"real"));
}

}  // namespace
}  // namespace vesparo::platform
