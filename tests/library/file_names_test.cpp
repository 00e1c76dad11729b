// The name rules and the text forms of names and paths.

#include "lib/library/file_names.hpp"
#include "base/text_forms.hpp"
#include "base/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesparo {
namespace {

using namespace std::string_literals;

// Each case traces the rule: surrounding white space is trimmed, each remaining character outside
// the kept set becomes exactly one underscore, and an empty result becomes "preset". For example,
// "(x) [y]" gives "_x___y_" because the parentheses, the space and the brackets each count once.
// "___" stays as it is because underscores are kept and the result is not empty.
TEST(SanitizeFileName, KeepsSafeCharactersAndMapsEveryOtherCharacterToOneUnderscore) {
  struct Case {
    std::string name;
    std::string stem;
  };
  const Case cases[] = {
      {"  Lead 2  ", "Lead_2"},
      {"Hi!", "Hi!"},
      {"a.b", "a_b"},
      {"\xC3\x84/b", "__b"},                // a two-byte letter is one character
      {"\xF0\x9F\x8E\xB8 riff", "__riff"},  // so is a four-byte one
      {"", "preset"},
      {"   ", "preset"},
      {"\t\n\xE3\x80\x80\xC2\xA0", "preset"},  // tab, newline, ideographic and no-break space
      {"\xE3\x80\x80Pad\xE2\x80\x83", "Pad"},  // Unicode white space is trimmed at both ends
      {"___", "___"},
      {"(x) [y]", "_x___y_"},
      {"../../etc/passwd", "______etc_passwd"},
      {"a\0b"s, "a_b"},
      {"Drive-2_ok!", "Drive-2_ok!"},
      {"\xFF\xFEz", "__z"},  // stray bytes each count as one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitize_file_name(c.name), c.stem) << c.name;
  }
}

// local_file_stem is looser than sanitize_file_name: spaces, parentheses and non-ASCII letters
// stay, while dots, control and direction-format characters, backslashes and invalid bytes each
// become one underscore. The result is then cut to LOCAL_STEM_MAX_BYTES without splitting a
// character.
TEST(LocalFileStem, KeepsANameTheLibraryTakesAndSanitizesAnyOther) {
  struct Case {
    std::string stem;
    std::string kept;
  };
  const std::string long_name(250, 'x');
  // "a" followed by 120 two-byte letters is 241 bytes, which is over the limit, so the cut must
  // fall on a character boundary.
  const std::string long_umlauts = "a" + [] {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "\xC3\xA4";
    return text;
  }();
  // In the last case, the bell character sits past the limit, so it is cut away before it could
  // show up as an underscore.
  const Case cases[] = {
      {"Lead Tone (live)", "Lead Tone (live)"},
      {"Caf\xC3\xA9 \xE6\xBC\xA2", "Caf\xC3\xA9 \xE6\xBC\xA2"},
      {"\xEF\xBF\xBDname", "\xEF\xBF\xBDname"},  // a replaced byte is a character like any
      {".", "_"},
      {".vesparo-1234.tmp", "_vesparo-1234_tmp"},
      {"._take", "__take"},
      {"a..b", "a__b"},
      {"take.", "take_"},
      {"bell\x07", "bell_"},
      {"two\nlines", "two_lines"},
      {"del\x7F", "del_"},
      {"c1\xC2\x80", "c1_"},
      {"rtl\xE2\x80\xAEgnp", "rtl_gnp"},
      {"iso\xE2\x81\xA6x", "iso_x"},
      {"lrm\xE2\x80\x8Ex", "lrm_x"},
      {"alm\xD8\x9Cx", "alm_x"},
      {"para\xE2\x80\xA9x", "para_x"},
      {"sub\\name", "sub_name"},
      {"bad\xFFutf", "bad_utf"},
      {long_name, std::string(LOCAL_STEM_MAX_BYTES, 'x')},
      // Cut between characters: 1 + 99 two-byte letters make 199 bytes.
      {long_umlauts, long_umlauts.substr(0, 199)},
      {long_name + "\x07", std::string(LOCAL_STEM_MAX_BYTES, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(local_file_stem(c.stem), c.kept) << c.stem;
  }
}

// A file name is accepted only if it ends in ".vps" in any case and has a stem with no separators,
// no leading dot, no "..", no NUL and nothing after the extension. "x.vps.vps" passes because only
// the last extension counts.
TEST(CheckLibraryFileName, AcceptsOnlyPlainPresetFileNames) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"LEAD.vps", true},       {"Lead.VPS", true},      {"Lead (1).vps", true},
      {"x.vps.vps", true},      {".vps", false},         {"a..b.vps", false},
      {"sub\\LEAD.vps", false}, {"sub/LEAD.vps", false}, {"/abs/LEAD.vps", false},
      {"LEAD.vps.bak", false},  {"LEAD", false},         {"", false},
      {"vps", false},           {".hidden.vps", false},  {"LEAD\0.vps"s, false},
      {"LEAD.vps\0"s, false},   {"..", false},           {"x.vps/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_library_file_name(c.name), c.accepted) << c.name;
  }
}

// The accepted cases show that ASCII letters, digits, space, dot, dash, underscore, "?" and "!"
// pass. "a..b" is allowed here even though check_library_file_name refuses "a..b.vps"; the only
// dot rule for backups is no leading dot.
TEST(BackupNames, AllowOnlyTheBackupCharactersWithoutALeadingDot) {
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {"2026-03-04 05.06.07", true},
      {"Is it? Yes!_x", true},
      {"a..b", true},
      {"", false},
      {".x", false},
      {"..", false},
      {"a/b", false},
      {"a\\b", false},
      {"(1)", false},
      {"a\0b"s, false},
      {"tab\t", false},
      {"\xC3\xA9t\xC3\xA9", false},
      {"a:b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_backup_name(c.name), c.accepted) << c.name;
  }
}

// "..vps" counts because its last dot is not the leading one; ".vps" has only the leading dot, so
// it has no extension.
TEST(PresetExtension, IsTheTextAfterTheLastDotInAnyAsciiCase) {
  EXPECT_TRUE(has_preset_extension("LEAD.vps"));
  EXPECT_TRUE(has_preset_extension("LEAD.VpS"));
  EXPECT_TRUE(has_preset_extension("..vps"));
  EXPECT_FALSE(has_preset_extension(".vps"));  // a leading dot alone is no extension
  EXPECT_FALSE(has_preset_extension("LEAD.vpsx"));
  EXPECT_FALSE(has_preset_extension("LEAD.txt"));
  EXPECT_FALSE(has_preset_extension("vps"));
}

TEST(QuotedName, EscapesWhatCannotBeSeen) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const Case cases[] = {
      {"a\"b", "\"a\\\"b\""},
      {"sub\\x", "\"sub\\\\x\""},
      {"a\0b\t\r\n"s, "\"a\\0b\\t\\r\\n\""},
      {"\x7f\x1b", "\"\\u{7f}\\u{1b}\""},
      {"e\xCC\x81", "\"e\\u{301}\""},     // a combining mark
      {"\xE2\x80\x8B", "\"\\u{200b}\""},  // zero-width space (format character)
      {"a\xC2\xA0"
       "b",
       "\"a\\u{a0}b\""},  // no-break space
      {"\xE2\x80\xAEspv.exe", "\"\\u{202e}spv.exe\""},
      {"\xC3\xA9t\xC3\xA9 it's", "\"\xC3\xA9t\xC3\xA9 it's\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quoted_name(c.name), c.quoted) << c.name;
  }
}

// Valid UTF-8 passes through unchanged; each invalid byte or cut-off sequence becomes one U+FFFD
// replacement character.
TEST(PathText, ReplacesInvalidUtf8) {
  EXPECT_EQ(path_text("/lib/\xC3\xA9.vps"), "/lib/\xC3\xA9.vps");
  EXPECT_EQ(path_text("/lib/a\xFF"
                      "b.vps"),
            "/lib/a\xEF\xBF\xBD"
            "b.vps");
  // A truncated sequence is one replacement, not one per byte.
  EXPECT_EQ(path_text("a\xE2\x82"), "a\xEF\xBF\xBD");
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
  EXPECT_TRUE(is_valid_utf8("{\"slots\": []}"));
}

}  // namespace
}  // namespace vesparo
