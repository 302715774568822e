/*
 * Turns the raw bytes of a callback request into its code, state and error. The line is cut at the
 * first line feed and split at white space, and the second piece is taken as the target. Its query
 * is walked pair by pair, and each value is decoded only after splitting, so an escaped "&" or "="
 * stays part of the value.
 */
#include "account/login_callback.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.h"

namespace pelnor::account {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that passed is_hex. Setting bit 0x20 lowers a letter, so "F" and "f"
// both give 15.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The request line split at runs of white space (the Unicode set), at most `limit` pieces.
std::vector<std::string_view> split_white_space(std::string_view line, std::size_t limit) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  std::optional<std::size_t> start;
  while (i < line.size() && pieces.size() < limit) {
    const auto d = base::decode_utf8_at(line, i);
    if (base::is_white_space(d.scalar)) {
      if (start) pieces.push_back(line.substr(*start, i - *start));
      start.reset();
    } else if (!start) {
      start = i;
    }
    i += d.length;
  }
  // The last piece may run to the end of the line with no white space after it.
  if (start && pieces.size() < limit) pieces.push_back(line.substr(*start));
  return pieces;
}

}  // namespace

std::string callback_value_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && is_hex(value[i + 1]) && is_hex(value[i + 2])) {
      // "%2F" gives 2 * 16 + 15 = 47, the slash.
      bytes += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Checked as a whole, because one character may span several escapes: "%C3%A9" is a single "é".
  return base::utf8_lossy(bytes);
}

CallbackRequest parse_callback_request(std::string_view raw) {
  CallbackRequest out;
  const std::string text = base::utf8_lossy(raw);
  std::string_view line = text;
  if (const auto lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
  const auto pieces = split_white_space(line, 2);
  if (pieces.size() < 2) {
    out.malformed = true;
    return out;
  }
  const std::string_view target = pieces[1];
  const auto q = target.find('?');
  // Well formed but with all values unset, so the listener answers with a blank page and keeps
  // waiting.
  if (q == std::string_view::npos) return out;
  const std::string_view query = target.substr(q + 1);
  std::size_t pos = 0;
  // With "<=" an empty query or a trailing "&" gives one empty piece, which matches no key.
  while (pos <= query.size()) {
    const auto amp = std::min(query.find('&', pos), query.size());
    const std::string_view piece = query.substr(pos, amp - pos);
    const auto eq = piece.find('=');
    const std::string_view key = piece.substr(0, eq);
    // A key without "=" counts as present with an empty value.
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Keys compare as sent; a later repetition replaces an earlier one.
    if (key == "code") out.code = callback_value_decode(value);
    else if (key == "state") out.state = callback_value_decode(value);
    else if (key == "error") out.error = callback_value_decode(value);
    pos = amp + 1;
  }
  return out;
}

}  // namespace pelnor::account
