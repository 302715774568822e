/*
 * Turns a query string into a typed record in stages: split it into decoded pairs, match these
 * against a table of expected fields, then move the values into the record. Names outside the
 * table are ignored, and the first failure ends the reading with its text as the reason. Values
 * come back in table order, so a reader's indexes must change together with its table.
 */
#include "api/queries.h"

#include <array>
#include <limits>

#include "api/replies.h"
#include "base/fs.h"
#include "base/text.h"

namespace pelnor::api {
namespace {

// Plus signs are replaced before percent decoding, so that an encoded plus survives: "a%2Bb+c"
// becomes "a+b c". The other order would turn both into spaces.
std::string form_decode(std::string_view text) {
  std::string plus_as_space(text);
  for (char& c : plus_as_space) {
    if (c == '+') c = ' ';
  }
  return base::percent_decode_lossy(plus_as_space);
}

// `path`: text that must be able to name a file (no NUL character).
enum class Kind { text, path, u64, u32 };

struct Field {
  std::string_view key;
  Kind kind;
  bool required;
};

using Value = std::variant<std::string, std::uint64_t>;

// The values of `fields` in their order, or the first reason of failure.
template <std::size_t N>
base::Result<std::array<std::optional<Value>, N>> read_fields(std::string_view query, const std::array<Field, N>& fields) {
  std::array<std::optional<Value>, N> values;
  for (auto& [name, value] : form_pairs(query)) {
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key != name) continue;
      // Tested before the value is looked at, so a repeated field is reported as a duplicate even
      // when its second value is malformed too.
      if (values[i]) return base::fail("duplicate field `" + name + "`");
      if (fields[i].kind == Kind::path && !base::path_text_is_nameable(value)) {
        return base::fail("field `" + name + "`: the path contains a NUL character");
      }
      if (fields[i].kind == Kind::text || fields[i].kind == Kind::path) {
        values[i] = std::move(value);
      } else {
        // Both integer kinds are stored as 64-bit values; the smaller limit for u32 is enforced
        // here, while parsing.
        const std::uint64_t max = fields[i].kind == Kind::u64 ? std::numeric_limits<std::uint64_t>::max()
                                                              : std::numeric_limits<std::uint32_t>::max();
        values[i] = BASE_TRY(query_integer(value, max));
      }
      break;
    }
  }
  // Runs after all pairs are read, so a bad value is reported ahead of a missing field.
  // "window_label=" counts as present, with an empty text.
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required && !values[i]) return base::fail("missing field `" + std::string(fields[i].key) + "`");
  }
  return values;
}

// Only for required text or path fields: the value is dereferenced unchecked, which holds because
// read_fields has already refused a missing one. The text is moved out, so read each slot once.
std::string text_of(std::optional<Value>& v) { return std::get<std::string>(std::move(*v)); }
std::optional<std::string> optional_text(std::optional<Value>& v) {
  if (!v) return std::nullopt;
  return std::get<std::string>(std::move(*v));
}
std::optional<std::uint64_t> optional_number(const std::optional<Value>& v) {
  if (!v) return std::nullopt;
  return std::get<std::uint64_t>(*v);
}

}  // namespace

// Splits before decoding, so an encoded "&" or "=" stays inside its name or value. Only the first
// "=" separates: "a=1&&b=x=y&c" gives ("a","1"), ("b","x=y") and ("c","").
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    pairs.emplace_back(form_decode(name), form_decode(value));
  }
  return pairs;
}

base::Result<std::uint64_t> query_integer(std::string_view text, std::uint64_t max) {
  if (text.empty()) return base::fail("cannot parse integer from empty string");
  // One leading plus is accepted, so "+5" is 5 while "+" and "++5" fail. In a query it must be
  // sent as "%2B", since a bare plus has become a space by now.
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return base::fail("invalid digit found in string");
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return base::fail("invalid digit found in string");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests n * 10 + digit > max without computing it, as that could wrap. With max 4294967295 and
    // n 429496729, digit 5 passes and digit 6 is refused. Needs a max of at least 9, or max -
    // digit could wrap.
    if (n > (max - digit) / 10) return base::fail("number too large to fit in target type");
    n = n * 10 + digit;
  }
  return n;
}

base::Result<WaitReadyQuery> read_wait_ready_query(std::string_view query) {
  static constexpr std::array<Field, 2> kFields = {{{"window_label", Kind::text, true}, {"timeout_ms", Kind::u64, false}}};
  auto v = BASE_TRY(read_fields(query, kFields));
  return WaitReadyQuery{text_of(v[0]), optional_number(v[1])};
}

base::Result<BridgeChartQuery> read_bridge_chart_query(std::string_view query) {
  static constexpr std::array<Field, 1> kFields = {{{"window_label", Kind::text, true}}};
  auto v = BASE_TRY(read_fields(query, kFields));
  return BridgeChartQuery{text_of(v[0])};
}

base::Result<BrowserExportPngQuery> read_browser_export_png_query(std::string_view query) {
  static constexpr std::array<Field, 2> kFields = {{{"window_label", Kind::text, true}, {"scale_factor", Kind::u32, false}}};
  auto v = BASE_TRY(read_fields(query, kFields));
  BrowserExportPngQuery out{text_of(v[0]), std::nullopt};
  // The narrowing loses nothing, because the u32 kind capped the number at 4294967295.
  if (auto n = optional_number(v[1])) out.scale_factor = static_cast<std::uint32_t>(*n);
  return out;
}

base::Result<ChartGetQuery> read_chart_get_query(std::string_view query) {
  // Neither field is required, so an empty query succeeds with both values absent.
  static constexpr std::array<Field, 2> kFields = {{{"path", Kind::path, false}, {"window_label", Kind::text, false}}};
  auto v = BASE_TRY(read_fields(query, kFields));
  return ChartGetQuery{optional_text(v[0]), optional_text(v[1])};
}

base::Result<QueryRecord> read_query_record(std::string_view record, std::string_view query) {
  if (record == "WaitReadyQuery") return QueryRecord(BASE_TRY(read_wait_ready_query(query)));
  if (record == "BridgeChartQuery") return QueryRecord(BASE_TRY(read_bridge_chart_query(query)));
  if (record == "BrowserExportPngQuery") return QueryRecord(BASE_TRY(read_browser_export_png_query(query)));
  if (record == "ChartGetQuery") return QueryRecord(BASE_TRY(read_chart_get_query(query)));
  // An unknown record name is no failure: it gives a default-constructed record, and the query is
  // not parsed at all.
  return QueryRecord{};
}

Reply query_refusal(std::string_view reason) {
  return failure_reply(400, "Failed to deserialize query string: " + std::string(reason));
}

}  // namespace pelnor::api
