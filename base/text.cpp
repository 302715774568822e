/*
 * Turns UTF-8 text into scalar values, UTF-16 and back, and builds counting, cutting, trimming,
 * case mapping and escaping on top. Validation, lossy repair, counting and trimming rest on
 * decode_utf8_at, which reports how many bytes to advance, so they agree on where a broken
 * sequence ends. Encoding goes through append_utf8, except for case mapping, where ICU writes the
 * bytes after the input has been checked or repaired here. The functions keep no state between
 * calls; those returning a string_view point into the caller's bytes, which must outlive the
 * result.
 */
#include "base/text.h"
#include "base/text_truncate.h"
#include "base/text_scalar.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace base {

namespace {

constexpr bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

std::string icu_to_utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

icu::UnicodeString icu_from_utf8(std::string_view s) {
  // ICU would stop at some invalid sequences in its own way; decode ours first.
  if (is_valid_utf8(s)) return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  const std::string fixed = utf8_lossy(s);
  return icu::UnicodeString::fromUTF8(icu::StringPiece(fixed.data(), static_cast<int32_t>(fixed.size())));
}

}  // namespace

// The lead byte fixes how many continuation bytes follow and the allowed range of the second byte;
// six payload bits are then shifted in per byte. E2 82 AC starts with c = 2, becomes 0x82, then
// 0x20AC.
DecodedScalar decode_utf8_at(std::string_view s, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t avail = s.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};

  std::size_t need;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    // Below A0 the value would fit in two bytes, an overlong form; the F0 limit below does the
    // same for three bytes, and the F4 limit stops at U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // The length covers the bytes accepted so far and leaves out the offending one, so the caller
    // decodes that afresh: E2 41 gives U+FFFD with length 1, then "A". A text ending after F0 9F
    // 98 gives one U+FFFD with length 3.
    if (i >= avail) return {kReplacementChar, i, false};
    const unsigned char b = p[i];
    const bool ok = i == 1 ? (b >= lo && b <= hi) : is_cont(b);
    if (!ok) return {kReplacementChar, i, false};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, need + 1, true};
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto d = decode_utf8_at(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  // Only a first guess: a one-byte error grows to the three bytes of U+FFFD, so many errors can
  // still make the string reallocate.
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto d = decode_utf8_at(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += d.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  // Replacing before the size is chosen keeps the output valid UTF-8 for every input value; U+FFFD
  // then takes the three-byte branch.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

std::u32string to_utf32(std::string_view utf8) {
  std::u32string out;
  // An upper bound, since each scalar value uses up at least one byte.
  out.reserve(utf8.size());
  for_each_scalar(utf8, [&](char32_t c) { out.push_back(c); });
  return out;
}

std::string from_utf32(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) append_utf8(out, c);
  return out;
}

std::size_t scalar_count(std::string_view s) {
  std::size_t n = 0, i = 0;
  while (i < s.size()) {
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : decode_utf8_at(s, i).length;
    ++n;
  }
  return n;
}

// Walks from the start, so the cost grows with n. The result never exceeds s.size(), which lets
// take_scalars and drop_scalars pass it to substr without a range exception.
std::size_t scalar_byte_offset(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    i += static_cast<unsigned char>(s[i]) < 0x80 ? 1 : decode_utf8_at(s, i).length;
    --n;
  }
  return i;
}

std::string_view take_scalars(std::string_view s, std::size_t n) { return s.substr(0, scalar_byte_offset(s, n)); }
std::string_view drop_scalars(std::string_view s, std::size_t n) { return s.substr(scalar_byte_offset(s, n)); }

std::string text_truncate_ellipsis(std::string_view s, std::size_t n) {
  const std::size_t cut = scalar_byte_offset(s, n);
  // Reaching the end means the text has at most n scalar values. With n = 3, "abc" gives cut 3 and
  // is returned whole, while "abcd" also gives cut 3 but has a byte left, so it becomes "abc" plus
  // the ellipsis.
  if (cut >= s.size()) return std::string(s);
  std::string out(s.substr(0, cut));
  out += "\u2026";
  return out;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  for_each_scalar(s, [&](char32_t c) { n += c >= 0x10000 ? 2 : 1; });
  return n;
}

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for_each_scalar(utf8, [&](char32_t c) {
    if (c >= 0x10000) {
      // The 20 bits left after the subtraction split into two halves of ten: U+1F600 leaves
      // 0xF600, giving D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  });
  return out;
}

std::string from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      // The low surrogate is already part of c; without this step it would be appended again as
      // U+FFFD.
      ++i;
    }
    append_utf8(out, c);  // a lone surrogate becomes U+FFFD here
  }
  return out;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto d = decode_utf8_at(s, i);
    // An invalid sequence counts as text and ends the trimming, so broken bytes are kept.
    if (!d.valid || !is_white_space(d.scalar)) break;
    i += d.length;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_cont(static_cast<unsigned char>(s[start]))) --start;
    const auto d = decode_utf8_at(s, start);
    // The decoded character must end exactly at end. For a blank followed by a stray 80, the step
    // back lands on the blank, whose length 1 stops short of end, so nothing is removed.
    if (!d.valid || start + d.length != end || !is_white_space(d.scalar)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ascii_lower(s);
  auto u = icu_from_utf8(s);
  // The root locale keeps the result independent of the machine's language settings, such as the
  // Turkish dotless i.
  u.toLower(icu::Locale::getRoot());
  return icu_to_utf8(u);
}

std::string to_upper(std::string_view s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return ascii_upper(s);
  auto u = icu_from_utf8(s);
  // The result can be longer than the input in characters: "ß" becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  return icu_to_utf8(u);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_lower_scalar(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(ascii_lower(static_cast<char>(c)));
    return;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementChar;
  // A string of one character gives ICU no neighbours to look at, so the final sigma rule cannot
  // apply.
  icu::UnicodeString u(static_cast<UChar32>(c));
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
}

// Works byte by byte, so a character outside ASCII becomes several escapes: "é" gives "%C3%A9".
// "%" is escaped too, so encoding twice changes the text again.
std::string percent_encode(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      // The loop adds the third step. Decoded output is not scanned again: "%2541" gives "%41",
      // not "A".
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  // Repair has to wait until all escapes are decoded, because one character may be spread over
  // several: "%C3%A9" is valid only once both bytes are joined.
  return utf8_lossy(out);
}

std::string string_take_chars(std::string_view text, std::size_t count) {
  return std::string(take_scalars(text, count));
}

std::string escape_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of multi-byte characters are 0x80 or above and pass through here, so going byte by
    // byte never splits one.
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace base
