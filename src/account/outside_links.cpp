/*
 * Checks addresses before handing them to the desktop opener. The functions differ in strictness:
 * one accepts web and mail schemes in either case, one narrows that to exact web prefixes, and the
 * document-link check parses the address and opens the parsed form. All of them end in
 * shell_open_url, which checks nothing itself.
 */
#include "account/outside_links.h"

#include "base/text.h"
#include "base/web_url.h"
#include "platform/opener.h"

namespace pelnor::account {

namespace {

constexpr std::string_view kNotWebOrMail = "refusing to open a URL that is not http, https or mailto";
constexpr std::string_view kRefuseLink = "refusing to open this link";

// Only the text is folded, so the prefix must be given in lower case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Covers the C0 range, delete (0x7F) and the C1 range up to 0x9F.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Decodes UTF-8 lossily and reports whether any scalar matches.
template <class Pred>
bool any_scalar(std::string_view text, Pred pred) {
  std::u32string scalars = base::to_utf32(text);
  for (char32_t c : scalars)
    if (pred(c)) return true;
  return false;
}

}  // namespace

bool shell_open_url(std::string_view url) { return platform::opener()->open_url(url).has_value(); }

base::Status open_url_in_browser(std::string_view url) {
  if (!starts_with_ascii_ci(url, "https://") && !starts_with_ascii_ci(url, "http://") &&
      !starts_with_ascii_ci(url, "mailto:"))
    return base::fail(std::string(kNotWebOrMail));
  if (any_scalar(url, is_control)) return base::fail(std::string(kNotWebOrMail));
  if (shell_open_url(url)) return {};
  return base::fail("failed to open browser with ShellExecuteW / cmd / powershell");
}

base::Status hub_open_external_url(std::string_view url) {
  if (!url.starts_with("https://") && !url.starts_with("http://"))
    return base::fail("refusing to open non-http(s) URL");
  return open_url_in_browser(url);
}

base::Status hub_open_document_link(std::string_view url) {
  if (url.size() > 2048) return base::fail(std::string(kRefuseLink));
  // Tested on the raw text before parsing, so the result does not depend on how the parser treats
  // such characters.
  if (any_scalar(url, [](char32_t c) { return is_control(c) || base::is_white_space(c); }))
    return base::fail(std::string(kRefuseLink));
  auto parsed = base::web_url_parse(url);
  if (!parsed) return base::fail(std::string(kRefuseLink));
  bool web = (parsed->scheme == "http" || parsed->scheme == "https") && parsed->host && !parsed->host->empty();
  bool mail = parsed->scheme == "mailto" && !parsed->path.empty();
  if (!web && !mail) return base::fail(std::string(kRefuseLink));
  // Opens what was parsed and checked, not the text as it was given.
  if (!shell_open_url(parsed->href())) return base::fail("failed to open the link");
  return {};
}

}  // namespace pelnor::account
