/*
 * Reads and writes clipboard text through a platform provider and puts its failures into words. A
 * read checks the provider's bytes as UTF-8 before it strips line ends, so the caller gets either
 * valid text or an error. A write hands the text over unchanged.
 */
#include "app/clipboard_commands.h"

#include <cstdint>

namespace pelnor::app {
namespace {

std::string describe(std::string_view action, const platform::ClipboardError& e) {
  std::string text(action);
  if (e.kind == platform::ClipboardError::Kind::StartFailed) {
    text += " failed to start: ";
    text += e.system_text;
    return text;
  }
  text += " exited with ";
  text += platform::describe_exit_code(e.exit_code);
  return text;
}

}  // namespace

std::optional<std::string> utf8_error_description(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      width = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      width = 3;
      // The narrowed second byte shuts out overlong forms (after E0 and F0), surrogates (after ED)
      // and code points above U+10FFFF (after F4). ED A0 80, for example, would be U+D800 and
      // fails at its second byte.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      width = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    auto invalid = [&](std::size_t len) {
      return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " + std::to_string(i);
    };
    // Width 0 means that the byte cannot start a sequence: a stray continuation byte, C0, C1, or
    // F5 and above.
    if (width == 0) return invalid(1);
    // Count the bytes that still fit a valid sequence.
    std::size_t good = 1;
    for (; good < width; ++good) {
      // Running out of input is told apart from a wrong byte. E2 82 at the end of the text is
      // incomplete from index 0, while E2 28 is an invalid sequence of 1 byte, since only E2
      // fitted.
      if (i + good >= n) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      unsigned char b = s[i + good];
      unsigned char min = good == 1 ? lo : 0x80, max = good == 1 ? hi : 0xBF;
      if (b < min || b > max) return invalid(good);
    }
    i += width;
  }
  return std::nullopt;
}

base::Result<std::string> clipboard_read_text(platform::ClipboardProvider& clipboard) {
  auto bytes = clipboard.read_bytes();
  if (!bytes) return base::fail(describe("Get-Clipboard", bytes.error()));
  if (auto bad = utf8_error_description(*bytes)) return base::fail("clipboard text is not valid UTF-8: " + *bad);
  std::string text = std::move(*bytes);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

base::Status clipboard_write_text(platform::ClipboardProvider& clipboard, std::string_view text) {
  auto written = clipboard.write_text(text);
  if (!written) return base::fail(describe("Set-Clipboard", written.error()));
  return {};
}

}  // namespace pelnor::app
