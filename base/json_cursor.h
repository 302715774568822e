#pragma once
// The tokenizer under the JSON reader and the record readers: a cursor over JSON text that
// reads one token at a time and remembers the first failure with its byte position.
// Internal to base/json*.cpp.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base::json::detail {

namespace msg {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
}  // namespace msg

struct Number {
  enum class Kind : uint8_t { i64, u64, f64 } kind;
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0;
};

class Cursor {
 public:
  explicit Cursor(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  void skip_ws() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool at_end() const { return p_ == end_; }
  char peek() const { return *p_; }  // only when !at_end()
  void advance() { ++p_; }

  // Failures. Each returns false so callers can `return fail_here(...)`.
  // At the byte under the cursor (or the last byte at the end of the text).
  bool fail_here(std::string_view message) {
    return fail_at(static_cast<size_t>(p_ - begin_) + (p_ == end_ ? 0 : 1), message);
  }
  // At the last byte read.
  bool fail_behind(std::string_view message) { return fail_at(static_cast<size_t>(p_ - begin_), message); }
  bool fail_eof(std::string_view message) { return fail_at(static_cast<size_t>(end_ - begin_), message); }
  bool fail_at(size_t end_index, std::string_view message);

  bool failed() const { return failed_; }
  // The message of the failure with " at line L column C".
  std::string error() const;
  // " at line L column C" for a position given as the count of bytes up to and including it.
  std::string position_suffix(size_t end_index) const;
  size_t offset() const { return static_cast<size_t>(p_ - begin_); }

  // Token readers; the cursor stands on the token's first byte.
  // A string: `out` views the text or the cursor's scratch buffer, valid until the next call.
  bool read_string(std::string_view& out);
  bool read_number(Number& out);
  // "true", "false" or "null"; `expected` is the whole word.
  bool read_literal(std::string_view expected);

  // Skips one whole value (which must be well-formed), counting nesting from `depth`.
  bool skip_value(int depth);

 private:
  bool read_string_slow(const char* start, std::string_view& out);
  bool read_hex4(uint32_t& out);
  bool check_utf8();  // validates one multi-byte sequence at the cursor and steps over it

  const char* begin_;
  const char* p_;
  const char* end_;
  bool failed_ = false;
  size_t error_index_ = 0;
  std::string_view error_message_;
  std::string scratch_;
};

// Reads one whole value into `out`, counting nesting from `depth` (the levels already open).
bool parse_value(Cursor& c, nlohmann::json& out, int depth);

}  // namespace base::json::detail
