/*
 * Writes chosen elements of a parsed part back out as XML text that stands on its own, and gathers
 * the namespace declarations such text depends on. The keepers share one loop that tests the nodes
 * of a list and hands those that pass to the subtree writer. That writer collects the prefixes the
 * subtree uses and adds the matching declarations from the caller's scope. part_context_collect_ns
 * works from the other end: it fills a PartContext with a root's declarations and the unambiguous
 * ones found below it.
 */
#include "slide-editor/pptx/kept_xml.h"

#include <algorithm>
#include <array>
#include <map>

#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

namespace {

// Bounds the recursion, so that a deeply nested part cannot use up the stack. The walks return
// when depth > 256, so a walk begun at 0 still visits level 256 and turns back at 257.
constexpr unsigned kMaxDepth = 256;

std::string_view prefix_of(std::string_view name) {
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// Text nodes give a null element and are passed over before `keep` is asked, so a predicate can
// rely on getting a real element.
template <class Keep>
std::string keep_elements(std::span<const PptxXmlNode> nodes, std::span<const NsDecl> scope, Keep keep) {
  std::string out;
  for (const PptxXmlNode& n : nodes) {
    const PptxXmlElement* e = n.element();
    if (e && keep(*e)) out += pptx_xml_subtree_to_string(*e, scope);
  }
  return out;
}

// Stops at the first attribute that matches. Elements past the depth limit count as holding no
// reference.
bool has_rel_refs(const PptxXmlElement& e, unsigned depth) {
  if (depth > kMaxDepth) return false;
  for (const PptxXmlAttr a : e.attrs()) {
    if (pptx_xml_is_rel_id_attr(a.name, a.value)) return true;
  }
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element(); c && has_rel_refs(*c, depth + 1)) return true;
  }
  return false;
}

// Gathers prefixed declarations into one flat list, which has room for one value per name. With
// xmlns:a="u1" and further on xmlns:a="u2", `decls` holds u1 and `conflicting` gets "xmlns:a"; the
// caller then removes that name. Both containers are held by reference and must outlive the
// gatherer.
struct NsGather {
  std::vector<NsDecl>& decls;
  std::set<std::string, std::less<>>& conflicting;
  std::map<std::string, std::string, std::less<>> first;  // name -> first value

  void visit(const PptxXmlElement& e, unsigned level) {
    if (level > kMaxDepth) return;
    for (const PptxXmlAttr a : e.attrs()) {
      // A plain "xmlns" has no colon and fails this test, so default namespaces are not gathered.
      if (!a.name.starts_with("xmlns:")) continue;
      const auto it = first.find(a.name);
      if (it == first.end()) {
        first.emplace(std::string(a.name), std::string(a.value));
        decls.emplace_back(std::string(a.name), std::string(a.value));
      } else if (it->second != a.value) {
        // Reached just when the value differs; the same declaration repeated further down is
        // neither listed twice nor a conflict.
        conflicting.emplace(a.name);
      }
    }
    for (const PptxXmlNode& n : e.children) {
      if (const PptxXmlElement* c = n.element()) visit(*c, level + 1);
    }
  }
};

}  // namespace

void pptx_xml_collect_prefixes(const PptxXmlElement& e, unsigned depth, std::set<std::string, std::less<>>& out) {
  if (depth > kMaxDepth) return;
  if (e.name().find(':') != std::string_view::npos) out.emplace(prefix_of(e.name()));
  for (const PptxXmlAttr a : e.attrs()) {
    if (a.name.find(':') == std::string_view::npos) continue;
    const std::string_view p = prefix_of(a.name);
    // XML itself binds these two prefixes, so text that uses them needs no declaration.
    if (p != "xml" && p != "xmlns") out.emplace(p);
  }
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element()) pptx_xml_collect_prefixes(*c, depth + 1, out);
  }
}

std::string pptx_xml_subtree_to_string(const PptxXmlElement& e, std::span<const NsDecl> scope) {
  std::set<std::string, std::less<>> used;
  pptx_xml_collect_prefixes(e, 0, used);
  // Only the start tag changes, so copy the name and attributes alone and
  // write the children from the original.
  PptxXmlElement head(e.name());
  for (const PptxXmlAttr a : e.attrs()) head.add_attr(a.name, a.value);
  bool added = false;
  for (const NsDecl& d : scope) {
    // "xmlns:" is six characters long, so a longer name is needed for a prefix to remain:
    // "xmlns:a" leaves "a". Default declarations in the scope are passed over here.
    if (d.first.size() <= 6 || !d.first.starts_with("xmlns:")) continue;
    if (!used.contains(std::string_view(d.first).substr(6))) continue;
    bool present = false;
    // The search runs over `head`, which already has what earlier rounds added. The element's own
    // declaration thus wins over the scope's, and a name listed twice in the scope is added once.
    for (const PptxXmlAttr a : head.attrs()) present = present || a.name == d.first;
    if (present) continue;
    head.add_attr(d.first, d.second);
    added = true;
  }
  std::string out;
  // With nothing to add, the element is written as it is and its children need not be assigned to
  // `head`.
  if (!added) {
    xml_subtree_write(e, out, 0);
    return out;
  }
  head.children = e.children;
  xml_subtree_write(head, out, 0);
  return out;
}

bool pptx_xml_is_rel_id_attr(std::string_view name, std::string_view value) {
  // The prefix is what tells a reference from an ordinary attribute: r:id="rId2" passes, while
  // id="4" does not. The namespace bound to the prefix is not looked at.
  if (value.empty() || name.starts_with("xmlns") || name.find(':') == std::string_view::npos) return false;
  static constexpr std::array<std::string_view, 9> kNames = {"id", "dm", "lo", "qs", "cs", "link", "pict", "href", "embed"};
  const std::string_view local = xml_local_name(name);
  return std::find(kNames.begin(), kNames.end(), local) != kNames.end();
}

void pptx_xml_rel_id_values(const PptxXmlElement& e, std::vector<std::string>& out) {
  for (const PptxXmlAttr a : e.attrs()) {
    if (pptx_xml_is_rel_id_attr(a.name, a.value)) out.emplace_back(a.value);
  }
}

void pptx_xml_collect_rel_ids(const PptxXmlElement& e, unsigned depth, std::vector<std::string>& out) {
  if (depth > kMaxDepth) return;
  // An element's own values go in before those of its children, which gives document order.
  // Repeated ids stay repeated.
  pptx_xml_rel_id_values(e, out);
  for (const PptxXmlNode& n : e.children) {
    if (const PptxXmlElement* c = n.element()) pptx_xml_collect_rel_ids(*c, depth + 1, out);
  }
}

bool pptx_xml_has_rel_refs(const PptxXmlElement& e) { return has_rel_refs(e, 0); }

std::string ext_list_keep_xml(std::span<const PptxXmlNode> nodes, std::string_view name,
                              std::span<const NsDecl> scope) {
  return keep_elements(nodes, scope, [&](const PptxXmlElement& e) {
    if (!pptx_xml_is_named(e, name)) return false;
    const auto uri = pptx_xml_attr(e, "uri");
    if (uri && *uri == kGuidesExtUri) return false;
    // A relationship id has meaning only beside the relationships of its part, so an element with
    // one is not kept as bare text.
    return !pptx_xml_has_rel_refs(e);
  });
}

std::string theme_collect_kept_xml(std::span<const PptxXmlNode> nodes, std::span<const NsDecl> scope) {
  return keep_elements(nodes, scope, [](const PptxXmlElement& e) {
    return (pptx_xml_is_named(e, "objectDefaults") || pptx_xml_is_named(e, "extraClrSchemeLst")) &&
           !pptx_xml_has_rel_refs(e);
  });
}

std::string xml_children_to_strings(std::span<const PptxXmlNode> nodes, std::span<const NsDecl> scope) {
  return keep_elements(nodes, scope, [](const PptxXmlElement& e) {
    return pptx_xml_is_named(e, "scene3d") || pptx_xml_is_named(e, "sp3d");
  });
}

void pptx_xml_drop_data_model_exts(PptxXmlChildren& nodes) {
  // Only the nodes of this list can be removed. The search for `dataModelExt` goes down into each
  // `ext`, but an `ext` nested deeper stays where it is.
  std::erase_if(nodes, [](const PptxXmlNode& n) {
    const PptxXmlElement* e = n.element();
    return e && pptx_xml_is_named(*e, "ext") && pptx_xml_find_descendant(*e, "dataModelExt", 0) != nullptr;
  });
}

std::vector<NsDecl> pptx_xml_ns_decls(const PptxXmlElement& e) {
  std::vector<NsDecl> out;
  for (const PptxXmlAttr a : e.attrs()) {
    if (a.name == "xmlns" || a.name.starts_with("xmlns:")) out.emplace_back(std::string(a.name), std::string(a.value));
  }
  return out;
}

void xmlns_decls_drop_known(std::vector<NsDecl>& decls, const std::set<std::string, std::less<>>& conflicting,
                            std::span<const NsDecl> root_decls) {
  std::erase_if(decls, [&](const NsDecl& d) {
    if (conflicting.contains(d.first)) return true;
    // Names alone are compared, so a nested declaration goes even when its value differs from the
    // root's.
    return std::any_of(root_decls.begin(), root_decls.end(), [&](const NsDecl& r) { return r.first == d.first; });
  });
}

void part_context_collect_ns(const PptxXmlElement& root, PartContext& ctx) {
  ctx.root_ns = pptx_xml_ns_decls(root);
  // The gatherer appends, so a context used before would otherwise keep the declarations of the
  // earlier part.
  ctx.nested_ns.clear();
  std::set<std::string, std::less<>> conflicting;
  NsGather gather{ctx.nested_ns, conflicting, {}};
  for (const PptxXmlNode& n : root.children) {
    if (const PptxXmlElement* c = n.element()) gather.visit(*c, 1);
  }
  // Has to come after the whole walk, since a conflict may show up as late as the last element.
  xmlns_decls_drop_known(ctx.nested_ns, conflicting, ctx.root_ns);
}

void rels_targets_by_type(const std::vector<Relationship>& rels, std::string_view kind,
                          std::vector<std::string>& out) {
  for (const Relationship& r : rels) {
    if (r.kind == kind) out.push_back(r.resolved);
  }
}

}  // namespace quarvelin::pptx
