/*
 * Turns JSON text into nlohmann trees, turns trees back into text, and words values for messages.
 * Parsing runs over one Cursor, whose position moves forward as the strict token readers consume
 * bytes; Builder picks a reader from the next byte and recurses for arrays and objects, while
 * skip_value checks the same grammar without building anything. A failing step records its error
 * in the Cursor and returns false, which callers pass straight up until parse_as renders the
 * message with line and column. Writing goes the other way, with Writer walking a tree and
 * appending to one string through the shared quoting and float layout helpers.
 */
#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/json_cursor.h"
#include "base/text.h"

namespace base::json {
namespace detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 for a non-hex byte lets read_hex4 tell it apart from the digit zero.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first failure wins: once failed_ is set, later calls leave the index and message alone, so
// an outer level cannot replace the original cause. It always returns false, so a reader can
// record an error and leave in one statement.
bool Cursor::fail_at(size_t end_index, std::string_view message) {
  if (!failed_) {
    failed_ = true;
    error_index_ = end_index;
    error_message_ = message;
  }
  return false;
}

std::string Cursor::position_suffix(size_t end_index) const {
  const std::string_view seen(begin_, std::min(end_index, static_cast<size_t>(end_ - begin_)));
  const size_t last_newline = seen.rfind('\n');
  const size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const size_t line = 1 + static_cast<size_t>(std::count(seen.begin(), seen.begin() + static_cast<ptrdiff_t>(line_start), '\n'));
  return " at line " + std::to_string(line) + " column " + std::to_string(seen.size() - line_start);
}

std::string Cursor::error() const {
  return std::string(error_message_) + position_suffix(error_index_);
}

// Builds the value one digit at a time and leaves p_ after the fourth: "00e9" gives 14 and then 14
// * 16 + 9 = 233. On failure p_ stays on the byte that was not a hex digit, or at the end.
bool Cursor::read_hex4(uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (p_ == end_) return fail_eof(msg::eof_string);
    const int h = hex_value(*p_);
    if (h < 0) return fail_here(msg::invalid_escape);
    out = out * 16 + static_cast<uint32_t>(h);
    ++p_;
  }
  return true;
}

// Checks one multi-byte sequence and steps over it. The caller must have made sure that p_ is not
// at the end, since the lead byte is read at once; both string readers also come here only for
// bytes of 0x80 and above.
bool Cursor::check_utf8() {
  const auto* s = reinterpret_cast<const unsigned char*>(p_);
  const size_t left = static_cast<size_t>(end_ - p_);
  const unsigned char c = s[0];
  size_t len;
  uint32_t cp;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII. They fall to the
  // error branch together with stray continuation bytes and leads above F4.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return fail_here(msg::invalid_code_point);
  }
  // Each continuation byte adds six bits. For E2 82 AC, cp goes 0x02, 0x82, 0x20AC. The length
  // test comes before the read, so a sequence cut off by the end of input counts as an unfinished
  // string.
  for (size_t i = 1; i < len; ++i) {
    if (i >= left) return fail_eof(msg::eof_string);
    if ((s[i] & 0xC0) != 0x80) {
      // Moves to the byte that broke the sequence, so the error is not placed at the lead byte.
      p_ += i;
      return fail_here(msg::invalid_code_point);
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // The sequence is well formed but its value is not allowed, as with E0 80 80, which decodes to
    // 0. p_ goes to its last byte before the error is recorded.
    p_ += len - 1;
    return fail_here(msg::invalid_code_point);
  }
  p_ += len;
  return true;
}

// Expects p_ on the opening quote. Without escapes the result is a view straight into the input
// and nothing is copied; with one it is a view of scratch_, which the next escaped string
// overwrites. Callers must copy the text before reading another string if they need to keep it.
bool Cursor::read_string(std::string_view& out) {
  ++p_;  // the opening quote
  const char* start = p_;
  while (true) {
    if (p_ == end_) return fail_eof(msg::eof_string);
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      out = std::string_view(start, static_cast<size_t>(p_ - start));
      ++p_;
      return true;
    }
    // The backslash is still unread here, so the slow reader can copy everything from start up to
    // p_ and then handle the escape itself.
    if (c == '\\') return read_string_slow(start, out);
    if (c < 0x20) return fail_here(msg::control_character);
    if (c < 0x80) {
      ++p_;
    } else if (!check_utf8()) {
      return false;
    }
  }
}

// Continues a string from its first escape, decoding into scratch_. The assign drops what an
// earlier string left there, and the unescaped prefix has already been checked by read_string.
bool Cursor::read_string_slow(const char* start, std::string_view& out) {
  scratch_.assign(start, p_);
  while (true) {
    if (p_ == end_) return fail_eof(msg::eof_string);
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      out = scratch_;
      return true;
    }
    if (c < 0x20) return fail_here(msg::control_character);
    if (c >= 0x80) {
      const char* seq = p_;
      if (!check_utf8()) return false;
      scratch_.append(seq, p_);
      continue;
    }
    if (c != '\\') {
      scratch_.push_back(static_cast<char>(c));
      ++p_;
      continue;
    }
    ++p_;
    if (p_ == end_) return fail_eof(msg::eof_string);
    const char e = *p_;
    switch (e) {
      case '"': scratch_.push_back('"'); break;
      case '\\': scratch_.push_back('\\'); break;
      case '/': scratch_.push_back('/'); break;
      case 'b': scratch_.push_back('\b'); break;
      case 'f': scratch_.push_back('\f'); break;
      case 'n': scratch_.push_back('\n'); break;
      case 'r': scratch_.push_back('\r'); break;
      case 't': scratch_.push_back('\t'); break;
      case 'u': {
        ++p_;
        uint32_t cp;
        if (!read_hex4(cp)) return false;
        // A low surrogate is valid only as the second half of a pair, so one that comes first is
        // refused before the high half is considered.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_behind(msg::invalid_code_point);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (p_ == end_) return fail_eof(msg::eof_string);
          if (*p_ != '\\') return fail_here(msg::lone_surrogate);
          ++p_;
          if (p_ == end_) return fail_eof(msg::eof_string);
          if (*p_ != 'u') return fail_here(msg::lone_surrogate);
          ++p_;
          uint32_t low;
          if (!read_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail_behind(msg::lone_surrogate);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        base::append_utf8(scratch_, cp);  // a joined pair or a scalar outside the surrogates
        continue;  // read_hex4 stepped over the digits
      }
      // Leaves p_ on the unknown letter after the backslash. The known one-letter escapes instead
      // reach the ++p_ below the switch.
      default:
        return fail_here(msg::invalid_escape);
    }
    ++p_;
  }
}

// Checks the JSON number grammar by hand first, then picks the narrowest fitting kind: i64, then
// u64, then f64. Expects at least one byte at p_. Only the fields that belong to the chosen kind
// are set, so read kind before the value.
bool Cursor::read_number(Number& out) {
  const char* start = p_;
  bool negative = false;
  if (*p_ == '-') {
    negative = true;
    ++p_;
    if (p_ == end_) return fail_eof(msg::eof_value);
  }
  uint64_t mantissa = 0;
  bool overflow = false;
  if (*p_ == '0') {
    ++p_;
    // A leading zero must stand alone: "0" and "0.5" pass, "01" fails on the 1.
    if (p_ != end_ && is_digit(*p_)) return fail_here(msg::invalid_number);
  } else if (is_digit(*p_)) {
    while (p_ != end_ && is_digit(*p_)) {
      const auto d = static_cast<uint64_t>(*p_ - '0');
      // Tests before multiplying, so the check itself cannot wrap. With mantissa
      // 1844674407370955161, a next digit of 5 still fits and gives the uint64_t maximum, while 6
      // sets overflow. After that the mantissa is meaningless, but the flag stays set and the text
      // is read as a double instead.
      if (mantissa > (std::numeric_limits<uint64_t>::max() - d) / 10) overflow = true;
      mantissa = mantissa * 10 + d;
      ++p_;
    }
  } else {
    return fail_here(msg::invalid_number);
  }
  bool is_float = false;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_eof(msg::eof_value);
    if (!is_digit(*p_)) return fail_here(msg::invalid_number);
    while (p_ != end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_eof(msg::eof_value);
    if (!is_digit(*p_)) return fail_here(msg::invalid_number);
    while (p_ != end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  // Integers that fit neither 64-bit type drop through to the double path and lose precision
  // rather than fail. "-0" has no fraction or exponent, so it ends up as integer 0.
  if (!is_float && !overflow) {
    if (!negative) {
      if (mantissa <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        out.kind = Number::Kind::i64;
        out.i = static_cast<int64_t>(mantissa);
      } else {
        out.kind = Number::Kind::u64;
      }
      out.u = mantissa;
      return true;
    }
    // The negative range reaches one further than the positive one, so -9223372036854775808 is
    // still an i64. Subtracting from zero in unsigned arithmetic avoids the overflow that negating
    // a signed value would cause there.
    if (mantissa <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
      out.kind = Number::Kind::i64;
      out.i = static_cast<int64_t>(0 - mantissa);
      return true;
    }
  }
  double value = 0;
  // from_chars ignores the locale and takes the leading minus itself. It must consume exactly the
  // text scanned above, which is what the ptr check confirms.
  const auto [ptr, ec] = std::from_chars(start, p_, value);
  if (ptr != p_) return fail_behind(msg::invalid_number);
  if (ec == std::errc::result_out_of_range) {
    // Both overflow and underflow land here: tell them apart by the decimal magnitude.
    const char* q = start + (negative ? 1 : 0);
    int64_t magnitude = 0;  // position of the first significant digit relative to the point
    bool seen_point = false, seen_digit = false;
    // Finds the decimal exponent of the first non-zero digit. "123e400" gives 2 + 400 = 402, which
    // is too large; "0.001e-400" gives -3 - 400 = -403, which is too small.
    for (; q != p_ && *q != 'e' && *q != 'E'; ++q) {
      if (*q == '.') {
        seen_point = true;
      } else if (!seen_digit && *q == '0') {
        if (seen_point) --magnitude;
      } else {
        if (!seen_digit) {
          seen_digit = true;
          if (seen_point) --magnitude;
        } else if (!seen_point) {
          ++magnitude;
        }
      }
    }
    int64_t exponent = 0;
    if (q != p_) {
      ++q;
      const bool exp_negative = *q == '-';
      if (*q == '+' || *q == '-') ++q;
      // The cap keeps a very long exponent from overflowing int64_t while leaving its size and
      // sign clear enough for the comparison.
      for (; q != p_; ++q) exponent = std::min<int64_t>(exponent * 10 + (*q - '0'), 1'000'000'000);
      if (exp_negative) exponent = -exponent;
    }
    if (seen_digit && magnitude + exponent > 0) return fail_behind(msg::number_out_of_range);
    // A number too small for a double becomes zero with its sign kept; only numbers that are too
    // large are an error.
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc{}) {
    return fail_behind(msg::invalid_number);
  }
  if (!std::isfinite(value)) return fail_behind(msg::number_out_of_range);
  out.kind = Number::Kind::f64;
  out.f = value;
  return true;
}

// Matches just the given letters and does not look at what follows. In "truex" the literal
// succeeds and the x is left for whoever reads next.
bool Cursor::read_literal(std::string_view expected) {
  for (char c : expected) {
    if (p_ == end_) return fail_eof(msg::eof_value);
    if (*p_ != c) return fail_here(msg::expected_value);
    ++p_;
  }
  return true;
}

// Moves past one complete value, applying the same grammar and errors as Builder, and stops right
// after it without consuming trailing whitespace. At the top of the outer loop a value is always
// expected next; the inner loop runs once a value has ended.
bool Cursor::skip_value(int depth) {
  // Iterative, so deep input costs no stack; `depth` counts the levels already open.
  std::string open;  // the closing bracket of each level opened here
  std::string_view ignored;
  Number number;
  while (true) {
    skip_ws();
    if (p_ == end_) return fail_eof(msg::eof_value);
    switch (*p_) {
      case '[':
      case '{': {
        // Checked before the bracket is consumed, counting the caller's levels, those opened here
        // and the new one. This also bounds the size of open.
        if (depth + static_cast<int>(open.size()) + 1 > kMaxDepth) return fail_here(msg::recursion_limit);
        const char close = *p_ == '[' ? ']' : '}';
        ++p_;
        skip_ws();
        if (p_ == end_) return fail_eof(close == ']' ? msg::eof_list : msg::eof_object);
        // An empty container is complete at once, so it is never pushed and goes on to the closing
        // loop like a scalar.
        if (*p_ == close) {
          ++p_;
          break;
        }
        open.push_back(close);
        // The first key and its colon are consumed here, and later ones after each comma, so the
        // outer loop never has to know whether it is inside an object.
        if (close == '}') {
          if (*p_ != '"') return fail_here(msg::key_must_be_string);
          if (!read_string(ignored)) return false;
          skip_ws();
          if (p_ == end_) return fail_eof(msg::eof_object);
          if (*p_ != ':') return fail_here(msg::expected_colon);
          ++p_;
        }
        continue;
      }
      case '"':
        if (!read_string(ignored)) return false;
        break;
      case 't':
        if (!read_literal("true")) return false;
        break;
      case 'f':
        if (!read_literal("false")) return false;
        break;
      case 'n':
        if (!read_literal("null")) return false;
        break;
      default:
        if (*p_ == '-' || is_digit(*p_)) {
          if (!read_number(number)) return false;
          break;
        }
        return fail_here(msg::expected_value);
    }
    // A value is complete: close levels or move to the next element.
    while (true) {
      // In "[[1],2]", after the 1 the first ] pops the inner level, which completes a value of the
      // outer one, so the loop runs again and meets the comma. After the 2 the last ] empties open
      // and the skip is done.
      if (open.empty()) return true;
      const char close = open.back();
      skip_ws();
      if (p_ == end_) return fail_eof(close == ']' ? msg::eof_list : msg::eof_object);
      if (*p_ == close) {
        ++p_;
        open.pop_back();
        continue;
      }
      if (*p_ != ',') return fail_here(close == ']' ? msg::expected_list_comma : msg::expected_object_comma);
      ++p_;
      skip_ws();
      if (p_ == end_) return fail_eof(msg::eof_value);
      // Rejects "[1,]" here; otherwise the bracket would be reported as a missing value.
      if (*p_ == close) return fail_here(msg::trailing_comma);
      if (close == '}') {
        if (*p_ != '"') return fail_here(msg::key_must_be_string);
        if (!read_string(ignored)) return false;
        skip_ws();
        if (p_ == end_) return fail_eof(msg::eof_object);
        if (*p_ != ':') return fail_here(msg::expected_colon);
        ++p_;
      }
      break;
    }
  }
}

}  // namespace detail

namespace {

using detail::Cursor;
namespace msg = detail::msg;

// Recursive descent into a tree of type J, used for both Json and OrderedJson. Each nested
// container uses more call stack, so max_depth_ is what bounds the recursion. When a method
// returns false the error is already in the Cursor and out may be partly filled, so it must be
// dropped.
template <class J>
class Builder {
 public:
  explicit Builder(Cursor& c, int max_depth = kMaxDepth) : c_(c), max_depth_(max_depth) {}

  bool value(J& out, int depth) {
    c_.skip_ws();
    if (c_.at_end()) return c_.fail_eof(msg::eof_value);
    switch (c_.peek()) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        std::string_view s;
        if (!c_.read_string(s)) return false;
        // Copies the text, because the view may point into the Cursor's scratch buffer or the
        // caller's input, and the tree must own its strings.
        out = std::string(s);
        return true;
      }
      case 't':
        if (!c_.read_literal("true")) return false;
        out = true;
        return true;
      case 'f':
        if (!c_.read_literal("false")) return false;
        out = false;
        return true;
      case 'n':
        if (!c_.read_literal("null")) return false;
        out = nullptr;
        return true;
      default: {
        const char ch = c_.peek();
        if (ch != '-' && !(ch >= '0' && ch <= '9')) return c_.fail_here(msg::expected_value);
        detail::Number n;
        if (!c_.read_number(n)) return false;
        switch (n.kind) {
          case detail::Number::Kind::i64:
            // Non-negative integers are stored as unsigned and only negative ones as signed, so
            // type() depends on the value: 5 is number_unsigned, -5 is number_integer and "-0"
            // becomes unsigned 0.
            if (n.i >= 0) {
              out = static_cast<uint64_t>(n.i);
            } else {
              out = n.i;
            }
            break;
          case detail::Number::Kind::u64: out = n.u; break;
          case detail::Number::Kind::f64: out = n.f; break;
        }
        return true;
      }
    }
  }

 private:
  bool array(J& out, int depth) {
    if (depth + 1 > max_depth_) return c_.fail_here(msg::recursion_limit);
    c_.advance();
    // out must become an array before get_ref, which requires the stored type to match.
    out = J::array();
    auto& items = out.template get_ref<typename J::array_t&>();
    c_.skip_ws();
    if (c_.at_end()) return c_.fail_eof(msg::eof_list);
    if (c_.peek() == ']') {
      c_.advance();
      return true;
    }
    while (true) {
      // Adds a null and parses into it in place. The reference stays valid during the nested call,
      // since that call only grows containers inside this element.
      items.emplace_back();
      if (!value(items.back(), depth + 1)) return false;
      c_.skip_ws();
      if (c_.at_end()) return c_.fail_eof(msg::eof_list);
      const char ch = c_.peek();
      if (ch == ']') {
        c_.advance();
        return true;
      }
      if (ch != ',') return c_.fail_here(msg::expected_list_comma);
      c_.advance();
      c_.skip_ws();
      if (c_.at_end()) return c_.fail_eof(msg::eof_value);
      if (c_.peek() == ']') return c_.fail_here(msg::trailing_comma);
    }
  }

  bool object(J& out, int depth) {
    if (depth + 1 > max_depth_) return c_.fail_here(msg::recursion_limit);
    c_.advance();
    out = J::object();
    auto& members = out.template get_ref<typename J::object_t&>();
    c_.skip_ws();
    if (c_.at_end()) return c_.fail_eof(msg::eof_object);
    if (c_.peek() == '}') {
      c_.advance();
      return true;
    }
    while (true) {
      // peek needs a byte to be there. Both ways to this point, the entry and the step after a
      // comma, have just checked for the end.
      if (c_.peek() != '"') return c_.fail_here(msg::key_must_be_string);
      std::string_view key_view;
      if (!c_.read_string(key_view)) return false;
      // The key must be copied before its value is parsed: key_view may point into scratch_, which
      // an escaped string inside the value would overwrite.
      std::string key(key_view);
      c_.skip_ws();
      if (c_.at_end()) return c_.fail_eof(msg::eof_object);
      if (c_.peek() != ':') return c_.fail_here(msg::expected_colon);
      c_.advance();
      J item;
      if (!value(item, depth + 1)) return false;
      members[std::move(key)] = std::move(item);  // a repeated key keeps the later value
      c_.skip_ws();
      if (c_.at_end()) return c_.fail_eof(msg::eof_object);
      const char ch = c_.peek();
      if (ch == '}') {
        c_.advance();
        return true;
      }
      if (ch != ',') return c_.fail_here(msg::expected_object_comma);
      c_.advance();
      c_.skip_ws();
      if (c_.at_end()) return c_.fail_eof(msg::eof_value);
      if (c_.peek() == '}') return c_.fail_here(msg::trailing_comma);
    }
  }

  Cursor& c_;
  int max_depth_;
};

// Reads one value and then, unless first_value_only is set, accepts only whitespace up to the end.
// With it set, "1 2" gives 1; without it, the 2 is reported as trailing. The min lets options
// lower the depth limit but never raise it above kMaxDepth.
template <class J>
Result<J> parse_as(std::string_view text, const ParseOptions& options = {}) {
  Cursor c(text);
  J out;
  if (!Builder<J>(c, std::min(options.max_depth, kMaxDepth)).value(out, 0)) return fail(c.error());
  if (options.first_value_only) return out;
  c.skip_ws();
  if (!c.at_end()) {
    c.fail_here(msg::trailing_characters);
    return fail(c.error());
  }
  return out;
}

// ---- writing ----

size_t format_float_to(char* buf, double v);

constexpr char kHex[] = "0123456789abcdef";

// Appends a tree to a string it does not own, which must outlive the Writer. Every path of value
// ends in true, so write_as can ignore the result. Pretty style differs only in the line breaks,
// the indent and the space after a colon.
template <class J>
class Writer {
 public:
  Writer(std::string& out, Style style) : out_(out), pretty_(style == Style::pretty) {}

  bool value(const J& v, int level) {
    switch (v.type()) {
      case nlohmann::json::value_t::null: out_ += "null"; return true;
      case nlohmann::json::value_t::boolean: out_ += v.template get<bool>() ? "true" : "false"; return true;
      case nlohmann::json::value_t::number_integer: append_int(v.template get<int64_t>()); return true;
      case nlohmann::json::value_t::number_unsigned: append_uint(v.template get<uint64_t>()); return true;
      case nlohmann::json::value_t::number_float: {
        const double d = v.template get<double>();
        if (!std::isfinite(d)) {
          out_ += "null";  // JSON has no NaN or infinity
          return true;
        }
        char buf[40];
        out_.append(buf, format_float_to(buf, d));
        return true;
      }
      case nlohmann::json::value_t::string:
        append_quoted(out_, v.template get_ref<const typename J::string_t&>());
        return true;
      case nlohmann::json::value_t::array: {
        const auto& items = v.template get_ref<const typename J::array_t&>();
        // Handled apart so that an empty array stays "[]" in pretty style too, without a line
        // break between the brackets. Objects do the same.
        if (items.empty()) {
          out_ += "[]";
          return true;
        }
        out_ += '[';
        bool first = true;
        for (const auto& item : items) {
          if (!first) out_ += ',';
          first = false;
          // The break goes before each item and once more before the closing bracket, so pretty
          // [1,2] has each number on its own line, indented by two spaces at the top level.
          newline(level + 1);
          if (!value(item, level + 1)) return false;
        }
        newline(level);
        out_ += ']';
        return true;
      }
      case nlohmann::json::value_t::object: {
        const auto& members = v.template get_ref<const typename J::object_t&>();
        if (members.empty()) {
          out_ += "{}";
          return true;
        }
        out_ += '{';
        bool first = true;
        for (const auto& [key, item] : members) {
          if (!first) out_ += ',';
          first = false;
          newline(level + 1);
          append_quoted(out_, key);
          out_ += pretty_ ? ": " : ":";
          if (!value(item, level + 1)) return false;
        }
        newline(level);
        out_ += '}';
        return true;
      }
      case nlohmann::json::value_t::binary: {
        // Never built by our code; written as the list of its bytes rather than lost.
        const auto& bytes = v.get_binary();
        out_ += '[';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (i > 0) out_ += ',';
          append_uint(bytes[i]);
        }
        out_ += ']';
        return true;
      }
      case nlohmann::json::value_t::discarded:
        out_ += "null";
        return true;
    }
    out_ += "null";
    return true;
  }

 private:
  void newline(int level) {
    if (!pretty_) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(level) * 2, ' ');
  }
  void append_int(int64_t v) {
    // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
    // characters, so to_chars cannot run out of room and its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }
  void append_uint(uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
  }

  std::string& out_;
  bool pretty_;
};

template <class J>
std::string write_as(const J& value, Style style) {
  std::string out;
  Writer<J>(out, style).value(value, 0);
  return out;
}

// Words a value for messages. Scalars show their content, while containers give only their kind,
// so the text stays short however large the value is.
template <class J>
std::string describe(const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return describe_bool(v.template get<bool>());
    case nlohmann::json::value_t::number_integer: return describe_integer(v.template get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: return describe_unsigned(v.template get<uint64_t>());
    case nlohmann::json::value_t::number_float: return describe_float(v.template get<double>());
    case nlohmann::json::value_t::string: return describe_string(v.template get_ref<const typename J::string_t&>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: break;
  }
  return "byte array";
}

}  // namespace

// For callers that drive a Cursor themselves: depth is the number of levels they already have
// open, so the usual limit covers the whole document. Text after the value is left unread, and an
// error stays in the Cursor.
bool detail::parse_value(Cursor& c, Json& out, int depth) { return Builder<Json>(c).value(out, depth); }

Result<Json> parse(std::string_view text) { return parse_as<Json>(text); }
Result<Json> parse(std::string_view text, const ParseOptions& options) { return parse_as<Json>(text, options); }
Result<OrderedJson> parse_ordered(std::string_view text) { return parse_as<OrderedJson>(text); }

std::string write(const Json& value, Style style) { return write_as(value, style); }
std::string write(const OrderedJson& value, Style style) { return write_as(value, style); }

namespace {
// Writes the number text of a finite v into buf (at least 32 bytes); gives its length.
size_t format_float_to(char* buf, double v) {
  char* out = buf;
  // Zero is laid out by hand because scientific form would give "0e+00". The sign test uses
  // signbit since -0.0 compares equal to 0, and it is written as "-0.0".
  if (v == 0) {
    if (std::signbit(v)) *out++ = '-';
    std::memcpy(out, "0.0", 3);
    return static_cast<size_t>(out + 3 - buf);
  }
  // Shortest round-trip digits from to_chars ("-1.2345e+06"), then our own layout.
  char sci[40];
  const char* sci_end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
  const char* q = sci;
  if (*q == '-') {
    *out++ = '-';
    ++q;
  }
  // Shortest round-trip output has at most 17 significant digits, so they fit here with the point
  // removed.
  char digits[24];
  int n = 0;
  for (; q != sci_end && *q != 'e'; ++q) {
    if (*q != '.') digits[n++] = *q;
  }
  ++q;  // 'e'
  const bool exp_negative = *q == '-';
  ++q;  // the sign
  int exp10 = 0;
  for (; q != sci_end; ++q) exp10 = exp10 * 10 + (*q - '0');
  if (exp_negative) exp10 = -exp10;
  // For -1.2345e+06 the digits are 12345 with n = 5 and exp10 = 6, so point is 7.
  const int point = exp10 + 1;  // digits before the decimal point
  if (point > 0 && point <= 16) {
    // All digits lie before the point, so zeros fill the gap: 12345 with point 7 becomes
    // 1234500.0. The added ".0" makes the text read back as a float and not as an integer.
    if (n <= point) {
      std::memcpy(out, digits, static_cast<size_t>(n));
      out += n;
      std::memset(out, '0', static_cast<size_t>(point - n));
      out += point - n;
      *out++ = '.';
      *out++ = '0';
    } else {
      std::memcpy(out, digits, static_cast<size_t>(point));
      out += point;
      *out++ = '.';
      std::memcpy(out, digits + point, static_cast<size_t>(n - point));
      out += n - point;
    }
  } else if (point > -5 && point <= 0) {
    *out++ = '0';
    *out++ = '.';
    // Small values get zeros after the point: 1.2e-04 has point -3, which gives three zeros and
    // 0.00012.
    std::memset(out, '0', static_cast<size_t>(-point));
    out += -point;
    std::memcpy(out, digits, static_cast<size_t>(n));
    out += n;
  } else {
    *out++ = digits[0];
    // Very large and very small values keep an exponent, and a single digit gets no point, so 1e16
    // is written as "1e16". The e alone makes read_number treat it as a float.
    if (n > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, static_cast<size_t>(n - 1));
      out += n - 1;
    }
    *out++ = 'e';
    // Writing the exponent as a plain integer drops the plus sign and the zero padding: e-07
    // becomes e-7.
    out = std::to_chars(out, out + 8, exp10).ptr;
  }
  return static_cast<size_t>(out - buf);
}
}  // namespace

// Names the non-finite values for messages; these words are not JSON, and Writer puts null in
// their place.
std::string format_float(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
  char buf[40];
  return std::string(buf, format_float_to(buf, v));
}

// Adds text as a JSON string, copying stretches without escapes in one go. Whatever the input
// bytes are, the bytes written form valid UTF-8 as long as out already did.
void append_quoted(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  size_t run = 0;  // start of the pending run of bytes that need no escape
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const DecodedScalar d = decode_utf8_at(text, i);
      if (d.valid) {
        // A valid sequence stays in the pending run. i stops on its last byte because the loop's
        // ++i takes the final step; the invalid case below sets i to run - 1 for the same reason.
        i += d.length - 1;
        continue;
      }
      // Not UTF-8: written lossily, one U+FFFD for each maximal invalid subpart.
      out.append(text.data() + run, i - run);
      out += "\xEF\xBF\xBD";
      run = i + d.length;
      i = run - 1;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

std::string found_description(const Json& value) { return describe(value); }
std::string found_description(const OrderedJson& value) { return describe(value); }

std::string describe_string(std::string_view text) {
  std::string out = "string ";
  append_quoted(out, text);
  return out;
}
std::string describe_integer(int64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string describe_unsigned(uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string describe_float(double v) { return "floating point `" + format_float(v) + "`"; }
std::string describe_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

namespace {
// Follows the keys down through nested objects and gives nullptr when a step is missing or is not
// an object. The result points into value, so it lasts only while that tree lives unchanged. An
// empty key list gives value itself, and a member holding null is found, not treated as missing.
template <class J>
const J* find_in(const J& value, std::initializer_list<std::string_view> keys) {
  const J* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}
}  // namespace

const Json* find(const Json& value, std::initializer_list<std::string_view> keys) { return find_in(value, keys); }
const OrderedJson* find(const OrderedJson& value, std::initializer_list<std::string_view> keys) {
  return find_in(value, keys);
}

// A missing path and a value that is not a string both give an empty string, so use find where
// that difference matters.
std::string text_or_empty(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = find(value, keys);
  return at != nullptr && at->is_string() ? at->get<std::string>() : std::string();
}

uint64_t unsigned_or_zero(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = find(value, keys);
  if (at == nullptr) return 0;
  // Tested first because is_number_integer is also true for unsigned values, and one above the
  // int64_t maximum would come out negative through the signed read below. That second test serves
  // trees built in code, where a positive number may be stored as signed. Floats such as 3.0 give
  // 0.
  if (at->is_number_unsigned()) return at->get<uint64_t>();
  if (at->is_number_integer() && at->get<int64_t>() >= 0) return static_cast<uint64_t>(at->get<int64_t>());
  return 0;
}

}  // namespace base::json
