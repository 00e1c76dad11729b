// The mount table as the kernel writes it: escapes, optional fields, odd lines.

#include "platform/linux/drive_mount_table.hpp"

#include <gtest/gtest.h>

namespace vesparo::platform {
namespace {

// Only a backslash followed by exactly three octal digits is undone: \040 gives a blank, \011 a
// tab, \012 a newline and \134 a backslash. \x20, \08 (8 is no octal digit), \04 (two digits) and
// a trailing backslash are all kept as written, and UTF-8 bytes pass through unchanged.
TEST(MountTable, UndoesTheKernelsOctalEscapesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(/media/u/VESPARO\040drive)", "/media/u/VESPARO drive"},
      {R"(/a\011tab\012newline\134backslash)", "/a\ttab\nnewline\\backslash"},
      {R"(/not\x20an\08escape\)", R"(/not\x20an\08escape\)"},
      {R"(/short\04)", R"(/short\04)"},
      {"/caf\303\251", "/caf\303\251"},
  };
  for (const auto& [escaped, plain] : cases) EXPECT_EQ(unescape_mount_field(escaped), plain);
}

// Well-formed lines are kept in table order; the garbage line, the non-numeric minor, the line
// without the "-" separator and the empty line are dropped. That leaves four entries (/proc, the
// VESPARO mount, /srv/samples and /last), and the last line is read even though no newline ends
// it.
TEST(MountTable, ReadsEachWellFormedLine) {
  const char* table =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "43 25 8:17 / /media/u/VESPARO\\040drive rw,nosuid shared:95 master:3 - vfat /dev/sdb1 rw\n"
      "44 25 8:18 /SAMPLE /srv/samples rw - vfat /dev/sdb2 rw\n"
      "garbage\n"
      "45 25 8:x / /bad rw - vfat /dev/sdz rw\n"
      "46 25 8:19 / /no-separator rw shared:1 vfat /dev/sdb3 rw\n"
      "\n"
      "47 25 8:20 / /last rw - vfat /dev/sdb4 rw";
  auto entries = parse_mount_table(table);
  ASSERT_EQ(entries.size(), 4u);
  // This line has two optional fields (shared:95 master:3) before the separator, and the source is
  // still taken from the field after it.
  EXPECT_EQ(entries[1].device, (DeviceNumber{8, 17}));
  EXPECT_EQ(entries[1].root, "/");
  EXPECT_EQ(entries[1].mount_point, "/media/u/VESPARO drive");
  EXPECT_EQ(entries[1].source, "/dev/sdb1");
  // The root field is kept as written, not assumed to be "/".
  EXPECT_EQ(entries[2].root, "/SAMPLE");
  EXPECT_EQ(entries[3].mount_point, "/last");
}

TEST(MountTable, DeviceNumbers) {
  EXPECT_EQ(parse_device_number("8:17\n"), (DeviceNumber{8, 17}));
  EXPECT_EQ(parse_device_number("259:0"), (DeviceNumber{259, 0}));
  // A trailing newline is accepted (as on the first line), while empty input, a missing part,
  // trailing characters, a sign and a third field are all refused.
  for (const char* bad : {"", "8", "8:", ":1", "8:1x", "-8:1", "8:1:2"})
    EXPECT_FALSE(parse_device_number(bad)) << bad;
}

TEST(MountTable, AnUnreadableTableIsAnError) {
  auto table = read_mount_table("/nonexistent/mountinfo");
  ASSERT_FALSE(table);
  // The error names the path and the OS error number, here 2 for a file that does not exist.
  EXPECT_EQ(table.error(), "open /nonexistent/mountinfo failed (os error 2)");
}

}  // namespace
}  // namespace vesparo::platform
