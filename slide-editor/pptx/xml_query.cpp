/*
 * Looks up elements, attributes and text in the parsed XML tree by local name, since a document
 * may bind any prefix to a namespace. Element lookups return pointers into the tree and attribute
 * lookups return views, so both hold only while the tree lives unchanged; the text collectors
 * build copies. The typed attribute readers all go through pptx_xml_attr and trim before they
 * interpret the value. Recursive walks carry a depth and stop quietly past a fixed limit.
 */
#include "slide-editor/pptx/xml_query.h"

#include <cmath>

#include "base/num.h"
#include "base/text.h"

namespace quarvelin::pptx {

namespace {
// The walks test depth > 256, so calls at depths 0 to 256 run and anything deeper is ignored
// without an error. This bounds stack use on deeply nested input.
constexpr unsigned kXmlQueryMaxDepth = 256;

bool begins_with_xmlns(std::string_view name) { return name.starts_with("xmlns"); }
}  // namespace

std::string_view xml_local_name(std::string_view qualified_name) {
  const size_t colon = qualified_name.rfind(':');
  return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::string_view xml_trim(std::string_view text) { return base::trim(text); }

// Accepts digits with at most one leading plus. The limit is checked after each digit, so with
// most = 99 the input "100" passes at 1 and 10 and fails at 100. Long input thus stops early
// instead of wrapping, provided most * 10 + 9 fits in unsigned.
std::optional<unsigned> xml_name_number(std::string_view digits, unsigned most) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(ch - '0');
    if (value > most) return std::nullopt;
  }
  return value;
}

std::string_view pptx_xml_local_name(const PptxXmlElement& e) { return xml_local_name(e.name()); }

bool pptx_xml_is_named(const PptxXmlElement& e, std::string_view name) { return pptx_xml_local_name(e) == name; }

const PptxXmlElement* pptx_xml_child(const PptxXmlElement& e, std::string_view name) {
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element(); c && pptx_xml_is_named(*c, name)) return c;
  }
  return nullptr;
}

PptxXmlElement* pptx_xml_child(PptxXmlElement& e, std::string_view name) {
  // as_const selects the const overload; without it this function would call itself forever.
  // Casting const away is allowed because e came in as non-const.
  return const_cast<PptxXmlElement*>(pptx_xml_child(std::as_const(e), name));
}

// Takes the first match at each step and never goes back: if the first child of a name lacks the
// next one, a later sibling of that name is not tried. An empty path returns e itself.
const PptxXmlElement* pptx_xml_child_path(const PptxXmlElement& e, std::span<const std::string_view> names) {
  const PptxXmlElement* at = &e;
  for (std::string_view name : names) {
    at = pptx_xml_child(*at, name);
    if (!at) return nullptr;
  }
  return at;
}

std::optional<std::string_view> xml_child_val(const PptxXmlElement& e, std::string_view name) {
  const PptxXmlElement* c = pptx_xml_child(e, name);
  if (!c) return std::nullopt;
  return pptx_xml_attr(*c, "val");
}

// Searches depth-first in document order: a child is tested, then its descendants, then the next
// sibling. The start element itself is not tested.
const PptxXmlElement* pptx_xml_find_descendant(const PptxXmlElement& e, std::string_view name, unsigned depth) {
  if (depth > kXmlQueryMaxDepth) return nullptr;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (pptx_xml_is_named(*c, name)) return c;
    if (const PptxXmlElement* found = pptx_xml_find_descendant(*c, name, depth + 1)) return found;
  }
  return nullptr;
}

// Matches nested inside other matches are collected too, because the walk goes on below a hit.
// Results are appended to out, which is not cleared first.
void pptx_xml_find_all(const PptxXmlElement& e, std::string_view name, unsigned depth,
                       std::vector<const PptxXmlElement*>& out) {
  if (depth > kXmlQueryMaxDepth) return;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (pptx_xml_is_named(*c, name)) out.push_back(c);
    pptx_xml_find_all(*c, name, depth + 1, out);
  }
}

void pptx_xml_collect_text(const PptxXmlElement& e, std::string& out, unsigned depth) {
  if (depth > kXmlQueryMaxDepth) return;
  for (const PptxXmlNode& n : e.children) {
    if (const std::string* t = n.text()) {
      out += *t;
    } else {
      pptx_xml_collect_text(*n.element(), out, depth + 1);
    }
  }
}

std::string pptx_xml_text(const PptxXmlElement& e) {
  std::string out;
  pptx_xml_collect_text(e, out, 0);
  return out;
}

std::vector<std::string> pptx_xml_texts(std::span<const PptxXmlElement* const> elements) {
  std::vector<std::string> out;
  out.reserve(elements.size());
  for (const PptxXmlElement* e : elements) out.push_back(pptx_xml_text(*e));
  return out;
}

std::string text_take_xml_chars(std::string_view text, size_t n) {
  std::string out;
  size_t i = 0;
  while (i < text.size() && n > 0) {
    const base::DecodedScalar d = base::decode_utf8_at(text, i);
    const char32_t c = d.scalar;
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
    // Only kept characters use up n: "a", a 0x01 control and "b" with n = 2 give "ab".
    if (allowed) {
      base::append_utf8(out, c);
      --n;
    }
    i += d.length;
  }
  return out;
}

std::optional<std::string_view> pptx_xml_attr(const PptxXmlElement& e, std::string_view name) {
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view local = name.substr(colon + 1);
    // A prefixed query matches the local part under any prefix: "r:id" finds "rel:id" but never a
    // plain "id".
    for (const PptxXmlAttr a : e.attrs()) {
      if (a.name.find(':') != std::string_view::npos && !begins_with_xmlns(a.name) &&
          xml_local_name(a.name) == local) {
        return a.value;
      }
    }
    return std::nullopt;
  }
  // One walk, comparing lengths first (most queried attributes are absent): an exact name
  // wins wherever it stands, else the first "prefix:name" that is not a namespace declaration.
  std::optional<std::string_view> by_local;
  for (const PptxXmlAttr a : e.attrs()) {
    // For the query "id" and the attribute "r:id", the character at 4 - 2 - 1 = 1 is the colon.
    // The size test in the second branch comes first, which keeps that unsigned subtraction from
    // wrapping.
    if (a.name.size() == name.size()) {
      if (a.name == name) return a.value;
    } else if (!by_local && a.name.size() > name.size() && a.name[a.name.size() - name.size() - 1] == ':' &&
               a.name.ends_with(name) && !begins_with_xmlns(a.name)) {
      by_local = a.value;
    }
  }
  return by_local;
}

std::optional<int64_t> pptx_xml_attr_i64(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr(e, name);
  if (!v) return std::nullopt;
  return base::parse_lenient_i64(base::trim(*v));
}

std::optional<double> pptx_xml_attr_f64(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr(e, name);
  if (!v) return std::nullopt;
  const auto d = base::parse_decimal_f64(base::trim(*v));
  // Infinity and NaN count as absent, so callers get a finite number or nothing.
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

uint8_t pptx_xml_attr_bool(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr(e, name);
  if (!v) return kUnset;
  const std::string_view t = base::trim(*v);
  // The comparison is case-sensitive: "True" ends as kUnset, just like a missing attribute.
  if (t == "1" || t == "true" || t == "on") return kTrue;
  if (t == "0" || t == "false" || t == "off") return kFalse;
  return kUnset;
}

}  // namespace quarvelin::pptx
