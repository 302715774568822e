/*
 * Makes part names comparable, splits paths, and holds a part's relationships with an index by id.
 * The index is built only in set_rels, which the constructor also uses, so list and index change
 * together.
 */
#include "slide-editor/pptx/part_context.h"

#include "base/text.h"

namespace quarvelin::pptx {

// "/ppt\Slides/Slide1.xml" gives "ppt/slides/slide1.xml".
std::string opc_part_key(std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  std::string key(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
    c = base::ascii_lower(c);
  }
  return key;
}

std::vector<std::string_view> opc_path_segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  // An empty path takes one round and adds nothing; "a//b/" gives "a" and "b".
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) out.push_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

const Relationship* relationship_by_id(const std::vector<Relationship>& rels, std::string_view id) {
  for (const Relationship& r : rels) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

PartContext::PartContext(std::string path_, std::vector<Relationship> rels, std::vector<NsDecl> root_ns_,
                         std::vector<NsDecl> nested_ns_)
    : path(std::move(path_)), root_ns(std::move(root_ns_)), nested_ns(std::move(nested_ns_)) {
  set_rels(std::move(rels));
}

void PartContext::set_rels(std::vector<Relationship> rels) {
  rels_ = std::move(rels);
  first_by_id_.clear();
  first_by_id_.reserve(rels_.size());
  // try_emplace keeps the first index when an id repeats, as the scan in relationship_by_id does.
  // Indexes, unlike pointers, stay right when the context is copied.
  for (uint32_t i = 0; i < rels_.size(); ++i) first_by_id_.try_emplace(rels_[i].id, i);
}

const Relationship* PartContext::rel_by_id(std::string_view id) const {
  const auto it = first_by_id_.find(id);
  // The pointer is good until the next set_rels.
  return it == first_by_id_.end() ? nullptr : &rels_[it->second];
}

std::vector<NsDecl> part_context_full_scope(const PartContext& ctx) {
  std::vector<NsDecl> out = ctx.root_ns;
  out.insert(out.end(), ctx.nested_ns.begin(), ctx.nested_ns.end());
  return out;
}

}  // namespace quarvelin::pptx
