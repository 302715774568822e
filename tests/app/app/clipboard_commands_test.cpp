// Clipboard text through the pages' commands: round trip, trailing line breaks and errors.
#include <gtest/gtest.h>

#include "app/clipboard_commands.h"

using namespace pelnor::app;

namespace pelnor {
namespace {

using platform::ClipboardError;

// The texts hold quotes, backticks and dollar signs that a shell would interpret. None ends in a
// line break, because reading cuts those and the round trip would not be exact.
TEST(Clipboard, RoundTripKeepsTheTextExactly) {
  platform::MemoryClipboard clip;
  for (std::string text : {std::string("say \"hi\" 'there' `now` $HOME $(x)"), std::string("\xE5\x9B\xBE\xE8\xA1\xA8 chart"),
                           std::string(""), std::string("tabs at the end\t\t"), std::string("inner\r\nbreaks\nkept")}) {
    ASSERT_TRUE(clipboard_write_text(clip, text).has_value());
    EXPECT_EQ(clipboard_read_text(clip).value_or("(error)"), text);
  }
}

TEST(Clipboard, TrailingLineBreaksAreCut) {
  platform::MemoryClipboard clip;
  // set_raw places the text in the clipboard directly, without going through clipboard_write_text.
  clip.set_raw("line one\nline two \t\r\n\n");
  // Cutting stops at the first character from the end that is neither CR nor LF, so the blank and
  // the tab survive.
  EXPECT_EQ(*clipboard_read_text(clip), "line one\nline two \t");
  clip.set_raw("\r\n\n\r");
  // Text made of line breaks alone becomes an empty string, not an error.
  EXPECT_EQ(*clipboard_read_text(clip), "");
}

// Each injected fault is mapped to a text that names the failing step: a start failure carries the
// system's message, an exit status carries the code.
TEST(Clipboard, ErrorTexts) {
  platform::MemoryClipboard clip;
  clip.fail_reads(ClipboardError{ClipboardError::Kind::StartFailed, "No such file or directory", 0});
  EXPECT_EQ(clipboard_read_text(clip).error(), "Get-Clipboard failed to start: No such file or directory");
  clip.fail_reads(ClipboardError{ClipboardError::Kind::ExitStatus, "", 1});
  EXPECT_EQ(clipboard_read_text(clip).error(), "Get-Clipboard exited with exit code: 1");
  // The cast makes this a negative 32-bit value, -1073741510, which is reported as unsigned hex,
  // while small codes such as 1 stay decimal.
  clip.fail_reads(ClipboardError{ClipboardError::Kind::ExitStatus, "", static_cast<std::int32_t>(0xC000013A)});
  EXPECT_EQ(clipboard_read_text(clip).error(), "Get-Clipboard exited with exit code: 0xc000013a");
  clip.fail_writes(ClipboardError{ClipboardError::Kind::StartFailed, "Permission denied", 0});
  EXPECT_EQ(clipboard_write_text(clip, "x").error(), "Set-Clipboard failed to start: Permission denied");
  clip.fail_writes(ClipboardError{ClipboardError::Kind::ExitStatus, "", 2});
  EXPECT_EQ(clipboard_write_text(clip, "x").error(), "Set-Clipboard exited with exit code: 2");

  // The read fault has to be lifted first, or the next read would fail before its bytes are looked
  // at.
  clip.clear_faults();
  // "ok " fills bytes 0 to 2, so the bad byte sits at index 3.
  clip.set_raw("ok \xFF more");
  EXPECT_EQ(clipboard_read_text(clip).error(),
            "clipboard text is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index 3");
}

// A sequence cut off by the end of the text is "incomplete"; one broken by a wrong byte is
// "invalid", with the length of its good start. In "a\xE5\x9Bz" two bytes fit before "z" breaks
// the sequence, hence 2 bytes from index 1.
TEST(Clipboard, Utf8ErrorNamesTheOffset) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", ""},
      {"\xC3\xA9\xE5\x9B\xBE", ""},
      {"ab\xC3", "incomplete utf-8 byte sequence from index 2"},
      {"ab\xE5\x9B", "incomplete utf-8 byte sequence from index 2"},
      {"a\xE5\x9Bz", "invalid utf-8 sequence of 2 bytes from index 1"},
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // a surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"x\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
  };
  // Valid text gives no description, which value_or turns into the empty string of the table.
  for (const auto& [bytes, want] : cases) EXPECT_EQ(utf8_error_description(bytes).value_or(""), want);
}

}  // namespace
}  // namespace pelnor
