#pragma once
// The pages' access to the desktop clipboard's text (`clipboard_read_text`,
// `clipboard_write_text`).
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/clipboard.h"

namespace pelnor::app {

// The clipboard's text with every trailing CR and LF removed.
base::Result<std::string> clipboard_read_text(platform::ClipboardProvider& clipboard);
base::Status clipboard_write_text(platform::ClipboardProvider& clipboard, std::string_view text);

// How a strict UTF-8 check describes the first bad sequence, or nothing for valid text:
// "invalid utf-8 sequence of N bytes from index I" / "incomplete utf-8 byte sequence from index I".
std::optional<std::string> utf8_error_description(std::string_view bytes);

}  // namespace pelnor::app
