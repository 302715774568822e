#pragma once
// Typed readers of JSON records, written once over two kinds of input: JSON text (stores on
// disk, built-in documents) and an already parsed value (command arguments).
//
// The rules every record follows:
//  - Object form: keys matched exactly, in any order; unknown keys skipped (their value must
//    still be well-formed); a field's key given twice is refused at its second occurrence
//    with "duplicate field `k`"; when the object ends, required fields are checked in table
//    order ("missing field `k`"); absent optional fields keep the value the struct's member
//    initializer gives; std::optional members read null as absent.
//  - Positional form: an array of the field values in table order. An array that ends
//    before a field without a positional default is refused with "invalid length P,
//    expected struct X with N elements" (P the field's position from 0). Extra values are
//    "trailing characters" in text and "invalid length N, expected fewer elements in array"
//    in a parsed value.
//  - Any other kind is "invalid type: FOUND, expected struct X". No value is converted
//    between JSON kinds; an integer out of the field's range is "invalid value: ...".
//  - Messages raised while reading text end with " at line L column C", naming the last
//    byte read (for a repeated key, the `:` after it; for a missing field, the closing `}`);
//    messages raised while reading a parsed value have no position.
//  - A reader returns the whole record or one message, never part of a record.
//
// Opt-in per table (each leaves the rules above as they are for tables that do not ask):
//  - `also(key)`: a second key for the field declared last; giving both keys is a repeated
//    key, refused at the second one met ("duplicate field `<the key met second>`").
//  - `rest(member)`: every key that no field names is collected into a map member, in byte
//    order, a repeated one keeping its last value; such keys are never "duplicate".
//  - `object_only()`: the record has no positional form; an array is "invalid type".
//  - `skip_unknown_at_any_depth()`: values of unknown keys are skipped without the nesting
//    limit (the skip is iterative, so this costs no stack).
// And per text source: `text_source(text, {.max_depth = N})` lowers the nesting limit for
// everything read from that text (the record's own levels, captured values, skipped values).
//
// Making a type readable: declare, in the type's namespace,
//     base::Result<SpaceRef> json_read(base::json::Source& in, base::json::Tag<SpaceRef>);
// and define it with a table:
//     static const auto record = base::json::Record<SpaceRef>("SpaceRef")
//                                    .required("type", &SpaceRef::type)
//                                    .required("id", &SpaceRef::id);
//     return record.read(in);
// Then read it with base::json::read_text<SpaceRef>(text) or read_value<SpaceRef>(value).
// Strings, booleans, integers, doubles, std::optional, std::vector, std::map with string
// keys, Json values and enums listed with `Variants` are readable already.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace base::json {

template <class T>
struct Tag {};

// One value token, as the record readers see it.
struct Token {
  enum class Kind : uint8_t { null, boolean, integer, unsigned_integer, floating, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  int64_t integer = 0;            // Kind::integer: every integer that fits i64
  uint64_t unsigned_integer = 0;  // Kind::unsigned_integer: integers above i64's range
  double floating = 0;
  std::string_view string;        // valid until the next call on the source
};
// "string \"abc\"", "integer `5`", "sequence", ...
std::string describe(const Token& token);

// Where a record is read from: JSON text or a parsed value.
class Source {
 public:
  virtual ~Source() = default;
  // The kind of the next value, without reading it (whitespace skipped; syntax errors in text).
  virtual Result<Token::Kind> peek() = 0;
  // Reads the next value: a scalar whole, an array or object only its opening.
  virtual Result<Token> next() = 0;
  // Inside an array: whether another element follows; false after reading the closing `]`.
  virtual Result<bool> array_next() = 0;
  // Inside an object: the next key (its `:` read too), or nothing after reading the closing `}`.
  virtual Result<std::optional<std::string_view>> object_next() = 0;
  // Skips the next value whole.
  virtual Status skip() = 0;
  // Skips the next value whole, however deep it nests.
  virtual Status skip_at_any_depth() { return skip(); }
  // Reads the next value whole as a parsed value.
  virtual Result<Json> capture() = 0;
  // After the last field of a positional record that read `count` elements: the array must end.
  virtual Status end_positional(size_t count) = 0;
  // After the top-level value: only whitespace may follow in text ("trailing characters").
  virtual Status finish() = 0;
  // `message` with the position of what was read last (text) or as it stands (parsed value).
  virtual std::string error(std::string_view message) const = 0;

  std::unexpected<std::string> fail(std::string_view message) const { return base::fail(error(message)); }
  // "invalid type: FOUND, expected WHAT"
  std::unexpected<std::string> invalid_type(const Token& found, std::string_view expected) const;
  // "invalid value: FOUND, expected WHAT"
  std::unexpected<std::string> invalid_value(const Token& found, std::string_view expected) const;
};

// Sources for the two kinds of input. The input must outlive the source.
struct TextSourceOptions {
  // Arrays and objects nest at most this deep (1 to kMaxDepth); the 128 of kMaxDepth by default.
  int max_depth = kMaxDepth;
};
std::unique_ptr<Source> text_source(std::string_view text);
std::unique_ptr<Source> text_source(std::string_view text, TextSourceOptions options);
std::unique_ptr<Source> value_source(const Json& value);
std::unique_ptr<Source> value_source(const OrderedJson& value);

// ---- readers of plain values ("a string", "a boolean", "i64", "u64", "u32", "f64") ----
Result<std::string> json_read(Source& in, Tag<std::string>);
Result<bool> json_read(Source& in, Tag<bool>);
Result<int64_t> json_read(Source& in, Tag<int64_t>);
Result<uint64_t> json_read(Source& in, Tag<uint64_t>);
Result<uint32_t> json_read(Source& in, Tag<uint32_t>);
Result<double> json_read(Source& in, Tag<double>);
// Any JSON value.
Result<Json> json_read(Source& in, Tag<Json>);

// null, or the value.
template <class T>
Result<std::optional<T>> json_read(Source& in, Tag<std::optional<T>>) {
  if (BASE_TRY(in.peek()) == Token::Kind::null) {
    BASE_TRY(in.next());
    return std::optional<T>();
  }
  return std::optional<T>(BASE_TRY(json_read(in, Tag<T>{})));
}

// A list: every element read in order; the first failing element fails the whole list.
template <class T>
Result<std::vector<T>> json_read(Source& in, Tag<std::vector<T>>) {
  const Token open = BASE_TRY(in.next());
  if (open.kind != Token::Kind::array) return in.invalid_type(open, "a sequence");
  std::vector<T> out;
  while (BASE_TRY(in.array_next())) out.push_back(BASE_TRY(json_read(in, Tag<T>{})));
  return out;
}

// An object read as a map from key to value; a repeated key keeps the later value.
template <class T>
Result<std::map<std::string, T>> json_read(Source& in, Tag<std::map<std::string, T>>) {
  const Token open = BASE_TRY(in.next());
  if (open.kind != Token::Kind::object) return in.invalid_type(open, "a map");
  std::map<std::string, T> out;
  while (auto key = BASE_TRY(in.object_next())) {
    std::string name(*key);
    out.insert_or_assign(std::move(name), BASE_TRY(json_read(in, Tag<T>{})));
  }
  return out;
}

// ---- enumerations read by variant name ----
template <class E>
struct Variant {
  std::string_view name;
  E value;
};

namespace detail {
// "unknown variant `x`, expected `a` or `b`" / "expected one of `a`, `b`, `c`"
std::string unknown_variant(std::string_view found, std::span<const std::string_view> names);
// The variant name of a string, or of an object whose only key is the name with the value null.
Result<std::string> read_variant_name(Source& in, bool allow_unit_object);
}  // namespace detail

// The variant names of an enumeration, in order:
//   static constexpr base::json::Variants<ConnectorKind, 2> kinds{{{"http", ConnectorKind::http}, ...}};
//   return kinds.read(in);
template <class E, size_t N>
struct Variants {
  std::array<Variant<E>, N> variants;

  // `allow_unit_object`: also accept {"name": null}.
  Result<E> read(Source& in, bool allow_unit_object = false) const {
    const std::string name = BASE_TRY(detail::read_variant_name(in, allow_unit_object));
    for (const auto& v : variants) {
      if (v.name == name) return v.value;
    }
    std::array<std::string_view, N> names;
    for (size_t i = 0; i < N; ++i) names[i] = variants[i].name;
    return in.fail(detail::unknown_variant(name, names));
  }
  std::string_view name_of(E value) const {
    for (const auto& v : variants) {
      if (v.value == value) return v.name;
    }
    return {};
  }
};

// ---- records ----
enum class Presence {
  required,          // must be given
  optional,          // may be left out of an object; must be given in the positional form
  optional_trailing  // may be left out of an object, and off the end of the positional form
};

namespace detail {
std::string invalid_length(size_t length, std::string_view expected);
std::string record_expectation(std::string_view name, size_t fields);  // "struct X with N elements"

// The field table of a record and its reading, the same for every record type: fields write
// through a pointer to the record being read, so that the reading itself is compiled once.
class RecordTable {
 public:
  // Reads a field's value into the record at `out`.
  using FieldRead = std::function<Status(Source&, void*)>;
  struct Field {
    std::string key;
    Presence presence;
    FieldRead read;
    bool flattened = false;
    std::string second_key = {};  // empty: none
  };

  // Out of line, with the field appending: every record's table shares one copy of them.
  explicit RecordTable(std::string name);
  RecordTable(const RecordTable&);
  RecordTable(RecordTable&&) noexcept;
  RecordTable& operator=(const RecordTable&);
  RecordTable& operator=(RecordTable&&) noexcept;
  ~RecordTable();

  void add_field(Field field);

  // Reads the record's object or positional form into `out`, a value-initialised record.
  Status read_into(Source& in, void* out) const;

  std::string name_;
  std::vector<Field> fields_;
  std::function<std::map<std::string, Json>&(void*)> rest_;
  bool object_only_ = false;
  bool skip_any_depth_ = false;

 private:
  size_t find(std::string_view key) const;
  Status check_required(const Source& in, const std::vector<bool>& seen, bool flattened) const;
  bool has_flattened() const;
};
}  // namespace detail

template <class T>
class Record {
 public:
  explicit Record(std::string name) : table_(std::move(name)) {}

  template <class F>
  Record&& required(std::string key, F T::*member) && {
    return std::move(*this).field(std::move(key), member, Presence::required);
  }
  template <class F>
  Record&& optional(std::string key, F T::*member, Presence presence = Presence::optional) && {
    return std::move(*this).field(std::move(key), member, presence);
  }
  template <class F>
  Record&& field(std::string key, F T::*member, Presence presence) && {
    table_.add_field({std::move(key), presence, [member](Source& in, void* out) -> Status {
                        static_cast<T*>(out)->*member = BASE_TRY(json_read(in, Tag<F>{}));
                        return {};
                      }});
    return std::move(*this);
  }
  // A second key for the field declared last.
  Record&& also(std::string key) && {
    table_.fields_.back().second_key = std::move(key);
    return std::move(*this);
  }
  // Keys that name no field, with their values, collected into `member` (the last value of a
  // repeated key staying).
  Record&& rest(std::map<std::string, Json> T::*member) && {
    table_.rest_ = [member](void* out) -> std::map<std::string, Json>& { return static_cast<T*>(out)->*member; };
    return std::move(*this);
  }
  // No positional form.
  Record&& object_only() && {
    table_.object_only_ = true;
    return std::move(*this);
  }
  // Values of unknown keys skipped without the nesting limit.
  Record&& skip_unknown_at_any_depth() && {
    table_.skip_any_depth_ = true;
    return std::move(*this);
  }

  // The fields of `record` stand in this record's object, beside its own keys. As a record
  // within the object, they are read once the object has ended and this record's own fields
  // are complete: their entries are kept aside in the order they come and read as parsed
  // values, so their messages carry the position of the object's end. Such records have
  // no positional form.
  template <class S>
  Record&& flatten(S T::*member, const Record<S>& record) && {
    for (const auto& f : record.table_.fields_) {
      table_.add_field({f.key, f.presence,
                        [member, read = f.read](Source& in, void* out) {
                          return read(in, &(static_cast<T*>(out)->*member));
                        },
                        /*flattened=*/true});
    }
    return std::move(*this);
  }

  Result<T> read(Source& in) const {
    T out{};
    BASE_TRY_VOID(table_.read_into(in, &out));
    return out;
  }

  const std::string& name() const { return table_.name_; }

 private:
  template <class>
  friend class Record;

  detail::RecordTable table_;
};

// ---- entry points ----
// Reads a whole JSON text as T; nothing but whitespace may follow.
template <class T>
Result<T> read_text(std::string_view text) {
  auto in = text_source(text);
  T out = BASE_TRY(json_read(*in, Tag<T>{}));
  BASE_TRY_VOID(in->finish());
  return out;
}
// Reads an already parsed value as T.
template <class T>
Result<T> read_value(const Json& value) {
  auto in = value_source(value);
  return json_read(*in, Tag<T>{});
}
template <class T>
Result<T> read_value(const OrderedJson& value) {
  auto in = value_source(value);
  return json_read(*in, Tag<T>{});
}

}  // namespace base::json
