/*
 * Reads a request's target and headers through views into its own strings, which stay valid only
 * while those strings are unchanged, and edits a reply's header list. Header lookups scan in list
 * order and stop at the first match.
 */
#include "api/http_types.h"

#include "base/text.h"

namespace pelnor::api {

std::string_view Request::path() const {
  std::string_view t = target;
  // Without a "?" find gives npos and substr keeps the whole target. "/a?b?c" gives "/a", and "?x"
  // leaves nothing, hence "/".
  t = t.substr(0, t.find('?'));
  if (t.empty()) return "/";
  return t;
}

std::string_view Request::query() const {
  std::string_view t = target;
  const auto q = t.find('?');
  if (q == std::string_view::npos) return {};
  return t.substr(q + 1);
}

std::optional<std::string_view> Request::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (base::equals_ignore_ascii_case(h.first, name)) return std::string_view(h.second);
  }
  return std::nullopt;
}

std::optional<std::string_view> Request::header_text(std::string_view name) const {
  auto value = header(name);
  if (!value || !is_header_text(*value)) return std::nullopt;
  return value;
}

bool is_header_text(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != 0x09 && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

void Reply::set_header(std::string_view name, std::string value) {
  for (Header& h : headers) {
    if (base::equals_ignore_ascii_case(h.first, name)) {
      // Only the value changes: the header keeps its place and the spelling it was first added
      // with.
      h.second = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

std::optional<std::string_view> Reply::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (base::equals_ignore_ascii_case(h.first, name)) return std::string_view(h.second);
  }
  return std::nullopt;
}

}  // namespace pelnor::api
