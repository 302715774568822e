/*
 * Stateless helpers for starting connectors and talking to them: finding a command on a search
 * path, reading event streams and headers, building well-known addresses, and encoding forms and
 * reading token replies. Malformed input mostly yields an empty or partial result; only the origin
 * and token readers return an error text.
 */
#include "connectors/connector_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::connectors {

namespace {

bool is_candidate(const std::filesystem::path& path, bool posix) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // One execute bit of the three is enough: mode 0644 is refused, 0744 accepted. stat follows
  // links, so a link to a regular file qualifies.
  return !posix || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

std::string connector_resolve_command(std::string_view command, const CommandSearch& search) {
  // A command that contains a slash or backslash is already a path and is not searched for.
  if (command.find('/') != std::string_view::npos || command.find('\\') != std::string_view::npos)
    return std::string(command);
  std::string_view rest = search.search_path;
  for (;;) {
    const auto cut = rest.find(search.separator);
    std::string_view entry = rest.substr(0, cut);
    // On POSIX only absolute entries are searched: "/a::b:/c" tries /a and /c. Elsewhere an empty
    // entry means the bare command, relative to the current directory.
    const bool skip = search.posix && (entry.empty() || entry.front() != '/');
    if (!skip) {
      std::filesystem::path joined = entry.empty() ? std::filesystem::path(command)
                                                   : std::filesystem::path(entry) / std::filesystem::path(command);
      if (is_candidate(joined, search.posix)) return joined.string();
      // The name as given is tried first, then each extension in order, before moving to the next
      // directory.
      for (const auto& ext : search.extensions) {
        std::filesystem::path with = joined;
        with.replace_extension(ext);
        if (is_candidate(with, search.posix)) return with.string();
      }
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return std::string(command);
}

std::string connector_child_path() {
  const char* v = std::getenv("PATH");
  // An unset PATH or one that is not UTF-8 gives an empty string; the search then has no usable
  // entry and returns the command unchanged.
  if (v == nullptr || !base::is_valid_utf8(v)) return {};
  return v;
}

std::string connector_resolve_command(std::string_view command) {
  const std::string path = connector_child_path();
  return connector_resolve_command(command, CommandSearch{path, ':', {}, true});
}

std::vector<base::json::Json> sse_json_messages(std::string_view body) {
  std::vector<base::json::Json> out;
  std::string buffer;
  auto end_event = [&] {
    if (buffer.empty()) return;
    // Data that is not valid JSON is dropped, and reading goes on with the next event.
    if (auto value = base::json::parse(buffer)) out.push_back(std::move(*value));
    buffer.clear();
  };
  std::size_t pos = 0;
  for (;;) {
    const auto nl = body.find('\n', pos);
    std::string_view line = body.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 5 && line.starts_with("data:")) {
      // Several data lines form one event, joined by newlines: "data: [1," and "data: 2]" parse
      // together as [1,2]. Other non-blank lines, such as "event:" or "id:", are ignored and do
      // not end the event.
      if (!buffer.empty()) buffer += '\n';
      buffer += base::trim_start(line.substr(5));
    } else if (base::trim(line).empty()) {
      end_event();
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // Delivers a last event that no blank line closed.
  end_event();
  return out;
}

bool header_value_usable(std::string_view value) {
  // Accepts tab and printable ASCII. CR and LF are refused because they would end the header line;
  // bytes above 126 are refused too, and an empty value passes.
  for (unsigned char c : value)
    if (!(c == '\t' || (c >= 32 && c <= 126))) return false;
  return true;
}

std::optional<std::string> www_authenticate_resource_metadata(std::string_view header) {
  constexpr std::string_view kParam = "resource_metadata=";
  const auto at = header.find(kParam);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = header.substr(at + kParam.size());
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the header is taken. An unquoted
    // value ends at a space or comma.
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find_first_of(" ,")));
}

std::vector<std::string> oauth_well_known_urls(std::string_view address, std::string_view name) {
  auto url = base::web_url_parse(address);
  if (!url) return {};
  const std::string origin = base::web_url_origin(*url);
  std::string_view path = url->path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string> out;
  const std::string root = origin + "/.well-known/" + std::string(name);
  // The address with the path comes first, then the bare one: for path "/mcp/" and name "x",
  // "/.well-known/x/mcp" and then "/.well-known/x". A root path gives only the second, and an
  // address that does not parse gives none.
  if (!path.empty()) out.push_back(root + std::string(path));
  out.push_back(root);
  return out;
}

base::Result<std::string> url_origin(std::string_view address) {
  auto url = base::web_url_parse(address);
  if (!url) {
    // The colon only selects the wording of the error.
    const bool has_scheme = address.find(':') != std::string_view::npos;
    return base::fail("Invalid URL " + std::string(address) + ": " +
                      (has_scheme ? "the address is not a valid URL" : "relative URL without a base"));
  }
  return base::web_url_origin(*url);
}

base::Result<OAuthTokens> oauth_tokens_from_response(const base::json::Json& answer, const OAuthTokens& previous,
                                                     std::int64_t now_unix_seconds) {
  const base::json::Json* access = answer.is_object() ? base::json::find(answer, {"access_token"}) : nullptr;
  if (access == nullptr || !access->is_string()) return base::fail("The sign-in server sent no access token.");
  // Starts from the earlier set so that a reply without a refresh token keeps the old one.
  OAuthTokens out = previous;
  out.access_token = access->get<std::string>();
  if (const auto* refresh = base::json::find(answer, {"refresh_token"}); refresh != nullptr && refresh->is_string())
    out.refresh_token = refresh->get<std::string>();
  // The old expiry belonged to the old access token, so without a usable expires_in the new one
  // has none.
  out.expires_at.reset();
  if (const auto* in = base::json::find(answer, {"expires_in"}); in != nullptr) {
    std::optional<std::int64_t> seconds;
    // is_number_integer is also true for unsigned values, hence the second test. A parsed 3600 is
    // unsigned and takes the next branch; with now at 1000 it expires at 4600. A string or a
    // fraction leaves no expiry.
    if (in->is_number_integer() && !in->is_number_unsigned()) {
      seconds = in->get<std::int64_t>();
    } else if (in->is_number_unsigned() && in->get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
      seconds = static_cast<std::int64_t>(in->get<std::uint64_t>());
    }
    std::int64_t at = 0;
    // Beyond the signed 64-bit range: no expiry.
    if (seconds && !__builtin_add_overflow(now_unix_seconds, *seconds, &at)) out.expires_at = at;
  }
  return out;
}

std::string form_urlencoded_body(const std::vector<std::pair<std::string, std::string>>& pairs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto encode = [](std::string& out, std::string_view text) {
    // The byte must be unsigned: a negative char would give a negative index into kHex. Encoding
    // goes byte by byte, so "a b&c" becomes "a+b%26c" and a two-byte UTF-8 letter becomes two
    // escapes.
    for (unsigned char c : text) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    encode(out, name);
    out += '=';
    encode(out, value);
  }
  return out;
}

std::vector<std::string> json_string_list(const base::json::Json& items) {
  std::vector<std::string> out;
  // A value that is not an array gives an empty list, and non-string items are skipped:
  // ["a",1,"b"] yields a and b.
  if (!items.is_array()) return out;
  for (const auto& item : items)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

}  // namespace pelnor::connectors
