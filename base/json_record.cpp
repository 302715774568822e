/*
 * Turns JSON text or an already parsed value into one stream of tokens, and fills records, plain
 * values and variant names from that stream. A reader calls next(), which returns a scalar whole
 * or opens an array or object; it then alternates array_next() or object_next() with reading,
 * skipping or capturing the value announced, until the container reports its end. Both sources
 * keep a stack of open containers, so these calls must nest exactly as the input does.
 * RecordTable::read_into drives the loop for records and hands the same source to the field
 * readers, which must consume their value whole. The first failure is returned at once, and the
 * source is not meant to be read further.
 */
#include "base/json_record.h"

#include <algorithm>
#include <limits>

#include "base/json_cursor.h"

namespace base::json {

namespace msg = detail::msg;

// The FOUND half of a type or value message. Arrays and objects are named by kind alone, because
// at this point just their opening has been read.
std::string describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::null: return "null";
    case Token::Kind::boolean: return describe_bool(t.boolean);
    case Token::Kind::integer: return describe_integer(t.integer);
    case Token::Kind::unsigned_integer: return describe_unsigned(t.unsigned_integer);
    case Token::Kind::floating: return describe_float(t.floating);
    case Token::Kind::string: return describe_string(t.string);
    case Token::Kind::array: return "sequence";
    case Token::Kind::object: return "map";
  }
  // Reached if kind holds no listed enumerator; the switch has no default case.
  return "null";
}

std::unexpected<std::string> Source::invalid_type(const Token& found, std::string_view expected) const {
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

// For a token of an acceptable kind whose value is out of range, such as -1 read as u64; a token
// of the wrong kind goes to invalid_type instead.
std::unexpected<std::string> Source::invalid_value(const Token& found, std::string_view expected) const {
  return fail("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

namespace {

// ---- JSON text ----
class TextSource final : public Source {
 public:
  // The cursor's readers count nesting against kMaxDepth from the levels already open; a lower
  // limit is the same count started that many levels further in.
  TextSource(std::string_view text, int max_depth) : c_(text), unused_levels_(kMaxDepth - max_depth) {}

  // Decides by the first byte alone and consumes nothing but whitespace, so a misspelled literal
  // such as `nul` still peeks as null and fails in next().
  Result<Token::Kind> peek() override {
    c_.skip_ws();
    // The fail_ call is evaluated as the argument before syntax() reads c_.error(), so the error
    // returned is the one just raised; the bool itself is ignored.
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_value));
    switch (c_.peek()) {
      case '{': return Token::Kind::object;
      case '[': return Token::Kind::array;
      case '"': return Token::Kind::string;
      case 't':
      case 'f': return Token::Kind::boolean;
      case 'n': return Token::Kind::null;
      default:
        // Numbers: the kind (integer or float) shows only once read; callers ask about null.
        if (c_.peek() == '-' || (c_.peek() >= '0' && c_.peek() <= '9')) return Token::Kind::floating;
        return syntax(c_.fail_here(msg::expected_value));
    }
  }

  Result<Token> next() override {
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_value));
    Token t;
    switch (c_.peek()) {
      case '{':
      case '[': {
        const bool array = c_.peek() == '[';
        // depth() includes the levels a lower limit gave up. With max_depth 2 and kMaxDepth 128,
        // unused_levels_ is 126: two open levels make 128, so a third gives 129 and is refused.
        if (depth() + 1 > kMaxDepth) return syntax(c_.fail_here(msg::recursion_limit));
        c_.advance();
        // Opens a level that array_next, object_next or end_positional pops on the closing
        // bracket. While the entry is true, no comma is expected before the next element.
        first_.push_back(true);
        t.kind = array ? Token::Kind::array : Token::Kind::object;
        return t;
      }
      case '"':
        // The token's string may view the cursor's buffer, so a caller that keeps the text must
        // copy it before reading on.
        if (!c_.read_string(t.string)) return syntax(false);
        t.kind = Token::Kind::string;
        return t;
      case 't':
        if (!c_.read_literal("true")) return syntax(false);
        t.kind = Token::Kind::boolean;
        t.boolean = true;
        return t;
      case 'f':
        if (!c_.read_literal("false")) return syntax(false);
        // t.boolean is left at its initial false.
        t.kind = Token::Kind::boolean;
        return t;
      case 'n':
        if (!c_.read_literal("null")) return syntax(false);
        // A fresh Token already has Kind::null.
        return t;
      default: {
        const char ch = c_.peek();
        if (ch != '-' && !(ch >= '0' && ch <= '9')) return syntax(c_.fail_here(msg::expected_value));
        detail::Number n;
        if (!c_.read_number(n)) return syntax(false);
        switch (n.kind) {
          case detail::Number::Kind::i64:
            t.kind = Token::Kind::integer;
            t.integer = n.i;
            break;
          case detail::Number::Kind::u64:
            t.kind = Token::Kind::unsigned_integer;
            t.unsigned_integer = n.u;
            break;
          case detail::Number::Kind::f64:
            t.kind = Token::Kind::floating;
            t.floating = n.f;
            break;
        }
        return t;
      }
    }
  }

  // Positions the cursor before the next element without reading it; the caller must consume that
  // element before calling again. For `[1,2]` the calls return true, true after the first comma,
  // then false with the level popped.
  Result<bool> array_next() override {
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_list));
    // Tested before the first-element flag, so `[]` ends at once. A bracket after a comma never
    // gets here, because that case is caught below as a trailing comma.
    if (c_.peek() == ']') {
      c_.advance();
      first_.pop_back();
      return false;
    }
    // The first element needs no comma. Whether a value really stands here is left to the read
    // that follows, so `[,` fails there.
    if (first_.back()) {
      first_.back() = false;
      return true;
    }
    if (c_.peek() != ',') return syntax(c_.fail_here(msg::expected_list_comma));
    c_.advance();
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_value));
    if (c_.peek() == ']') return syntax(c_.fail_here(msg::trailing_comma));
    return true;
  }

  // Same protocol as array_next, but it also reads the key and its colon, leaving the cursor
  // before the value. The returned view points into key_, which the next key overwrites, including
  // a key of an object nested in the value.
  Result<std::optional<std::string_view>> object_next() override {
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_object));
    if (c_.peek() == '}') {
      c_.advance();
      first_.pop_back();
      return std::optional<std::string_view>();
    }
    if (first_.back()) {
      first_.back() = false;
    } else {
      if (c_.peek() != ',') return syntax(c_.fail_here(msg::expected_object_comma));
      c_.advance();
      c_.skip_ws();
      if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_value));
      if (c_.peek() == '}') return syntax(c_.fail_here(msg::trailing_comma));
    }
    if (c_.peek() != '"') return syntax(c_.fail_here(msg::key_must_be_string));
    std::string_view key;
    if (!c_.read_string(key)) return syntax(false);
    key_.assign(key);  // the value's own strings may reuse the cursor's buffer
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_object));
    if (c_.peek() != ':') return syntax(c_.fail_here(msg::expected_colon));
    c_.advance();
    return std::optional<std::string_view>(key_);
  }

  // Starts from the levels already open, so a skipped value meets the same nesting limit as one
  // that is read.
  Status skip() override {
    if (!c_.skip_value(depth())) return syntax(false);
    return {};
  }

  Status skip_at_any_depth() override {
    // Counted from far below zero, the iterative skip never meets the limit: a value within
    // any text that fits in memory opens fewer levels than this.
    constexpr int kNoLimit = std::numeric_limits<int>::min() / 2;
    if (!c_.skip_value(kNoLimit)) return syntax(false);
    return {};
  }

  // The value is consumed whole by the parser, so first_ is not touched; passing depth() makes its
  // levels count on top of those already open.
  Result<Json> capture() override {
    Json out;
    if (!detail::parse_value(c_, out, depth())) return syntax(false);
    return out;
  }

  // Called when the last field has been read but array_next has not been asked again, so the
  // separator or bracket is still ahead. After `1` in `[1]` it closes the level; `[1,]` is a
  // trailing comma and `[1,2]` has trailing characters. The count is not needed in text.
  Status end_positional(size_t) override {
    c_.skip_ws();
    if (c_.at_end()) return syntax(c_.fail_eof(msg::eof_list));
    if (c_.peek() == ']') {
      c_.advance();
      first_.pop_back();
      return {};
    }
    if (c_.peek() != ',') return syntax(c_.fail_here(msg::expected_list_comma));
    c_.advance();
    c_.skip_ws();
    if (!c_.at_end() && c_.peek() == ']') return syntax(c_.fail_here(msg::trailing_comma));
    return syntax(c_.fail_here(msg::trailing_characters));
  }

  Status finish() override {
    c_.skip_ws();
    if (!c_.at_end()) return syntax(c_.fail_here(msg::trailing_characters));
    return {};
  }

  // Adds the position reached so far. Cursor failures bypass this through syntax(), so a message
  // should not pass through here once it already has a position.
  std::string error(std::string_view message) const override {
    return std::string(message) + c_.position_suffix(c_.offset());
  }

 private:
  // The cursor's failure, with its position.
  std::unexpected<std::string> syntax(bool) const { return base::fail(c_.error()); }

  // The levels open, as the cursor's limit counts them.
  int depth() const { return static_cast<int>(first_.size()) + unused_levels_; }

  // Holds the read position and the last syntax error, which syntax() turns into a result.
  detail::Cursor c_;
  int unused_levels_;        // kMaxDepth less this source's limit
  std::vector<bool> first_;  // per open array or object: no element read yet
  // Backing storage for the view object_next returns.
  std::string key_;
};

// ---- a parsed value ----
template <class J>
class ValueSource final : public Source {
 public:
  // The root counts as announced, so next() can be called at once. Neither the value nor its parts
  // are copied here.
  explicit ValueSource(const J& value) : pending_(&value) {}

  // Needs an announced value: pending_ must not be null.
  Result<Token::Kind> peek() override { return token_of(*pending_).kind; }

  // Takes the announced value and clears pending_, so the next read needs array_next or
  // object_next first. A container gets a frame whose iterator starts at its first entry; the
  // value must not change while frames point into it.
  Result<Token> next() override {
    const J& v = *pending_;
    pending_ = nullptr;
    Token t = token_of(v);
    if (t.kind == Token::Kind::array) {
      frames_.push_back(Frame{&v, v.template get_ref<const typename J::array_t&>().begin(), {}});
    } else if (t.kind == Token::Kind::object) {
      frames_.push_back(Frame{&v, {}, v.template get_ref<const typename J::object_t&>().begin()});
    }
    return t;
  }

  Result<bool> array_next() override {
    Frame& f = frames_.back();
    if (f.element == f.node->template get_ref<const typename J::array_t&>().end()) {
      frames_.pop_back();
      return false;
    }
    // The iterator moves on before the element is read, so nested containers can push and pop
    // their own frames without disturbing this position.
    pending_ = &*f.element++;
    return true;
  }

  // The key is viewed inside the parsed value itself, so unlike the text source it stays valid
  // while nested objects are read.
  Result<std::optional<std::string_view>> object_next() override {
    Frame& f = frames_.back();
    if (f.member == f.node->template get_ref<const typename J::object_t&>().end()) {
      frames_.pop_back();
      return std::optional<std::string_view>();
    }
    const auto& [key, value] = *f.member++;
    pending_ = &value;
    return std::optional<std::string_view>(key);
  }

  // Dropping the pointer is enough: the parent's iterator has already moved past this value. Depth
  // plays no part, so the inherited skip_at_any_depth serves as well.
  Status skip() override {
    pending_ = nullptr;
    return {};
  }

  Result<Json> capture() override {
    const J& v = *pending_;
    pending_ = nullptr;
    // A deep copy, independent of the input. From an OrderedJson it is also a conversion, and
    // object members then come in key order, not in insertion order.
    return Json(v);
  }

  // Reports the array's full length, not the number of extras: a record of two fields given three
  // elements says "invalid length 3".
  Status end_positional(size_t) override {
    Frame& f = frames_.back();
    const auto& items = f.node->template get_ref<const typename J::array_t&>();
    if (f.element != items.end()) {
      return fail(detail::invalid_length(items.size(), "fewer elements in array"));
    }
    frames_.pop_back();
    return {};
  }

  Status finish() override { return {}; }

  std::string error(std::string_view message) const override { return std::string(message); }

 private:
  // An open container. Just the iterator matching the node's type is set; the other is
  // value-initialised and must not be used.
  struct Frame {
    const J* node;
    typename J::array_t::const_iterator element;
    typename J::object_t::const_iterator member;
  };

  static Token token_of(const J& v) {
    Token t;
    switch (v.type()) {
      case nlohmann::json::value_t::null:
      case nlohmann::json::value_t::discarded:
      case nlohmann::json::value_t::binary: break;  // never read from JSON text
      case nlohmann::json::value_t::boolean:
        t.kind = Token::Kind::boolean;
        t.boolean = v.template get<bool>();
        break;
      case nlohmann::json::value_t::number_integer:
        t.kind = Token::Kind::integer;
        t.integer = v.template get<int64_t>();
        break;
      // Unsigned storage is normalised so that both sources agree on kinds: a stored 5 becomes
      // Kind::integer, and 9223372036854775808, one above the i64 maximum, stays unsigned_integer.
      // The integer readers rely on this split.
      case nlohmann::json::value_t::number_unsigned: {
        const auto u = v.template get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
          t.kind = Token::Kind::integer;
          t.integer = static_cast<int64_t>(u);
        } else {
          t.kind = Token::Kind::unsigned_integer;
          t.unsigned_integer = u;
        }
        break;
      }
      case nlohmann::json::value_t::number_float:
        t.kind = Token::Kind::floating;
        t.floating = v.template get<double>();
        break;
      case nlohmann::json::value_t::string:
        t.kind = Token::Kind::string;
        t.string = v.template get_ref<const typename J::string_t&>();
        break;
      case nlohmann::json::value_t::array: t.kind = Token::Kind::array; break;
      case nlohmann::json::value_t::object: t.kind = Token::Kind::object; break;
    }
    return t;
  }

  // The value announced but not yet read; null once consumed. Not owned.
  const J* pending_;
  // Open containers, innermost last.
  std::vector<Frame> frames_;
};

}  // namespace

std::unique_ptr<Source> text_source(std::string_view text) { return std::make_unique<TextSource>(text, kMaxDepth); }
std::unique_ptr<Source> text_source(std::string_view text, TextSourceOptions options) {
  // Clamping keeps unused_levels_ from 0 to kMaxDepth - 1: a limit of 0 or less becomes 1, and one
  // above kMaxDepth becomes kMaxDepth.
  return std::make_unique<TextSource>(text, std::clamp(options.max_depth, 1, kMaxDepth));
}
std::unique_ptr<Source> value_source(const Json& value) { return std::make_unique<ValueSource<Json>>(value); }
std::unique_ptr<Source> value_source(const OrderedJson& value) {
  return std::make_unique<ValueSource<OrderedJson>>(value);
}

// ---- plain values ----
Result<std::string> json_read(Source& in, Tag<std::string>) {
  const Token t = BASE_TRY(in.next());
  if (t.kind != Token::Kind::string) return in.invalid_type(t, "a string");
  return std::string(t.string);
}

Result<bool> json_read(Source& in, Tag<bool>) {
  const Token t = BASE_TRY(in.next());
  if (t.kind != Token::Kind::boolean) return in.invalid_type(t, "a boolean");
  return t.boolean;
}

Result<int64_t> json_read(Source& in, Tag<int64_t>) {
  const Token t = BASE_TRY(in.next());
  if (t.kind == Token::Kind::integer) return t.integer;
  // This kind means the integer is above i64's range, so it is a value error and not a type error.
  if (t.kind == Token::Kind::unsigned_integer) return in.invalid_value(t, "i64");
  return in.invalid_type(t, "i64");
}

// Accepts both integer kinds, since values up to the i64 maximum arrive as Kind::integer. A
// floating token is refused as a type error, even when it is whole.
Result<uint64_t> json_read(Source& in, Tag<uint64_t>) {
  const Token t = BASE_TRY(in.next());
  if (t.kind == Token::Kind::unsigned_integer) return t.unsigned_integer;
  if (t.kind == Token::Kind::integer) {
    if (t.integer < 0) return in.invalid_value(t, "u64");
    return static_cast<uint64_t>(t.integer);
  }
  return in.invalid_type(t, "u64");
}

Result<uint32_t> json_read(Source& in, Tag<uint32_t>) {
  const Token t = BASE_TRY(in.next());
  // The comparison is done in 64 bits, so 4294967295 passes and 4294967296 is refused instead of
  // wrapping to 0.
  if (t.kind == Token::Kind::integer && t.integer >= 0 && t.integer <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(t.integer);
  }
  if (t.kind == Token::Kind::integer || t.kind == Token::Kind::unsigned_integer) return in.invalid_value(t, "u32");
  return in.invalid_type(t, "u32");
}

// Integers are accepted too. Beyond 2^53 they may round: 9007199254740993 becomes
// 9007199254740992.
Result<double> json_read(Source& in, Tag<double>) {
  const Token t = BASE_TRY(in.next());
  switch (t.kind) {
    case Token::Kind::floating: return t.floating;
    case Token::Kind::integer: return static_cast<double>(t.integer);
    case Token::Kind::unsigned_integer: return static_cast<double>(t.unsigned_integer);
    default: return in.invalid_type(t, "f64");
  }
}

Result<Json> json_read(Source& in, Tag<Json>) { return in.capture(); }

namespace detail {

std::string invalid_length(size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string record_expectation(std::string_view name, size_t fields) {
  return "struct " + std::string(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

RecordTable::RecordTable(std::string name) : name_(std::move(name)) {}
RecordTable::RecordTable(const RecordTable&) = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(const RecordTable&) = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;
RecordTable::~RecordTable() = default;

void RecordTable::add_field(Field field) { fields_.push_back(std::move(field)); }

// The object form takes two passes: own fields are read as their keys arrive, while entries of
// flattened records are captured and read after the object has closed. On failure `out` may be
// partly filled, so the caller must discard it, as Record::read does.
Status RecordTable::read_into(Source& in, void* out) const {
  const Token open = BASE_TRY(in.next());
  if (open.kind == Token::Kind::object) {
    // Indexed by table position. Flattened fields are marked in the second pass, not while keys
    // arrive.
    std::vector<bool> seen(fields_.size());
    std::vector<std::pair<size_t, Json>> kept;  // entries of flattened records
    while (auto key = BASE_TRY(in.object_next())) {
      const size_t i = find(*key);
      // find returns the table's size for a key that names no field. With rest_ set such a key is
      // collected, and the skip option has no effect.
      if (i == fields_.size()) {
        if (rest_) {
          // Copied before the value is read, because the key is just a view owned by the source.
          std::string name(*key);
          rest_(out).insert_or_assign(std::move(name), BASE_TRY(in.capture()));
        } else {
          BASE_TRY_VOID(skip_any_depth_ ? in.skip_at_any_depth() : in.skip());
        }
      } else if (fields_[i].flattened) {
        // Repeats are kept as well; they are refused in the second pass, after this record's own
        // required fields have been checked.
        kept.emplace_back(i, BASE_TRY(in.capture()));
      } else {
        if (seen[i]) return in.fail("duplicate field `" + std::string(*key) + "`");
        seen[i] = true;
        BASE_TRY_VOID(fields_[i].read(in, out));
      }
    }
    BASE_TRY_VOID(check_required(in, seen, false));
    for (const auto& [i, value] : kept) {
      if (seen[i]) return in.fail("duplicate field `" + fields_[i].key + "`");
      seen[i] = true;
      // Views `value` inside kept, which outlives this source.
      auto source = value_source(value);
      auto status = fields_[i].read(*source, out);
      // A message from the parsed value has no position, so failing through `in` adds the object's
      // end exactly once for text.
      if (!status) return in.fail(status.error());
    }
    return check_required(in, seen, true);
  }
  // An array for a record with flattened fields, or one marked object_only, falls through to the
  // type error.
  if (open.kind == Token::Kind::array && !object_only_ && !has_flattened()) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (!BASE_TRY(in.array_next())) {
        // The array ended before field i, so the remaining fields must all be optional_trailing.
        // The length reported is the position of the first that is not: for fields required,
        // optional_trailing, optional and the array `[1]`, i is 1, field 1 passes and field 2
        // fails with "invalid length 2".
        for (size_t j = i; j < fields_.size(); ++j) {
          if (fields_[j].presence != Presence::optional_trailing) {
            return in.fail(invalid_length(j, record_expectation(name_, fields_.size())));
          }
        }
        return {};
      }
      BASE_TRY_VOID(fields_[i].read(in, out));
    }
    // All fields were read without meeting the closing bracket, so it must come now.
    return in.end_positional(fields_.size());
  }
  return in.invalid_type(open, "struct " + name_);
}

// Both keys of a field give the same index, which is how giving both counts as a duplicate. The
// first match in table order wins.
size_t RecordTable::find(std::string_view key) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Without the empty check, a JSON key "" would match a field that has no second key.
    if (fields_[i].key == key || (!fields_[i].second_key.empty() && fields_[i].second_key == key)) return i;
  }
  return fields_.size();
}

// Checks one group at a time, own or flattened fields, since the two are complete at different
// moments. The first gap in table order is the one reported.
Status RecordTable::check_required(const Source& in, const std::vector<bool>& seen, bool flattened) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].flattened == flattened && !seen[i] && fields_[i].presence == Presence::required) {
      return in.fail("missing field `" + fields_[i].key + "`");
    }
  }
  return {};
}

bool RecordTable::has_flattened() const {
  for (const auto& f : fields_) {
    if (f.flattened) return true;
  }
  return false;
}

// Two names are joined by "or", more are listed after "one of", and a single name stands alone in
// backticks.
std::string unknown_variant(std::string_view found, std::span<const std::string_view> names) {
  std::string out = "unknown variant `" + std::string(found) + "`, expected ";
  if (names.size() == 2) return out + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  if (names.size() > 2) out += "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

// Returns the name without checking it against the known variants; Variants::read does that. An
// object is a type error unless allow_unit_object is set.
Result<std::string> read_variant_name(Source& in, bool allow_unit_object) {
  const Token t = BASE_TRY(in.next());
  if (t.kind == Token::Kind::string) return std::string(t.string);
  if (t.kind != Token::Kind::object || !allow_unit_object) return in.invalid_type(t, "variant identifier");
  // {"name": null}
  const auto key = BASE_TRY(in.object_next());
  if (!key) return in.fail(invalid_length(0, "map with a single key"));
  // Copied because reading on may invalidate the key's view.
  std::string name(*key);
  const Token value = BASE_TRY(in.next());
  if (value.kind != Token::Kind::null) return in.invalid_type(value, "null");
  // Also reads the closing brace when there is one key. Reading stops at a second key, so the
  // length is given as 2 even if more follow.
  if (BASE_TRY(in.object_next())) return in.fail(invalid_length(2, "map with a single key"));
  return name;
}

}  // namespace detail

}  // namespace base::json
