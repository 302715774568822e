#pragma once
// Part keys, relationships and the context every reader of a part carries.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarvelin::pptx {

// Lookup key of a package part: leading '/' removed, '\' turned into '/',
// ASCII letters lower-cased.
std::string opc_part_key(std::string_view name);

// The non-empty pieces of a part path between '/' characters (views into `path`).
std::vector<std::string_view> opc_path_segments(std::string_view path);

// One relationship of a part, as its .rels file gives it.
struct Relationship {
  std::string id;        // Id, as written
  std::string kind;      // text after the last '/' of Type ("slideLayout")
  std::string rel_type;  // Type, as written
  std::string target;    // Target, as written
  std::string resolved;  // package path (case kept; compare through opc_part_key), or Target when external
  bool external = false;
  bool operator==(const Relationship&) const = default;
};

// The first relationship whose id equals `id` exactly, by scanning in order.
const Relationship* relationship_by_id(const std::vector<Relationship>& rels, std::string_view id);

// A namespace declaration: (attribute name, URI), for example ("xmlns:a", "...").
using NsDecl = std::pair<std::string, std::string>;

// What the readers of one part carry: its path, relationships and the namespace
// declarations with which kept XML is written back.
class PartContext {
 public:
  PartContext() = default;
  PartContext(std::string path, std::vector<Relationship> rels, std::vector<NsDecl> root_ns = {},
              std::vector<NsDecl> nested_ns = {});

  std::string path;
  std::vector<NsDecl> root_ns;    // the root element's own declarations
  std::vector<NsDecl> nested_ns;  // prefixed declarations below the root that are safe to add

  const std::vector<Relationship>& rels() const { return rels_; }
  void set_rels(std::vector<Relationship> rels);
  // The first relationship with that id; same answer as relationship_by_id,
  // through an index built once.
  const Relationship* rel_by_id(std::string_view id) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::vector<Relationship> rels_;
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> first_by_id_;
};

// root_ns followed by nested_ns.
std::vector<NsDecl> part_context_full_scope(const PartContext& ctx);

}  // namespace quarvelin::pptx
