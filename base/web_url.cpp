/*
 * Splits an absolute URL into parts, normalises each part and joins them again. web_url_parse cuts
 * off the scheme, fragment, query and authority in that order, then gives the host to parse_host
 * and a hierarchical path to parse_path. Parts are stored already percent-encoded, so href and
 * web_url_origin only concatenate. A host takes one of four routes: bracketed IPv6, opaque text
 * for schemes that are not special, IPv4, or an IDNA domain name. Failure at one step makes the
 * whole parse return nothing.
 */
#include "base/web_url.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace base {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool web_url_is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return web_url_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed is_hex; anything else would fall through to the upper-case
// formula.
int hex_value(char c) {
  if (web_url_is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

enum class EncodeSet { c0, fragment, query, special_query, path, userinfo };

// Whether a byte must be percent-encoded in the given part. The query, path and userinfo sets each
// build on the one before, while the fragment set stands apart. '%' is in none of them, so escapes
// already in the input, such as "%20", pass through unchanged.
bool in_set(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::c0) return false;
  if (set == EncodeSet::fragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::query) return query;
  if (set == EncodeSet::special_query) return query || c == '\'';
  bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::path) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
         c == '^' || c == '|';
}

void encode_into(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Unsigned, so that bytes above 0x7F give table indexes from 0 to 15 below. Encoding goes byte
    // by byte: the two UTF-8 bytes of "é" become "%C3%A9".
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hexadecimal digits after it, as in "%zz" or a final "%4", is copied as it
    // stands.
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// IPv4 number: decimal, 0x hexadecimal or 0-led octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" counts as 0, while an empty part was refused above.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int d;
    if (radix == 16 && is_hex(c)) d = hex_value(c);
    else if (radix == 10 && web_url_is_digit(c)) d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    else return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // The cap is far above the 2^32 limit in parse_ipv4, so the number is still refused there, and
    // multiplying it by at most 16 cannot overflow 64 bits however long the part is.
    if (value > 0xFFFFFFFFull * 256) value = 0xFFFFFFFFull * 256;  // stays "too large"
  }
  return value;
}

// The labels of a host between its dots (an empty host gives one empty label).
std::vector<std::string_view> dot_labels(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Decides whether a host must be an IPv4 address. Only the last label counts, after one trailing
// dot is ignored, so "example.1" is sent to parse_ipv4 and refused there rather than kept as a
// name.
bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts = dot_labels(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::ranges::all_of(last, web_url_is_digit)) return true;
  // The range after "0x" may be empty, so a last label of just "0x" is a number too, in line with
  // ipv4_number.
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         std::all_of(last.begin() + 2, last.end(), is_hex);
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts = dot_labels(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  // Every number but the last stands for exactly one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last number fills all the bytes that are left. With 1 to 4 numbers the limit runs from
  // 2^32 down to 2^8; for "127.1" it is 2^24.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i > 0) out += '.';
  }
  return out;
}

// Reads the text between the brackets into eight 16-bit pieces and writes them back in their
// shortest form, brackets included. index is the next piece to fill; compress, once set, is the
// index of the first piece after "::".
std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> pieces{};
  int index = 0;
  std::optional<int> compress;
  std::size_t p = 0;
  // Gives NUL past the end, which matches no digit, dot or colon, so the loops below stop there
  // without bounds checks of their own.
  auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++index;
  }
  while (p < in.size()) {
    // Must come before any write in this pass, since pieces has only eight places.
    if (index == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zero pieces open.
      if (compress) return std::nullopt;
      ++p;
      compress = ++index;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read belong to a dotted IPv4 tail, so go back and read them again as
      // decimal. The tail fills two pieces, hence index may be 6 at most.
      p -= static_cast<std::size_t>(length);
      if (index > 6) return std::nullopt;
      int seen = 0;
      while (p < in.size()) {
        int v4 = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) ++p;
          else return std::nullopt;
        }
        if (!web_url_is_digit(at(p))) return std::nullopt;
        while (web_url_is_digit(at(p))) {
          int n = at(p) - '0';
          if (v4 == -1) v4 = n;
          else if (v4 == 0) return std::nullopt;
          else v4 = v4 * 10 + n;
          if (v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share one piece: 192 then 168 gives 192 * 0x100 + 168 = 0xC0A8.
        // index moves on after the second and the fourth.
        pieces[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(pieces[static_cast<std::size_t>(index)] * 0x100 + v4);
        ++seen;
        if (seen == 2 || seen == 4) ++index;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon may not end the address. In "1::" the second colon is still ahead here, and
      // the next pass takes it as the compression.
      if (p >= in.size()) return std::nullopt;
    } else if (p < in.size()) {
      return std::nullopt;
    }
    pieces[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(value);
    ++index;
  }
  if (compress) {
    // Move the pieces read after "::" to the end, leaving zeros in the gap. For "1::2" the 2 sits
    // in piece 2 with index 3 and compress 2, so one swap puts it in piece 7.
    int swaps = index - *compress;
    index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(pieces[static_cast<std::size_t>(index)], pieces[static_cast<std::size_t>(*compress + swaps - 1)]);
      --index;
      --swaps;
    }
  } else if (index != 8) {
    return std::nullopt;
  }
  // Serialise: the first longest run of two or more zero pieces becomes "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
    // Strictly greater, so the first of two equally long runs wins; best_len starts at 1, so a
    // lone zero piece never qualifies.
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  static constexpr char kHex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && pieces[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // After another piece one colon has already been written, so a single one completes the
      // "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::uint16_t v = pieces[static_cast<std::size_t>(i)];
    std::string hex;
    // The body runs at least once, so a zero piece outside the compressed run is written as "0".
    do {
      hex.insert(hex.begin(), kHex[v & 15]);
      v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    out += hex;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  // Opened on the first call and shared by later ones. If opening fails the pointer stays null and
  // each call returns nothing.
  static UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (idna == nullptr) return std::nullopt;
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  // ICU functions do nothing when handed a status that already holds a failure, so it is reset
  // before the conversion.
  status = U_ZERO_ERROR;
  int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                     static_cast<int32_t>(out.size()), &info, &status);
  // A result longer than the buffer also ends here, because ICU reports the overflow as a failure.
  if (U_FAILURE(status)) return std::nullopt;
  // Length errors are not failures for URLs (VerifyDnsLength is false); hyphen rules neither.
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // ICU reports invalid names in info.errors and not in status, so both have to be checked.
  if ((info.errors & ~kIgnored) != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  // Mapping can remove everything, for instance from a host made only of soft hyphens.
  if (out.empty()) return std::nullopt;
  return out;
}

// Applied to the decoded and mapped domain, so "a%2Fb" is refused for the '/' it decodes to. '%'
// itself is forbidden, which stops names that still hold an escape after one decoding.
bool forbidden_domain_char(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // Hosts of other schemes get no decoding, lower-casing or IDNA: "Foo" stays "Foo". Only control
  // and non-ASCII bytes are encoded.
  if (!special) {
    // Opaque host.
    constexpr std::string_view kForbiddenHost = std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17);
    for (char c : input)
      if (kForbiddenHost.find(c) != std::string_view::npos) return std::nullopt;
    std::string out;
    encode_into(out, input, EncodeSet::c0);
    return out;
  }
  // The order matters: decode, map to ASCII, check characters, and only then look for a number, so
  // that an address written with escapes or full-width digits is still recognised as IPv4.
  std::string domain = percent_decode(input);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  for (char c : *ascii)
    if (forbidden_domain_char(static_cast<unsigned char>(c))) return std::nullopt;
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  std::string l;
  for (char c : s) l += lower(c);
  return l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Cuts the path at slashes, resolves dot segments and encodes the rest. "/a/./b/../c" pushes a,
// skips ".", pushes b, pops it at ".." and pushes c, giving "/a/c". Escaped dots such as "%2e"
// count as dots.
std::string parse_path(std::string_view input, bool special) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // A path state begins after the leading "/" (or "\" for special URLs).
  if (!input.empty() && (input[0] == '/' || (special && input[0] == '\\'))) start = 1;
  for (;;) {
    std::size_t end = start;
    while (end < input.size() && !(input[end] == '/' || (special && input[end] == '\\'))) ++end;
    std::string_view seg = input.substr(start, end - start);
    bool last = end >= input.size();
    if (double_dot(seg)) {
      // At the root there is nothing to pop, so extra ".." segments have no effect.
      if (!segments.empty()) segments.pop_back();
      // An empty last segment keeps the trailing slash: "/a/b/.." becomes "/a/".
      if (last) segments.emplace_back();
    } else if (single_dot(seg)) {
      if (last) segments.emplace_back();
    } else {
      std::string enc;
      encode_into(enc, seg, EncodeSet::path);
      segments.push_back(std::move(enc));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  if (out.empty()) out = "/";
  return out;
}

}  // namespace

std::string WebUrl::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  // Present but empty differs from absent: a bare "?" or "#" survives a round trip.
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<WebUrl> web_url_parse(std::string_view input) {
  // Leading and trailing C0 controls and spaces are dropped; tabs and line feeds inside are removed.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string cleaned;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  // The views taken below all point into cleaned, so it must stay unchanged until the end of the
  // function.
  std::string_view s = cleaned;

  // Relative references have no scheme and fail here or at the missing colon.
  if (s.empty() || !is_alpha(s[0])) return std::nullopt;
  std::size_t colon = 0;
  while (colon < s.size() && (is_alpha(s[colon]) || web_url_is_digit(s[colon]) || s[colon] == '+' || s[colon] == '-' ||
                              s[colon] == '.'))
    ++colon;
  if (colon >= s.size() || s[colon] != ':') return std::nullopt;
  WebUrl url;
  for (char c : s.substr(0, colon)) url.scheme += lower(c);
  std::string_view rest = s.substr(colon + 1);

  std::optional<std::string_view> fragment;
  // The fragment is cut off before the query, because a '?' after '#' belongs to the fragment.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (fragment) {
    url.fragment.emplace();
    encode_into(*url.fragment, *fragment, EncodeSet::fragment);
  }
  std::optional<std::string_view> query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  bool special = url.scheme == "http" || url.scheme == "https" || url.scheme == "ws" || url.scheme == "wss" ||
                 url.scheme == "ftp";
  if (query) {
    url.query.emplace();
    encode_into(*url.query, *query, special ? EncodeSet::special_query : EncodeSet::query);
  }

  // Special schemes have an authority even without slashes, so "http:example.com" parses with the
  // host "example.com".
  bool has_authority = special || rest.starts_with("//");
  if (!has_authority) {
    if (rest.starts_with('/')) {
      url.path = parse_path(rest, false);
    } else {
      // Kept as one string: in "mailto:a/../b" the dot segment is not resolved.
      encode_into(url.path, rest, EncodeSet::c0);  // opaque path
    }
    return url;
  }
  // Any number of slashes, forward or backward, is accepted for special schemes; for the others
  // exactly the two found above are removed.
  if (special) {
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  } else {
    rest.remove_prefix(2);
  }
  std::size_t auth_end = 0;
  while (auth_end < rest.size() && rest[auth_end] != '/' && !(special && rest[auth_end] == '\\')) ++auth_end;
  std::string_view authority = rest.substr(0, auth_end);
  std::string_view path = rest.substr(auth_end);
  // The last '@' ends the credentials and the first ':' splits them, so "a@b:c:d@host" gives the
  // user name "a%40b" and the password "c%3Ad".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    auto c = userinfo.find(':');
    encode_into(url.username, userinfo.substr(0, c), EncodeSet::userinfo);
    if (c != std::string_view::npos) encode_into(url.password, userinfo.substr(c + 1), EncodeSet::userinfo);
    if (authority.empty()) return std::nullopt;
  }
  std::string_view host_text = authority;
  std::optional<std::string_view> port_text;
  {
    // Colons inside brackets belong to an IPv6 address: "[::1]:8080" splits into "[::1]" and
    // "8080".
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
      if (authority[i] == '[') in_brackets = true;
      if (authority[i] == ']') in_brackets = false;
      if (authority[i] == ':' && !in_brackets) {
        host_text = authority.substr(0, i);
        port_text = authority.substr(i + 1);
        break;
      }
    }
  }
  if (host_text.empty()) {
    // An empty host is allowed only for schemes that are not special, and only without a port or
    // user name.
    if (special || port_text || !url.username.empty()) return std::nullopt;
    url.host = "";
  } else {
    auto host = parse_host(host_text, special);
    if (!host) return std::nullopt;
    url.host = std::move(*host);
  }
  if (port_text && !port_text->empty()) {
    if (!std::ranges::all_of(*port_text, web_url_is_digit)) return std::nullopt;
    long value = 0;
    for (char c : *port_text) {
      value = value * 10 + (c - '0');
      // Tested after each digit, so value cannot overflow however many digits follow.
      if (value > 65535) return std::nullopt;
    }
    int default_port = url.scheme == "http" || url.scheme == "ws" ? 80
                       : url.scheme == "https" || url.scheme == "wss" ? 443
                       : url.scheme == "ftp" ? 21 : -1;
    // The -1 above matches no port, so schemes without a known default keep theirs.
    if (value != default_port) url.port = static_cast<int>(value);
  }
  // A special URL with no path gets "/" from parse_path; other URLs keep an empty path.
  if (special || !path.empty()) url.path = parse_path(path, special);
  return url;
}

std::string web_url_origin(const WebUrl& url) {
  if ((url.scheme != "http" && url.scheme != "https") || !url.host) return "null";
  std::string out = url.scheme + "://" + *url.host;
  if (url.port) out += ":" + std::to_string(*url.port);
  return out;
}

}  // namespace base
