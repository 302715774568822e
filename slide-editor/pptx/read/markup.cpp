/*
 * Reads a part's XML and replaces each markup compatibility block by the elements of one of its
 * branches. The walk rebuilds a child list when it holds such blocks, then descends into the new
 * list. A Choice is taken when its required prefixes are known and its content is of a kind the
 * reader handles; otherwise the Fallback is used. With the part's relationships at hand, blocks
 * that lead to a 3-D model are left as they are.
 */
#include "slide-editor/pptx/read/markup.h"

#include <array>

#include "base/text.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr unsigned kMarkupMaxDepth = 256;
// Prefixes are compared by spelling; the namespaces they are bound to are not looked up.
constexpr std::array<std::string_view, 10> kSupported = {"p14", "p15",  "p159", "p1510", "p188",
                                                         "a14", "a15", "a16",  "c14",   "cx1"};

// Each name in the space-separated list must be known: "p14 a14" passes and "p14 foo" fails. An
// empty list passes, so a Choice without Requires is not refused here.
bool requires_supported(std::string_view needs) {
  size_t i = 0;
  while (i < needs.size()) {
    while (i < needs.size() && base::is_white_space(static_cast<unsigned char>(needs[i]))) ++i;
    size_t j = i;
    while (j < needs.size() && !base::is_white_space(static_cast<unsigned char>(needs[j]))) ++j;
    if (j > i) {
      const std::string_view token = needs.substr(i, j - i);
      bool known = false;
      for (std::string_view p : kSupported) known = known || p == token;
      if (!known) return false;
    }
    i = j;
  }
  return true;
}

bool has_chartex_data(const PptxXmlElement& e, unsigned depth) {
  if (depth > kMarkupMaxDepth) return false;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    if (!c) continue;
    if (pptx_xml_is_named(*c, "graphicData")) {
      const auto uri = pptx_xml_attr(*c, "uri");
      if (uri && uri->size() > 7 && uri->ends_with("/chartex")) return true;
    }
    if (has_chartex_data(*c, depth + 1)) return true;
  }
  return false;
}

// Known prefixes are not enough: a direct contentPart child rules the branch out, and a branch
// that asks for cx1 must really hold a chartex graphic somewhere below it.
bool choice_acceptable(const PptxXmlElement& choice) {
  const std::string_view needs = pptx_xml_attr(choice, "Requires").value_or("");
  if (!requires_supported(needs)) return false;
  for (const PptxXmlNode& n : choice.children) {
    if (const PptxXmlElement* c = n.element(); c && pptx_xml_is_named(*c, "contentPart")) return false;
  }
  if (needs.find("cx1") != std::string_view::npos && !has_chartex_data(choice, 0)) return false;
  return true;
}

bool has_attr(const PptxXmlElement& e, std::string_view name) {
  for (const PptxXmlAttr& a : e.attrs()) {
    if (a.name == name) return true;
  }
  return false;
}

// Declarations already on the target win, so the nearest ancestor has to be added first.
void add_decls(PptxXmlElement& to, const PptxXmlElement& from) {
  for (const PptxXmlAttr& a : from.attrs()) {
    if (a.name.starts_with("xmlns") && !has_attr(to, a.name)) to.add_attr(a.name, a.value);
  }
}

}  // namespace

// An external target is refused before its kind or name is looked at.
bool rel_is_model3d(const Relationship& rel) {
  if (rel.external) return false;
  return rel.kind == "model3d" || base::ascii_lower(rel.resolved).ends_with(".glb");
}

bool mc_choice_has_model3d(const PptxXmlElement& e, const std::vector<Relationship>& rels, unsigned depth) {
  if (depth > 16) return false;
  if (pptx_xml_is_named(e, "contentPart")) {
    const auto id = pptx_xml_attr(e, "r:id");
    if (id && !id->empty()) {
      const Relationship* rel = relationship_by_id(rels, *id);
      if (rel && rel_is_model3d(*rel)) return true;
    }
  }
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    if (c && mc_choice_has_model3d(*c, rels, depth + 1)) return true;
  }
  return false;
}

void mc_resolve_alternate_content(PptxXmlElement& e, unsigned depth, const std::vector<Relationship>* rels) {
  if (depth > kMarkupMaxDepth) return;
  bool any = false;
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element(); c && pptx_xml_is_named(*c, "AlternateContent")) any = true;
  }
  // A list without blocks is left alone; otherwise the other nodes are moved across one by one,
  // which keeps the document order.
  if (any) {
    decltype(e.children) rebuilt;
    rebuilt.reserve(e.children.size());
    for (PptxXmlNode& n : e.children) {
      PptxXmlElement* block = n.element();
      if (!block || !pptx_xml_is_named(*block, "AlternateContent")) {
        rebuilt.push_back(std::move(n));
        continue;
      }
      bool keep_whole = false;
      if (rels) {
        for (const PptxXmlNode& bn : block->children) {
          const PptxXmlElement* c = bn.element();
          if (c && pptx_xml_is_named(*c, "Choice") && mc_choice_has_model3d(*c, *rels, 0)) keep_whole = true;
        }
      }
      if (keep_whole) {
        rebuilt.push_back(std::move(n));
        continue;
      }
      const PptxXmlElement* taken = nullptr;
      for (const PptxXmlNode& bn : block->children) {
        const PptxXmlElement* c = bn.element();
        if (c && pptx_xml_is_named(*c, "Choice") && choice_acceptable(*c)) {
          taken = c;
          break;
        }
      }
      // The first acceptable Choice in document order wins. With neither a Choice nor a Fallback
      // to take, the block vanishes and nothing stands in its place.
      if (!taken) taken = pptx_xml_child(*block, "Fallback");
      if (!taken) continue;
      for (const PptxXmlNode& tn : taken->children) {
        const PptxXmlElement* c = tn.element();
        if (!c) continue;
        PptxXmlElement copy = *c;
        // The branch and the block disappear, so namespace prefixes declared on them must move to
        // the copied elements. The branch goes first because it is the inner scope.
        add_decls(copy, *taken);
        add_decls(copy, *block);
        rebuilt.emplace_back(std::move(copy));
      }
    }
    e.children = std::move(rebuilt);
  }
  // This runs on the rebuilt list, so blocks deeper inside the inserted elements are resolved too.
  for (PptxXmlNode& n : e.children) {
    if (PptxXmlElement* c = n.element()) mc_resolve_alternate_content(*c, depth + 1, rels);
  }
}

std::optional<PptxXmlElement> pptx_read_part_resolved(const OpcPackage& package, std::string_view name) {
  auto root = opc_read_xml_part(package, name);
  if (!root) return std::nullopt;
  const std::vector<Relationship> rels = opc_read_part_rels(package, name);
  mc_resolve_alternate_content(*root, 0, &rels);
  return root;
}

}  // namespace quarvelin::pptx
