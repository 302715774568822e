/*
 * Reads a JSON5 text into a Json tree by recursive descent, in one pass over the bytes. Reader
 * holds the text, a byte position and the first failure; value() picks a parser by the first byte,
 * and array() and object() call it again one level deeper. The parsers return false on failure,
 * and the callers pass that up unchanged until run() turns the stored message and position into
 * the error text. White space and comments are skipped between tokens by skip_space(), so the
 * token parsers start right on their first byte.
 */
#include "base/json5.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "base/text.h"

namespace base::json {
namespace {

namespace json5_msg {
// These views point at string literals, which live as long as the program, so Reader can keep one
// as its failure message without copying it.
constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view expected_colon = "expected `:`";
constexpr std::string_view expected_list_comma = "expected `,` or `]`";
constexpr std::string_view expected_object_comma = "expected `,` or `}`";
constexpr std::string_view expected_name = "expected member name";
constexpr std::string_view invalid_identifier = "invalid identifier";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view invalid_code_point = "invalid unicode code point";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view line_break = "line break in string";
constexpr std::string_view unterminated_comment = "unterminated comment";
constexpr std::string_view trailing_characters = "trailing characters";
constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace json5_msg

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a byte that is no hexadecimal digit, so callers use the sign as the test for a
// digit as well as for the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// U+FEFF, U+2028 and U+2029 are listed by hand because their Unicode categories are not "space
// separator", so the category test below would miss them. ASCII white space gives false here;
// skip_space() handles it byte by byte before asking.
bool is_space_scalar(char32_t c) {
  if (c == 0xA0 || c == 0xFEFF || c == 0x2028 || c == 0x2029) return true;
  return c >= 0x80 && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool is_identifier_start(char32_t c) {
  if (c < 0x80) return c == '$' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER: return true;
    default: return false;
  }
}

bool is_identifier_part(char32_t c) {
  if (is_identifier_start(c)) return true;
  if (c < 0x80) return c >= '0' && c <= '9';
  // The zero width non-joiner and joiner may stand inside a name but not begin one; being format
  // characters, they would fail the category test.
  if (c == 0x200C || c == 0x200D) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
  }
}

// Good for one run(): the position only moves forward and a failure is never cleared. The text is
// viewed, not copied, and must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Json> run() {
    Json out;
    if (!value(out, 0)) return fail(error());
    // Trailing white space and comments are legal, so they are skipped before the check for
    // leftover bytes; an unterminated comment after the value still fails the whole read.
    if (!skip_space()) return fail(error());
    if (pos_ != text_.size()) {
      fail_at(pos_ + 1, json5_msg::trailing_characters);
      return fail(error());
    }
    return out;
  }

 private:
  // ---- failures: `end` is the index one past the byte to name ----
  bool fail_at(size_t end, std::string_view message) {
    // Only the first failure is kept, so a later report cannot replace the position closest to the
    // cause. The constant false lets callers fail and return in one statement.
    if (!failed_) {
      failed_ = true;
      error_end_ = end;
      error_message_ = message;
    }
    return false;
  }
  // At the end of the text this index lies one past the size; error() cuts it back.
  bool fail_here(std::string_view message) { return fail_at(pos_ + 1, message); }
  bool fail_eof(std::string_view message) { return fail_at(text_.size(), message); }

  std::string error() const {
    const std::string_view seen = text_.substr(0, std::min(error_end_, text_.size()));
    const size_t last_newline = seen.rfind('\n');
    const size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    const size_t line = 1 + static_cast<size_t>(std::count(seen.begin(), seen.begin() + static_cast<ptrdiff_t>(line_start), '\n'));
    return std::string(error_message_) + " at line " + std::to_string(line) + " column " +
           std::to_string(seen.size() - line_start);
  }

  bool at_end() const { return pos_ >= text_.size(); }
  // Reads without a bounds check, so at_end() must have been ruled out first.
  char peek() const { return text_[pos_]; }

  // Skips white space and comments; false only for an unterminated block comment or bad UTF-8.
  bool skip_space() {
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++pos_;
        continue;
      }
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        pos_ += 2;
        while (pos_ < text_.size()) {
          const char d = text_[pos_];
          // The line end itself is left for the outer loop, which takes it as white space.
          if (d == '\n' || d == '\r') break;
          if (static_cast<unsigned char>(d) >= 0x80) {
            // Above ASCII the scan goes by whole scalars, because U+2028 and U+2029 also end a
            // line comment. A sequence that does not decode is stepped over by its reported
            // length.
            const DecodedScalar s = decode_utf8_at(text_, pos_);
            if (s.valid && (s.scalar == 0x2028 || s.scalar == 0x2029)) break;
            pos_ += s.length;
            continue;
          }
          ++pos_;
        }
        continue;
      }
      if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) return fail_here(json5_msg::unterminated_comment);
        pos_ = close + 2;
        continue;
      }
      if (c >= 0x80) {
        const DecodedScalar s = decode_utf8_at(text_, pos_);
        if (s.valid && is_space_scalar(s.scalar)) {
          pos_ += s.length;
          continue;
        }
      }
      return true;
    }
    return true;
  }

  // Compares byte by byte so that a failure names the first wrong byte: "trve" fails at the "v",
  // while "tr" at the end of the text is an EOF failure. What follows the word is left to the
  // caller.
  bool literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) return fail_eof(json5_msg::eof_value);
      if (peek() != c) return fail_here(json5_msg::expected_value);
      ++pos_;
    }
    return true;
  }

  // `depth` counts the arrays and objects already open, 0 at the top. On failure `out` may hold a
  // partly built value, which run() discards.
  bool value(Json& out, int depth) {
    if (!skip_space()) return false;
    if (at_end()) return fail_eof(json5_msg::eof_value);
    switch (peek()) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"':
      case '\'': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = nullptr;
        return true;
      default: {
        const char c = peek();
        if (c == '+' || c == '-' || c == '.' || c == 'I' || c == 'N' || is_digit(c)) return number(out);
        return fail_here(json5_msg::expected_value);
      }
    }
  }

  bool array(Json& out, int depth) {
    // The outermost array arrives with depth 0, so 128 levels pass and the 129th fails. Checking
    // before the step over the bracket makes the error name that bracket; it also bounds the
    // recursion and with it the stack.
    if (depth + 1 > kMaxDepth) return fail_here(json5_msg::recursion_limit);
    ++pos_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    while (true) {
      if (!skip_space()) return false;
      if (at_end()) return fail_eof(json5_msg::eof_list);
      // This test at the top of the loop accepts both "[]" and the bracket after a trailing comma,
      // as in "[1,]". In "[1,,2]" the second comma goes on to value() and fails as "expected
      // value".
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      // The item is parsed in place inside the vector. The reference stays valid because the
      // nested call writes only into that element and never grows this vector.
      items.emplace_back();
      if (!value(items.back(), depth + 1)) return false;
      if (!skip_space()) return false;
      if (at_end()) return fail_eof(json5_msg::eof_list);
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      if (peek() != ',') return fail_here(json5_msg::expected_list_comma);
      ++pos_;
    }
  }

  bool object(Json& out, int depth) {
    if (depth + 1 > kMaxDepth) return fail_here(json5_msg::recursion_limit);
    ++pos_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    while (true) {
      if (!skip_space()) return false;
      if (at_end()) return fail_eof(json5_msg::eof_object);
      // Reached for "{}" and again after each comma, which is what permits one trailing comma. A
      // second comma would be read as a name and fail with "expected member name".
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      std::string key;
      if (peek() == '"' || peek() == '\'') {
        if (!string(key)) return false;
      } else if (!identifier(key)) {
        return false;
      }
      if (!skip_space()) return false;
      if (at_end()) return fail_eof(json5_msg::eof_object);
      if (peek() != ':') return fail_here(json5_msg::expected_colon);
      ++pos_;
      // The value is parsed apart and stored only once complete, so a failing member leaves no
      // entry under its name.
      Json item;
      if (!value(item, depth + 1)) return false;
      members[std::move(key)] = std::move(item);  // a repeated name keeps the later value
      if (!skip_space()) return false;
      if (at_end()) return fail_eof(json5_msg::eof_object);
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      if (peek() != ',') return fail_here(json5_msg::expected_object_comma);
      ++pos_;
    }
  }

  // One scalar of an identifier: a character or a \uXXXX escape.
  bool identifier_scalar(char32_t& out) {
    if (peek() == '\\') {
      if (pos_ + 1 >= text_.size()) return fail_eof(json5_msg::eof_object);
      if (text_[pos_ + 1] != 'u') {
        ++pos_;
        return fail_here(json5_msg::invalid_identifier);
      }
      pos_ += 2;
      // Four digits give one scalar and surrogate pairs are not joined here, unlike in string().
      // The caller checks the decoded character, so an escape cannot bring in one that a name may
      // not hold.
      uint32_t cp;
      if (!hex_digits(4, cp)) return false;
      out = cp;
      return true;
    }
    const DecodedScalar s = decode_utf8_at(text_, pos_);
    if (!s.valid) return fail_here(json5_msg::invalid_code_point);
    out = s.scalar;
    pos_ += s.length;
    return true;
  }

  bool identifier(std::string& out) {
    const size_t start = pos_;
    char32_t c;
    if (!identifier_scalar(c)) return false;
    // The scalar has already been consumed, so the error uses the saved start to name its first
    // byte.
    if (!is_identifier_start(c)) return fail_at(start + 1, json5_msg::expected_name);
    append_utf8(out, c);
    while (!at_end()) {
      const size_t at = pos_;
      const auto b = static_cast<unsigned char>(peek());
      // Plain ASCII punctuation and white space end the name before any decoding. A backslash must
      // pass, since it may open an escape. `b` is unsigned because isalnum is undefined for
      // negative values other than EOF.
      if (b < 0x80 && b != '\\' && b != '$' && b != '_' && !std::isalnum(b)) break;
      if (!identifier_scalar(c)) return false;
      if (!is_identifier_part(c)) {
        // An escape that decodes to a character outside the name set is an error, whereas the same
        // character written plainly just ends the name.
        if (text_[at] == '\\') return fail_at(at + 1, json5_msg::invalid_identifier);
        pos_ = at;  // a space separator or other punctuation ends the name
        break;
      }
      append_utf8(out, c);
    }
    return true;
  }

  // Reads exactly `count` digits and stops behind the last one. Callers ask for 2 or 4, so the
  // value fits in 32 bits.
  bool hex_digits(int count, uint32_t& out) {
    out = 0;
    for (int i = 0; i < count; ++i) {
      if (at_end()) return fail_eof(json5_msg::eof_string);
      const int h = hex_value(peek());
      if (h < 0) return fail_here(json5_msg::invalid_escape);
      out = out * 16 + static_cast<uint32_t>(h);
      ++pos_;
    }
    return true;
  }

  // Appends the decoded text to `out`, starting on the opening quote and ending behind the
  // matching one. The other kind of quote is ordinary text, so "it's" needs no escape.
  bool string(std::string& out) {
    const char quote = peek();
    ++pos_;
    while (true) {
      if (at_end()) return fail_eof(json5_msg::eof_string);
      const auto c = static_cast<unsigned char>(peek());
      if (c == static_cast<unsigned char>(quote)) {
        ++pos_;
        return true;
      }
      if (c == '\n' || c == '\r') return fail_here(json5_msg::line_break);
      if (c >= 0x80) {
        // Sequences are validated and then copied as they stand. U+2028 and U+2029 pass through
        // here, so unlike a line feed they may appear unescaped in a string.
        const DecodedScalar s = decode_utf8_at(text_, pos_);
        if (!s.valid) return fail_at(pos_ + s.length, json5_msg::invalid_code_point);
        out.append(text_.substr(pos_, s.length));
        pos_ += s.length;
        continue;
      }
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        ++pos_;
        continue;
      }
      ++pos_;
      if (at_end()) return fail_eof(json5_msg::eof_string);
      const char e = peek();
      // Cases that `break` leave the cursor on the last byte of the escape, and the step after the
      // switch moves past it. Cases that `continue` have already moved on themselves.
      switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        case '0':
          // \0 is a null character only when no digit follows, so "\01" is refused rather than
          // read as an octal escape.
          if (pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
            ++pos_;
            return fail_here(json5_msg::invalid_escape);
          }
          out.push_back('\0');
          break;
        case '\n': break;  // a line continuation
        case '\r':
          // A carriage return and line feed pair counts as one line end: this steps onto the line
          // feed, and the common step below passes it.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
          break;
        case 'x': {
          ++pos_;
          uint32_t cp;
          if (!hex_digits(2, cp)) return false;
          // The two digits are a code point, not a raw byte: \xE9 becomes the two UTF-8 bytes C3
          // A9, which keeps the result valid UTF-8.
          append_utf8(out, cp);
          continue;
        }
        case 'u': {
          ++pos_;
          uint32_t cp;
          if (!hex_digits(4, cp)) return false;
          // A low surrogate with no high one before it. The digits are already read, so `pos_` as
          // end index names the last of them.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(pos_, json5_msg::invalid_code_point);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_end()) return fail_eof(json5_msg::eof_string);
            if (peek() != '\\' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') return fail_here(json5_msg::lone_surrogate);
            pos_ += 2;
            uint32_t low;
            if (!hex_digits(4, low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_at(pos_, json5_msg::lone_surrogate);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, cp);
          continue;
        }
        default: {
          if (is_digit(e)) return fail_here(json5_msg::invalid_escape);
          if (static_cast<unsigned char>(e) >= 0x80) {
            const DecodedScalar s = decode_utf8_at(text_, pos_);
            if (!s.valid) return fail_at(pos_ + s.length, json5_msg::invalid_code_point);
            // An escaped U+2028 or U+2029 continues the line; any other character stands for itself.
            if (s.scalar != 0x2028 && s.scalar != 0x2029) out.append(text_.substr(pos_, s.length));
            pos_ += s.length;
            continue;
          }
          out.push_back(e);  // \' \" \\ \/ and any other character stand for themselves
        }
      }
      ++pos_;
    }
  }

  // Integers are gathered in 64 bits and finished by integer(); a fraction, an exponent or a
  // decimal integer too large for that goes through from_chars as a double.
  bool number(Json& out) {
    const size_t start = pos_;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++pos_;
      if (at_end()) return fail_eof(json5_msg::eof_value);
    }
    if (peek() == 'I') {
      if (!literal("Infinity")) return false;
      out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return true;
    }
    if (peek() == 'N') {
      if (!literal("NaN")) return false;
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    if (peek() == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      pos_ += 2;
      if (at_end()) return fail_eof(json5_msg::eof_value);
      if (hex_value(peek()) < 0) return fail_here(json5_msg::invalid_number);
      uint64_t mantissa = 0;
      double wide = 0;
      bool overflow = false;
      while (!at_end() && hex_value(peek()) >= 0) {
        const auto d = static_cast<uint64_t>(hex_value(peek()));
        // Tests before multiplying whether the next step would exceed 64 bits. Once set,
        // `overflow` stays set and the wrapped mantissa is ignored; `wide` carries the approximate
        // value instead.
        if (mantissa > (std::numeric_limits<uint64_t>::max() - d) / 16) overflow = true;
        mantissa = mantissa * 16 + d;
        wide = wide * 16 + static_cast<double>(d);
        ++pos_;
      }
      return integer(out, negative, mantissa, overflow, wide);
    }
    const size_t digits_start = pos_;
    uint64_t mantissa = 0;
    bool overflow = false;
    bool int_digits = false;
    if (peek() == '0') {
      ++pos_;
      int_digits = true;
      // A leading zero must stand alone, so "01" fails at the "1".
      if (!at_end() && is_digit(peek())) return fail_here(json5_msg::invalid_number);
    } else {
      while (!at_end() && is_digit(peek())) {
        const auto d = static_cast<uint64_t>(peek() - '0');
        // With 1844674407370955161 gathered, a further 5 still fits and gives the largest unsigned
        // value; a further 6 overflows.
        if (mantissa > (std::numeric_limits<uint64_t>::max() - d) / 10) overflow = true;
        mantissa = mantissa * 10 + d;
        int_digits = true;
        ++pos_;
      }
    }
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      ++pos_;
      is_float = true;
      bool frac_digits = false;
      while (!at_end() && is_digit(peek())) {
        ++pos_;
        frac_digits = true;
      }
      // "5." and ".5" pass, but a point with no digit on either side fails, and the error names
      // the point.
      if (!int_digits && !frac_digits) return fail_at(pos_, json5_msg::invalid_number);
    } else if (!int_digits) {
      return fail_here(json5_msg::invalid_number);
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) return fail_eof(json5_msg::eof_value);
      if (!is_digit(peek())) return fail_here(json5_msg::invalid_number);
      while (!at_end() && is_digit(peek())) ++pos_;
      is_float = true;
    }
    // A name character straight after the number ("1x", "0b1") is no number.
    if (!at_end() && (std::isalpha(static_cast<unsigned char>(peek())) || peek() == '_' || peek() == '$')) {
      return fail_here(json5_msg::invalid_number);
    }
    if (!is_float && !overflow) return integer(out, negative, mantissa, false, 0);
    // from_chars takes neither a plus sign nor a leading point: give it "0.5" for ".5".
    std::string digits;
    // `digits_start` lies behind the sign, so a plus is dropped and a minus has to be put back:
    // "+5.25" is read as "5.25", "-.5" as "-0.5".
    if (negative) digits.push_back('-');
    if (text_[digits_start] == '.') digits.push_back('0');
    digits.append(text_.substr(digits_start, pos_ - digits_start));
    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ptr != digits.data() + digits.size()) return fail_at(pos_, json5_msg::invalid_number);
    if (ec == std::errc::result_out_of_range) {
      // Overflow reads as an infinity (as JSON5 has it), underflow as zero: tell them apart
      // by the exponent's sign, or by the size of the integer part when there is none.
      const size_t e = digits.find_first_of("eE");
      const bool tiny = e != std::string::npos && digits.size() > e + 1 && digits[e + 1] == '-';
      const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
      value = negative ? -magnitude : magnitude;
    } else if (ec != std::errc{}) {
      return fail_at(start + 1, json5_msg::invalid_number);
    }
    out = value;
    return true;
  }

  // Picks the stored type: unsigned for zero and above, signed for negatives that fit, a double
  // for the rest. `wide` is read only when `overflow` is set, which is why the decimal caller can
  // pass 0.
  static bool integer(Json& out, bool negative, uint64_t mantissa, bool overflow, double wide) {
    if (!overflow) {
      if (!negative) {
        out = mantissa;
        return true;
      }
      // The limit is 2^63, the magnitude of the smallest signed value. Negating in unsigned
      // arithmetic avoids signed overflow at that edge, and "-0" becomes an unsigned 0.
      // -9223372036854775809 is one too many and turns into a double.
      if (mantissa <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
        out = mantissa == 0 ? Json(uint64_t{0}) : Json(static_cast<int64_t>(0 - mantissa));
        return true;
      }
      wide = static_cast<double>(mantissa);
    }
    out = negative ? -wide : wide;
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool failed_ = false;
  // Count of bytes up to and including the offending one, not its index; meaningful only once
  // `failed_` is set.
  size_t error_end_ = 0;
  std::string_view error_message_;
};

}  // namespace

// The tree and the error text own their strings, so `text` need only live through this call.
Result<Json> parse_json5(std::string_view text) { return Reader(text).run(); }

}  // namespace base::json
