#include "api/request_records.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/fs.h"

namespace pelnor::api {

namespace {

constexpr std::string_view kSyntaxLeadIn = "Failed to parse the request body as JSON: ";
constexpr std::string_view kFitLeadIn = "Failed to deserialize the JSON body into the target type: ";

using base::json::Json;
using base::json::Source;
using base::json::Token;

// The keys of the request records whose values are paths or file names.
constexpr std::array<std::string_view, 3> kPathKeys = {"file_path", "folder", "template"};

// Passes every call to the text source and keeps the path of the value being read, so that a
// record's failure can name it. A failure raised through error() is a record's (the value does
// not fit); the text source's own failures are syntax.
class PathSource final : public Source {
 public:
  // `positional_keys`: the record's keys in the order of its array form, whose elements are
  // named by their place alone.
  PathSource(Source& in, std::span<const std::string> positional_keys) : in_(in), positional_keys_(positional_keys) {}

  base::Result<Token::Kind> peek() override {
    enter();
    return in_.peek();
  }

  base::Result<Token> next() override {
    enter();
    Token t = BASE_TRY(in_.next());
    if (t.kind == Token::Kind::array || t.kind == Token::Kind::object) {
      levels_.emplace_back().array = t.kind == Token::Kind::array;
    }
    // A path or file name that names nothing on disk is refused before any check on it.
    if (t.kind == Token::Kind::string && names_a_file() && !base::path_text_is_nameable(t.string)) {
      return std::unexpected(error("the path contains a NUL character"));
    }
    return t;
  }

  base::Result<bool> array_next() override {
    const bool more = BASE_TRY(in_.array_next());
    Level& level = levels_.back();
    if (!more) {
      levels_.pop_back();
      return false;
    }
    level.index = level.count++;
    level.entered = false;
    return true;
  }

  base::Result<std::optional<std::string_view>> object_next() override {
    auto key = BASE_TRY(in_.object_next());
    Level& level = levels_.back();
    if (!key) {
      levels_.pop_back();
      return key;
    }
    level.key.assign(*key);
    level.entered = false;
    return key;
  }

  base::Status skip() override {
    enter();
    return in_.skip();
  }

  base::Status skip_at_any_depth() override {
    enter();
    return in_.skip_at_any_depth();
  }

  base::Result<Json> capture() override {
    enter();
    return in_.capture();
  }

  base::Status end_positional(size_t count) override {
    BASE_TRY_VOID(in_.end_positional(count));
    levels_.pop_back();
    return {};
  }

  base::Status finish() override { return in_.finish(); }

  std::string error(std::string_view message) const override {
    refused_ = true;
    const std::string path = this->path();
    return path.empty() ? in_.error(message) : path + ": " + in_.error(message);
  }

  // Whether the failure came from a record rather than the text.
  bool refused() const { return refused_; }

 private:
  struct Level {
    bool array = false;
    std::string key;   // objects: the key last read
    size_t index = 0;  // arrays: the element last begun
    size_t count = 0;
    bool entered = false;  // the value of `key` or `index` is being read
  };

  // Whether the value being read is a path or a file name: the value of one of the record
  // keys that hold one, in either of the record's forms, or an element of an array under such
  // a key.
  bool names_a_file() const {
    const auto is_path_key = [](std::string_view key) { return std::ranges::find(kPathKeys, key) != kPathKeys.end(); };
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
      if (!level->array) return is_path_key(level->key);
    }
    // The body is the record's array form: its elements are the fields in order.
    if (levels_.empty() || !levels_.front().entered) return false;
    const std::size_t place = levels_.front().index;
    return place < positional_keys_.size() && is_path_key(positional_keys_[place]);
  }

  // The value after the last key or element has begun: it is now part of the path. A key met
  // twice is refused before its value begins, so the record's own path is named.
  void enter() {
    if (!levels_.empty()) levels_.back().entered = true;
  }

  std::string path() const {
    std::string out;
    for (const Level& level : levels_) {
      if (!level.entered) break;
      if (level.array) {
        out += "[" + std::to_string(level.index) + "]";
      } else {
        if (!out.empty()) out += ".";
        out += level.key;
      }
    }
    return out;
  }

  Source& in_;
  std::span<const std::string> positional_keys_;
  std::vector<Level> levels_;
  mutable bool refused_ = false;
};

template <class T>
std::vector<std::string> keys_of() {
  const base::json::OrderedJson fields = record_json(T{});
  std::vector<std::string> keys;
  for (const auto& field : fields.items()) keys.push_back(field.key());
  return keys;
}

template <class T>
std::expected<RequestRecord, RecordRefusal> read_as(std::string_view body) {
  auto record = read_request_body<T>(body);
  if (!record) return std::unexpected(std::move(record).error());
  return RequestRecord(std::move(*record));
}

struct Reader {
  std::string_view name;
  std::expected<RequestRecord, RecordRefusal> (*read)(std::string_view body);
  std::vector<std::string> (*keys)();
};

template <size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<Reader, sizeof...(I)>{Reader{std::variant_alternative_t<I, RequestRecord>::kName,
                                                 &read_as<std::variant_alternative_t<I, RequestRecord>>,
                                                 &keys_of<std::variant_alternative_t<I, RequestRecord>>}...};
}

constexpr auto kReaders = make_readers(std::make_index_sequence<std::variant_size_v<RequestRecord>>());

const Reader* find_reader(std::string_view record) {
  for (const Reader& reader : kReaders) {
    if (reader.name == record) return &reader;
  }
  return nullptr;
}

}  // namespace

namespace detail {

std::span<const std::string> record_keys(std::string_view record) {
  // Each record's keys, in declaration order, which is the order of its array form.
  static const auto keys = [] {
    std::array<std::vector<std::string>, kReaders.size()> out;
    for (std::size_t i = 0; i < kReaders.size(); ++i) out[i] = kReaders[i].keys();
    return out;
  }();
  for (std::size_t i = 0; i < kReaders.size(); ++i) {
    if (kReaders[i].name == record) return keys[i];
  }
  return {};
}

std::expected<void, RecordRefusal> read_body(std::string_view body, std::string_view record,
                                             const std::function<base::Status(base::json::Source&)>& read) {
  auto text = base::json::text_source(body, {.max_depth = kRequestBodyMaxDepth});
  PathSource in(*text, record_keys(record));
  // Nothing but white space may follow the value: a body with more in it is not the one its
  // sender meant.
  auto status = read(in);
  if (status) status = in.finish();
  if (status) return {};
  if (in.refused()) return std::unexpected(RecordRefusal{422, std::string(kFitLeadIn) + status.error()});
  return std::unexpected(RecordRefusal{400, std::string(kSyntaxLeadIn) + status.error()});
}

}  // namespace detail

std::expected<RequestRecord, RecordRefusal> read_request_record(std::string_view record, std::string_view body) {
  const Reader* reader = find_reader(record);
  if (reader == nullptr) return std::unexpected(RecordRefusal{500, "no request record named `" + std::string(record) + "`"});
  return reader->read(body);
}

bool is_request_record(std::string_view record) { return find_reader(record) != nullptr; }

std::string_view request_record_name(const RequestRecord& record) {
  return std::visit([](const auto& r) { return std::remove_cvref_t<decltype(r)>::kName; }, record);
}

base::json::OrderedJson request_record_json(const RequestRecord& record) {
  return std::visit([](const auto& r) { return record_json(r); }, record);
}

}  // namespace pelnor::api
