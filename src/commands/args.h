#pragma once
// Reading a page command's arguments by key from its JSON body. Every failure is already the
// full message the page receives: "invalid args `<key>` for command `<name>`: <reason>".
// No reader converts between JSON kinds.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/invoke.h"

namespace pelnor::commands {

using Json = base::json::Json;

// How a JSON value is named in a wrong-kind or out-of-range message: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const Json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type(const Json& found, std::string_view expected);
// "invalid value: <found>, expected <expected>"
std::string invalid_value(const Json& found, std::string_view expected);

class Args {
 public:
  explicit Args(const platform::InvokeRequest& request) : request_(request) {}

  base::Result<std::string> text(std::string_view key) const;
  base::Result<std::optional<std::string>> optional_text(std::string_view key) const;
  base::Result<bool> boolean(std::string_view key) const;
  base::Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  base::Result<double> number(std::string_view key) const;
  base::Result<std::optional<double>> optional_number(std::string_view key) const;
  base::Result<std::uint32_t> u32(std::string_view key) const;
  base::Result<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
  base::Result<std::uint64_t> u64(std::string_view key) const;
  base::Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  // Any JSON value, null included.
  base::Result<Json> json(std::string_view key) const;
  base::Result<std::optional<Json>> optional_json(std::string_view key) const;
  base::Result<std::vector<std::string>> texts(std::string_view key) const;
  // A list of bytes: an array of integers 0..255 ("u8"; the list is "a sequence").
  base::Result<std::string> bytes(std::string_view key) const;
  // A list of unsigned 32-bit integers ("u32"; the list is "a sequence").
  base::Result<std::vector<std::uint32_t>> u32_list(std::string_view key) const;

  // A record: `read` gets the value (null included) and gives the record or the reader's message,
  // which becomes the reason of the argument error.
  template <class T>
  base::Result<T> record(std::string_view key, const std::function<base::Result<T>(const Json&)>& read) const {
    auto value = required(key);
    if (!value) return std::unexpected(std::move(value).error());
    auto out = read(**value);
    if (!out) return std::unexpected(error(key, out.error()));
    return out;
  }

  // The full argument error for `key` with the given reason.
  std::string error(std::string_view key, std::string_view reason) const;
  const std::string& command() const { return request_.name; }

 private:
  // The value under `key`, or the argument error for a raw body, an empty key or a missing key.
  base::Result<const Json*> required(std::string_view key) const;
  // The value under `key`, or nothing when it is absent or null; an error for a raw body.
  base::Result<const Json*> optional(std::string_view key) const;
  // The elements of an array, each read as an unsigned integer of at most `max`.
  template <class T>
  base::Result<std::vector<T>> unsigned_list(std::string_view key, std::string_view kind, std::uint64_t max) const;
  template <class T>
  base::Result<T> unsigned_value(std::string_view key, const Json& v, std::string_view kind, std::uint64_t max) const;

  const platform::InvokeRequest& request_;
};

}  // namespace pelnor::commands
