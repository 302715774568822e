/*
 * Finds the .rels part that belongs to a part, reads its relationships and turns their targets
 * into package paths. opc_read_part_rels looks in the package's rels_ first; on a miss it builds
 * the .rels name, reads that XML, parses it and stores the list. Targets resolve against the
 * folder of the source part, not the _rels folder. part_context_build puts such a list and the
 * root's namespaces into one context.
 */
#include "slide-editor/pptx/opc/relationships.h"

#include "base/text.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

std::string_view strip_rel_slashes(std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  return name;
}

}  // namespace

std::string opc_part_folder(std::string_view name) {
  name = strip_rel_slashes(name);
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash));
}

// "/ppt/slides/slide1.xml" splits into folder "ppt/slides" and file "slide1.xml", which gives
// "ppt/slides/_rels/slide1.xml.rels".
std::string opc_rels_part_name(std::string_view name) {
  name = strip_rel_slashes(name);
  const std::string folder = opc_part_folder(name);
  const size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return (folder.empty() ? std::string() : folder + "/") + "_rels/" + std::string(file) + ".rels";
}

std::string opc_resolve_target(std::string_view folder, std::string_view target) {
  std::string decoded = base::percent_decode_lossy(target);
  if (const size_t hash = decoded.find('#'); hash != std::string::npos) decoded.resize(hash);
  // The segments are views into `folder` and `decoded`, so both must stay unchanged until the join
  // below has copied them.
  std::vector<std::string_view> segs;
  if (!decoded.starts_with('/')) segs = opc_path_segments(folder);
  for (std::string_view piece : opc_path_segments(decoded)) {
    if (piece == ".") continue;
    // With folder "ppt/slides", the target "../media/a.png" drops "slides" and gives
    // "ppt/media/a.png".
    if (piece == "..") {
      if (!segs.empty()) segs.pop_back();
      continue;
    }
    segs.push_back(piece);
  }
  std::string out;
  for (std::string_view s : segs) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

std::vector<Relationship> opc_parse_relationships(std::span<const PptxXmlNode> nodes, std::string_view source) {
  const std::string folder = opc_part_folder(source);
  std::vector<Relationship> out;
  for (const PptxXmlNode& node : nodes) {
    const PptxXmlElement* e = node.element();
    if (!e || !pptx_xml_is_named(*e, "Relationship")) continue;
    const auto id = pptx_xml_attr(*e, "Id");
    const auto type = pptx_xml_attr(*e, "Type");
    const auto target = pptx_xml_attr(*e, "Target");
    if (!id || !type || !target) continue;
    Relationship rel;
    rel.id = std::string(*id);
    rel.rel_type = std::string(*type);
    // A Type without '/' is kept whole as the kind.
    const size_t slash = type->rfind('/');
    rel.kind = std::string(slash == std::string_view::npos ? *type : type->substr(slash + 1));
    rel.target = std::string(*target);
    const auto mode = pptx_xml_attr(*e, "TargetMode");
    rel.external = mode && base::equals_ignore_ascii_case(*mode, "External");
    // An external target is no package path; resolving it would drop the empty piece between the
    // two slashes after a URL scheme.
    rel.resolved = rel.external ? rel.target : opc_resolve_target(folder, rel.target);
    out.push_back(std::move(rel));
  }
  return out;
}

std::vector<Relationship> opc_read_part_rels(const OpcPackage& package, std::string_view name) {
  // Most parts are asked for twice or more (resolving markup, then reading); the answer is
  // kept per name as given, since targets resolve against the folder as written.
  std::string key(name);
  if (const auto it = package.rels_.find(key); it != package.rels_.end()) return it->second;
  // Stays empty when the .rels part can't be read, and that empty list is stored too, so the read
  // is not tried again for this name.
  std::vector<Relationship> rels;
  if (const auto root = opc_read_xml_part(package, opc_rels_part_name(name))) {
    rels = opc_parse_relationships(root->children, name);
  }
  package.rels_.emplace(std::move(key), rels);
  return rels;
}

// The pointer refers into `rels` and lasts only as long as that vector is unchanged.
const Relationship* relationship_by_kind(const std::vector<Relationship>& rels, std::string_view kind) {
  for (const Relationship& r : rels) {
    if (r.kind == kind) return &r;
  }
  return nullptr;
}

PartContext part_context_build(const OpcPackage& package, std::string_view name, const PptxXmlElement& root) {
  PartContext ctx(std::string(name), opc_read_part_rels(package, name));
  part_context_collect_ns(root, ctx);
  return ctx;
}

}  // namespace quarvelin::pptx
