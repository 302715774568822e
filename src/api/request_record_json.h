#pragma once
// What the three record files share: their tables' starting point, and the records as JSON,
// field by field in declaration order (what echoing handlers send back and what tests
// compare; a field without a value is written as null).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "base/json_record.h"

namespace pelnor::api::detail {

// May be left out of an object and off the end of the array form.
inline constexpr base::json::Presence kTrailing = base::json::Presence::optional_trailing;

// A record's table, named after its struct.
template <class T>
base::json::Record<T> table() {
  return base::json::Record<T>(std::string(T::kName));
}

class RecordJson {
 public:
  RecordJson& operator()(const char* key, const std::string& v) { return set(key, v); }
  RecordJson& operator()(const char* key, bool v) { return set(key, v); }
  RecordJson& operator()(const char* key, uint32_t v) { return set(key, v); }
  RecordJson& operator()(const char* key, const base::json::Json& v) { return set(key, base::json::OrderedJson(v)); }
  RecordJson& operator()(const char* key, const std::vector<std::string>& v) { return set(key, v); }
  RecordJson& operator()(const char* key, const std::vector<uint64_t>& v) { return set(key, v); }
  RecordJson& operator()(const char* key, const std::vector<base::json::Json>& v) {
    auto list = base::json::OrderedJson::array();
    for (const auto& item : v) list.push_back(base::json::OrderedJson(item));
    return set(key, std::move(list));
  }
  RecordJson& operator()(const char* key, const std::map<std::string, base::json::Json>& v) {
    auto object = base::json::OrderedJson::object();
    for (const auto& [k, item] : v) object[k] = base::json::OrderedJson(item);
    return set(key, std::move(object));
  }
  RecordJson& operator()(const char* key, const base::json::OrderedJson& v) { return set(key, v); }
  template <class T>
  RecordJson& operator()(const char* key, const std::optional<T>& v) {
    if (v) return (*this)(key, *v);
    return set(key, nullptr);
  }

  base::json::OrderedJson take() { return std::move(value_); }

 private:
  RecordJson& set(const char* key, base::json::OrderedJson v) {
    value_[key] = std::move(v);
    return *this;
  }
  base::json::OrderedJson value_ = base::json::OrderedJson::object();
};

}  // namespace pelnor::api::detail

namespace pelnor::api::record_names {
// The names a record file writes its tables with (`using namespace record_names;`).
using base::json::Presence;
using base::json::Source;
using base::json::Tag;
using detail::kTrailing;
using detail::table;
}  // namespace pelnor::api::record_names
