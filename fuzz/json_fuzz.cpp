// Fuzzes the JSON reader, the writer and the record readers.
// Checks: nothing crashes; what parses writes, and what is written parses back to an equal
// value and writes the same text again; a record that reads from text reads the same from
// the parsed value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "base/json.h"
#include "base/json_record.h"

namespace fuzz_records {

// Parses the input once, then checks it along two paths. The parsed value is written and parsed
// again in both styles, and the same text is read into records, once straight from the text and
// once from the parsed value. The json_read overloads sit beside their types in fuzz_records and
// are picked by the Tag of the type wanted. Row, Pair and Mode exist to give the record reader
// different field shapes to handle. A broken rule ends in abort, which the fuzzer records as a
// crash.
enum class Mode { fast, slow };

struct Inner {
  bool on = true;
  uint64_t count = 0;
  std::optional<std::string> note;
  bool operator==(const Inner&) const = default;
};

struct Row {
  std::string name;
  int64_t level = 0;
  bool flag = false;
  std::optional<double> limit;
  std::vector<std::string> tags;
  std::optional<Mode> mode;
  std::optional<std::map<std::string, uint32_t>> sizes;
  std::vector<base::json::Json> extra;
  Inner inner;
  // Compares member by member, inner included, so a field added to Row takes part in
  // check_record's comparison without further work.
  bool operator==(const Row&) const = default;
};

struct Pair {
  std::string a;
  std::optional<Mode> b;
  bool operator==(const Pair&) const = default;
};

base::Result<Mode> json_read(base::json::Source& in, base::json::Tag<Mode>) {
  static constexpr base::json::Variants<Mode, 2> modes{{{{"fast", Mode::fast}, {"slow", Mode::slow}}}};
  return modes.read(in, true);
}

base::Result<Row> json_read(base::json::Source& in, base::json::Tag<Row>) {
  // Built on the first call and reused by later ones. It has to come before record, which takes it
  // in flatten; its names on, count and note must stay distinct from Row's own.
  static const auto inner = base::json::Record<Inner>("Inner")
                                .optional("on", &Inner::on)
                                .optional("count", &Inner::count)
                                .optional("note", &Inner::note);
  static const auto record = base::json::Record<Row>("Row")
                                 .required("name", &Row::name)
                                 .required("level", &Row::level)
                                 .optional("flag", &Row::flag)
                                 .optional("limit", &Row::limit)
                                 .optional("tags", &Row::tags)
                                 .optional("mode", &Row::mode)
                                 .optional("sizes", &Row::sizes)
                                 .optional("extra", &Row::extra)
                                 .flatten(&Row::inner, inner);
  return record.read(in);
}

base::Result<Pair> json_read(base::json::Source& in, base::json::Tag<Pair>) {
  // b is declared with optional_trailing, a presence that no field of Row uses, so Pair is what
  // exercises it here.
  static const auto record = base::json::Record<Pair>("Pair")
                                 .required("a", &Pair::a)
                                 .optional("b", &Pair::b, base::json::Presence::optional_trailing);
  return record.read(in);
}

}  // namespace fuzz_records

namespace fuzz_json_fuzz {

void check(bool ok) {
  // abort stays in builds with NDEBUG, where an assert would vanish and the fuzzer would see
  // nothing.
  if (!ok) std::abort();
}

template <class T>
void check_record(std::string_view text, const base::Result<base::json::Json>& parsed) {
  const auto from_text = base::json::read_text<T>(text);
  if (!parsed) {
    // Text that does not parse as JSON must be refused by the record reader too, whatever T is.
    check(!from_text);
    return;
  }
  const auto from_value = base::json::read_value<T>(*parsed);
  // The comparison runs from text to value: when the text read succeeds, the value read must
  // succeed and be equal. When the text read fails, from_value is not looked at.
  if (from_text) {
    check(from_value.has_value());
    check(*from_text == *from_value);
  }
}

}  // namespace fuzz_json_fuzz

FUZZ_TARGET(json_fuzz) {
  using namespace fuzz_json_fuzz;
  // A view of the fuzzer's buffer with an explicit length: the bytes need no closing NUL and may
  // contain NULs.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = base::json::parse(text);
  if (parsed) {
    for (auto style : {base::json::Style::compact, base::json::Style::pretty}) {
      const std::string written = base::json::write(*parsed, style);
      const auto again = base::json::parse(written);
      // has_value is tested first, so a failed second parse aborts through check instead of
      // dereferencing an empty result.
      check(again.has_value() && *again == *parsed);
      check(base::json::write(*again, style) == written);
    }
  } else {
    check(parsed.error().find(" at line ") != std::string::npos);
  }
  // Both parsers must accept the same texts; the values they build are not compared.
  check(base::json::parse_ordered(text).has_value() == parsed.has_value());
  check_record<fuzz_records::Row>(text, parsed);
  check_record<fuzz_records::Pair>(text, parsed);
  check_record<std::vector<std::optional<fuzz_records::Mode>>>(text, parsed);
  return 0;
}
