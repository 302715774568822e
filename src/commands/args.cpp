/*
 * Turns the arguments of a page command into C++ values, or into the message that refuses them.
 * The readers look a key up through required() or optional(), test the JSON kind where one is
 * demanded, and word failures with error(). The lookups give pointers into the request's body, and
 * Args holds the request by reference, so the request must outlive the reader. Unsigned integers,
 * alone or in lists, are range-checked in unsigned_value().
 */
#include "commands/args.h"

#include <cmath>
#include <limits>

#include "base/json.h"
#include "base/num.h"

namespace pelnor::commands {

std::string describe_json_value(const Json& value) { return base::json::found_description(value); }

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

// For the key "id" of a command "save" this gives "invalid args `id` for command `save`: " and
// then the reason. Callers pass only the reason, since a prefix of their own would appear twice.
std::string Args::error(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + request_.name + "`: " + std::string(reason);
}

// A null under the key counts as present here. For {"id": null}, text("id") therefore fails with
// "invalid type: null, expected a string" and not with the missing-key message.
base::Result<const Json*> Args::required(std::string_view key) const {
  if (key.empty()) {
    return base::fail(error(key, "command " + request_.name + " has an argument with no name with a non-optional value"));
  }
  if (request_.raw()) {
    return base::fail(error(key, "command " + request_.name + " expected a value for key " + std::string(key) +
                                     " but the IPC call used a bytes payload"));
  }
  const Json& body = request_.json();
  // A body that is an array, a string or another non-object falls through to the missing-key error
  // below.
  if (body.is_object()) {
    auto it = body.find(key);
    if (it != body.end()) return &*it;
  }
  return base::fail(error(key, "command " + request_.name + " missing required key " + std::string(key)));
}

// Absent, null and a non-object body all give a null pointer, which is a success; callers must
// test it before dereferencing. Only a bytes payload is an error.
base::Result<const Json*> Args::optional(std::string_view key) const {
  if (request_.raw()) {
    return base::fail(error(key, "command " + request_.name + " expected a value for key " + std::string(key) +
                                     " but the IPC call used a bytes payload"));
  }
  const Json& body = request_.json();
  if (!body.is_object()) return nullptr;
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return nullptr;
  return &*it;
}

base::Result<std::string> Args::text(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  if (!v->is_string()) return base::fail(error(key, invalid_type(*v, "a string")));
  return v->get<std::string>();
}

base::Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  // Only absence is forgiven: a value of the wrong kind is still an error, so a page cannot pass 5
  // for an optional text and have it ignored.
  if (v == nullptr) return std::optional<std::string>();
  if (!v->is_string()) return base::fail(error(key, invalid_type(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

base::Result<bool> Args::boolean(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  if (!v->is_boolean()) return base::fail(error(key, invalid_type(*v, "a boolean")));
  return v->get<bool>();
}

base::Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  if (v == nullptr) return std::optional<bool>();
  if (!v->is_boolean()) return base::fail(error(key, invalid_type(*v, "a boolean")));
  return std::optional<bool>(v->get<bool>());
}

base::Result<double> Args::number(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  // Integers pass this test as well as fractions, so 5 is read as 5.0; the string "5" is refused.
  if (!v->is_number()) return base::fail(error(key, invalid_type(*v, "f64")));
  return v->get<double>();
}

base::Result<std::optional<double>> Args::optional_number(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  if (v == nullptr) return std::optional<double>();
  if (!v->is_number()) return base::fail(error(key, invalid_type(*v, "f64")));
  return std::optional<double>(v->get<double>());
}

// Requires `max` to fit in T, because the casts below rely on the range check to lose no bits. For
// "u8" and 255, the value 256 gives "invalid value: integer `256`, expected u8", while 1.0 is a
// floating-point value and gives "invalid type" although it is whole.
template <class T>
base::Result<T> Args::unsigned_value(std::string_view key, const Json& v, std::string_view kind,
                                     std::uint64_t max) const {
  // Must come before the is_number_integer() test, which is also true for unsigned values; read as
  // int64_t, numbers above 9223372036854775807 would turn negative and be refused.
  if (v.is_number_unsigned()) {
    std::uint64_t n = v.get<std::uint64_t>();
    if (n > max) return base::fail(error(key, invalid_value(v, kind)));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {  // nlohmann keeps non-negative integers unsigned, so this is negative
    std::int64_t n = v.get<std::int64_t>();
    // The sign is tested before the cast: -1 cast to uint64_t is 18446744073709551615, which would
    // pass the limit used by u64().
    if (n < 0 || static_cast<std::uint64_t>(n) > max) return base::fail(error(key, invalid_value(v, kind)));
    return static_cast<T>(n);
  }
  return base::fail(error(key, invalid_type(v, kind)));
}

base::Result<std::uint32_t> Args::u32(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  return unsigned_value<std::uint32_t>(key, *v, "u32", std::numeric_limits<std::uint32_t>::max());
}

base::Result<std::optional<std::uint32_t>> Args::optional_u32(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  if (v == nullptr) return std::optional<std::uint32_t>();
  return std::optional<std::uint32_t>(
      BASE_TRY(unsigned_value<std::uint32_t>(key, *v, "u32", std::numeric_limits<std::uint32_t>::max())));
}

base::Result<std::uint64_t> Args::u64(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  return unsigned_value<std::uint64_t>(key, *v, "u64", std::numeric_limits<std::uint64_t>::max());
}

base::Result<std::optional<std::uint64_t>> Args::optional_u64(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  if (v == nullptr) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(
      BASE_TRY(unsigned_value<std::uint64_t>(key, *v, "u64", std::numeric_limits<std::uint64_t>::max())));
}

base::Result<Json> Args::json(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  return *v;
}

// Null and absent both come back as nothing; a caller that has to tell them apart needs json(),
// which returns the null itself.
base::Result<std::optional<Json>> Args::optional_json(std::string_view key) const {
  const Json* v = BASE_TRY(optional(key));
  if (v == nullptr) return std::optional<Json>();
  return std::optional<Json>(*v);
}

base::Result<std::vector<std::string>> Args::texts(std::string_view key) const {
  const Json* v = BASE_TRY(required(key));
  if (!v->is_array()) return base::fail(error(key, invalid_type(*v, "a sequence")));
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const Json& item : *v) {
    // One wrong element refuses the whole list, and the message describes that element without its
    // position. An empty array is accepted and gives an empty list.
    if (!item.is_string()) return base::fail(error(key, invalid_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return out;
}

template <class T>
base::Result<std::vector<T>> Args::unsigned_list(std::string_view key, std::string_view kind, std::uint64_t max) const {
  const Json* v = BASE_TRY(required(key));
  if (!v->is_array()) return base::fail(error(key, invalid_type(*v, "a sequence")));
  std::vector<T> out;
  out.reserve(v->size());
  for (const Json& item : *v) out.push_back(BASE_TRY(unsigned_value<T>(key, item, kind, max)));
  return out;
}

base::Result<std::string> Args::bytes(std::string_view key) const {
  const std::vector<std::uint8_t> list = BASE_TRY(unsigned_list<std::uint8_t>(key, "u8", 255));
  // The result is built from a range and not from a C string, so zero bytes inside the list are
  // kept and the length equals the number of elements.
  return std::string(list.begin(), list.end());
}

base::Result<std::vector<std::uint32_t>> Args::u32_list(std::string_view key) const {
  return unsigned_list<std::uint32_t>(key, "u32", std::numeric_limits<std::uint32_t>::max());
}

}  // namespace pelnor::commands
