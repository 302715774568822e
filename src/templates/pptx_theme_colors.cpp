#include "templates/pptx_theme_colors.h"

#include <map>
#include <memory>
#include <optional>

#include "base/text.h"
#include "base/xml.h"
#include "base/zip.h"

namespace pelnor::templates {
namespace {

// Parts larger than this are not read.
constexpr std::uint64_t kMaxPartBytes = 32u << 20;

std::optional<std::string> read_part(base::ZipArchive& zip, const std::string& name) {
  const auto index = zip.find(name);
  if (!index) return std::nullopt;
  auto entry = zip.open_entry(*index);
  if (!entry || entry->declared_size() > kMaxPartBytes) return std::nullopt;
  const std::uint64_t size = entry->declared_size();
  base::ZipRead got = entry->read_bounded(size);
  // A part that ends short of its recorded size, or fails to inflate, is not read.
  if (got.error || got.bytes.size() < size) return std::nullopt;
  return std::string(got.bytes.begin(), got.bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

std::string_view local_name(std::string_view qname) {
  const auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::optional<std::string> attribute(const base::xml::Token& t, std::string_view local, bool prefixed = false) {
  for (const auto& a : t.attributes)
    if (local_name(a.name) == local && (a.name.find(':') != std::string_view::npos) == prefixed)
      return base::xml::normalize_attribute_value(a.raw_value);
  return std::nullopt;
}

// Calls `on_start` for every start tag of the part; false when the XML is broken.
template <class F>
bool each_start_tag(std::string_view xml, F on_start) {
  base::xml::Tokenizer tok(xml, base::xml::TokenizerOptions::lenient());
  int depth = 0;
  for (;;) {
    auto t = tok.next();
    if (!t) return false;
    if (t->kind == base::xml::TokenKind::End) return true;
    if (t->kind == base::xml::TokenKind::StartTag || t->kind == base::xml::TokenKind::EmptyTag) {
      if (!on_start(*t, depth)) return true;
      if (t->kind == base::xml::TokenKind::StartTag) ++depth;
    } else if (t->kind == base::xml::TokenKind::EndTag) {
      --depth;
    }
  }
}

// "dir/of/source.xml" + "../x.xml" -> "dir/x.xml"; absolute targets from the package root.
std::string resolve_target(const std::string& source, std::string_view target) {
  std::vector<std::string> parts;
  if (!target.starts_with('/')) {
    std::string_view dir = source;
    const auto slash = dir.rfind('/');
    dir = slash == std::string_view::npos ? std::string_view{} : dir.substr(0, slash);
    std::size_t start = 0;
    while (!dir.empty() && start <= dir.size()) {
      const auto end = dir.find('/', start);
      parts.emplace_back(dir.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  std::size_t start = 0;
  while (start <= target.size()) {
    const auto end = target.find('/', start);
    const std::string_view seg = target.substr(start, end == std::string_view::npos ? target.npos : end - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.emplace_back(seg);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::string rels_of(const std::string& part) {
  const auto slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

struct Relationship {
  std::string type;
  std::string target;
};

std::map<std::string, Relationship> read_rels(base::ZipArchive& zip, const std::string& part) {
  std::map<std::string, Relationship> rels;
  const auto xml = read_part(zip, rels_of(part));
  if (!xml) return rels;
  each_start_tag(*xml, [&](const base::xml::Token& t, int) {
    if (local_name(t.name) == "Relationship") {
      auto id = attribute(t, "Id");
      auto target = attribute(t, "Target");
      if (id && target && attribute(t, "TargetMode").value_or("") != "External")
        rels.emplace(*id, Relationship{attribute(t, "Type").value_or(""), resolve_target(part, *target)});
    }
    return true;
  });
  return rels;
}

std::optional<std::string> hex_colour(std::string_view v) {
  if (v.size() != 6) return std::nullopt;
  std::string out = "#";
  for (char c : v) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::optional<base::ZipArchive> open_package(std::string_view bytes) {
  auto zip = base::ZipArchive::open_bytes(bytes);
  if (!zip) return std::nullopt;
  return std::move(*zip);
}

// The presentation part: the package's office-document relationship.
std::string presentation_part(base::ZipArchive& zip) {
  std::string presentation = "ppt/presentation.xml";
  for (const auto& [id, rel] : read_rels(zip, ""))
    if (rel.type.ends_with("/officeDocument")) presentation = rel.target;
  return presentation;
}

}  // namespace

std::optional<uint64_t> pptx_slide_count(std::string_view pptx_bytes) {
  auto zip = open_package(pptx_bytes);
  if (!zip) return std::nullopt;
  const auto pres_xml = read_part(*zip, presentation_part(*zip));
  if (!pres_xml) return std::nullopt;
  uint64_t count = 0;
  bool in_list = false;
  int list_depth = 0;
  const bool ok = each_start_tag(*pres_xml, [&](const base::xml::Token& t, int depth) {
    if (in_list && depth <= list_depth) return false;  // the list has ended
    const auto name = local_name(t.name);
    if (!in_list && name == "sldIdLst") {
      in_list = true;
      list_depth = depth;
    } else if (in_list && depth == list_depth + 1 && name == "sldId") {
      ++count;
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return count;
}

std::vector<std::string> pptx_theme_colors(std::string_view pptx_bytes) {
  std::vector<std::string> colours;
  auto zip = open_package(pptx_bytes);
  if (!zip) return colours;
  const std::string presentation = presentation_part(*zip);
  const auto pres_xml = read_part(*zip, presentation);
  if (!pres_xml) return colours;
  std::optional<std::string> master_rid;
  each_start_tag(*pres_xml, [&](const base::xml::Token& t, int) {
    if (local_name(t.name) == "sldMasterId") master_rid = attribute(t, "id", /*prefixed=*/true);
    return !master_rid;
  });
  if (!master_rid) return colours;
  const auto pres_rels = read_rels(*zip, presentation);
  const auto master = pres_rels.find(*master_rid);
  if (master == pres_rels.end()) return colours;
  std::optional<std::string> theme;
  for (const auto& [id, rel] : read_rels(*zip, master->second.target))
    if (rel.type.ends_with("/theme")) {
      theme = rel.target;
      break;
    }
  if (!theme) return colours;
  const auto theme_xml = read_part(*zip, *theme);
  if (!theme_xml) return colours;
  // accentN -> colour, from the first colour scheme.
  std::map<std::string, std::string> accents;
  bool in_scheme = false, scheme_done = false;
  int scheme_depth = 0;
  std::string current;
  int current_depth = -1;
  each_start_tag(*theme_xml, [&](const base::xml::Token& t, int depth) {
    const auto name = local_name(t.name);
    if (in_scheme && depth <= scheme_depth) {
      in_scheme = false;
      scheme_done = true;
    }
    if (scheme_done) return false;
    if (name == "clrScheme") {
      in_scheme = true;
      scheme_depth = depth;
      return true;
    }
    if (!in_scheme) return true;
    if (depth == scheme_depth + 1) {
      current = std::string(name);
      current_depth = depth;
      return true;
    }
    if (depth == current_depth + 1 && current.starts_with("accent") && !accents.contains(current)) {
      std::optional<std::string> value;
      if (name == "srgbClr") value = attribute(t, "val");
      else if (name == "sysClr") {
        value = attribute(t, "lastClr");
        if (!value || !hex_colour(*value)) value = attribute(t, "val");
      }
      if (value)
        if (auto hex = hex_colour(*value)) accents.emplace(current, *hex);
    }
    return true;
  });
  for (int i = 1; i <= 6; ++i) {
    const auto it = accents.find("accent" + std::to_string(i));
    if (it != accents.end()) colours.push_back(it->second);
  }
  return colours;
}

}  // namespace pelnor::templates
