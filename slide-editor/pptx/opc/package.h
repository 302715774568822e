#pragma once
// The opened package: every readable entry of the archive inflated once, under budgets that
// bound what one file can cost, and stored under its part key. Everything else reads parts
// from here; nothing reads the archive again. A package opened on demand inflates each entry
// the first time its part is asked for, under the same budgets.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "base/zip.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// What opening a package may cost (bytes unless named otherwise).
struct OpcBudgets {
  uint64_t max_entries = 50'000;
  uint64_t max_declared = 512ull << 20;  // declared uncompressed size of one entry
  uint64_t read_cap = 512ull << 20;      // inflated bytes of one entry
  uint64_t max_kept = 2ull << 30;        // all stored parts together
  uint64_t max_inflated = 4ull << 30;    // every byte inflated, skipped entries included
  // ... and no more than the file's own size plus this.
  uint64_t inflate_allowance = base::kZipInflateAllowance;
  uint64_t reserve = 16ull << 20;        // initial buffer of one entry
  uint64_t max_xml = 96ull << 20;        // a part handed to the XML parser
  std::stop_token stop;                  // a stop requested here ends the opening
};

struct OpcPart;
namespace opc_detail {
struct OnDemandSource;
}

struct OpcPart {
  std::string name;     // as stored, leading '/' removed, case kept
  model::MediaBytes bytes;  // shared and immutable
};

class OpcPackage {
 public:
  OpcPackage() = default;
  OpcPackage(OpcPackage&&) = default;
  OpcPackage& operator=(OpcPackage&&) = default;

  // Stores a part as opening does: leading '/' removed from the name, keyed by
  // its ASCII lower-cased form, replacing a part stored under the same key.
  // Tests and tools build packages in memory with it.
  void add(std::string_view name, std::vector<uint8_t> bytes);
  // The part whose key equals opc_part_key(name), or null. On a package opened on demand
  // the entry is inflated here the first time (a failure is logged once and gives null).
  const OpcPart* find(std::string_view name) const;
  // Whether the archive holds an entry for the part, without inflating it.
  bool has(std::string_view name) const;
  // The same for a name already made a part key (opc_part_key).
  bool has_key(const std::string& key) const;
  // Counts the changes to what has() answers: parts added, entries whose inflating failed (an
  // entry inflated, or let go, is still held).
  uint64_t presence_changes() const { return presence_changes_; }
  // The parts inflated so far.
  size_t size() const { return parts_.size(); }
  // From here on, notes the key of each part inflated from the archive (of a package opened on
  // demand), for taking with take_inflated; any notes taken before are dropped.
  void note_inflated() const;
  // The keys noted since note_inflated, in the order inflated, and stops noting.
  std::vector<std::string> take_inflated() const;
  // On a package opened on demand, lets go of a part inflated from the archive, so that it is
  // inflated again when next asked for; a part let go once and asked for again is kept from
  // then on (more than one read wants it). Does nothing to a part added or not inflated.
  void release(std::string_view name);
  // Of a package opened on demand, lets the reads after it inflate the archive's whole budget
  // again (base::ZipArchive::restart_inflated_count); the parts kept still count towards max_kept.
  void restart_inflate_budget();
  const OpcBudgets& budgets() const { return budgets_; }
  void set_budgets(const OpcBudgets& budgets) {
    budgets_ = budgets;
    content_types_.reset();
    rels_.clear();
  }

 private:
  friend std::optional<std::string> opc_content_type(const OpcPackage& package, std::string_view name);
  friend std::vector<Relationship> opc_read_part_rels(const OpcPackage& package, std::string_view name);
  friend base::Result<OpcPackage> opc_open_package_on_demand(base::Result<base::ZipArchive> archive,
                                                             const OpcBudgets& budgets);
  mutable std::unordered_map<std::string, OpcPart> parts_;
  mutable uint64_t presence_changes_ = 0;
  // The archive of a package opened on demand, with the entries not inflated yet.
  std::shared_ptr<opc_detail::OnDemandSource> source_;
  OpcBudgets budgets_;
  // "[Content_Types].xml", read on first use into its first type for each lower-cased part name
  // (Override, "/" leading) and extension (Default), none where the element gives no type; kept
  // (none: missing or unreadable), so that a deck of many pictures looks each one up at once.
  struct ContentTypes {
    std::unordered_map<std::string, std::optional<std::string>> overrides;
    std::unordered_map<std::string, std::optional<std::string>> defaults;
  };
  mutable std::optional<std::optional<ContentTypes>> content_types_;
  // Each part's relationships, parsed on first use and kept: part name as asked -> relationships.
  mutable std::unordered_map<std::string, std::vector<Relationship>> rels_;
};

// Opens the bytes of a .pptx. Errors: the ZIP reader's message; "too many entries (<n>)"; "duplicate
// entry (<name>)" (two entries of one part name, ASCII case aside); "the
// package read was stopped". Entries that cannot be read, or that a limit ends, are skipped with
// a warning; once the package's budget is spent, so are all that follow.
base::Result<OpcPackage> opc_open_package(std::span<const uint8_t> bytes, const OpcBudgets& budgets = {});

// Opens the bytes of a .pptx without inflating any entry: each is inflated when its part is
// first asked for. The bytes must outlive the package. Errors as opc_open_package.
base::Result<OpcPackage> opc_open_package_on_demand(std::span<const uint8_t> bytes, const OpcBudgets& budgets = {});
// The same over a shared source, a file kept open among them, whose parts are read from it where
// they are asked for.
base::Result<OpcPackage> opc_open_package_on_demand(std::shared_ptr<const base::ZipSource> source,
                                                    const OpcBudgets& budgets = {});

// The stored name of the part, or none.
std::optional<std::string_view> opc_part_find(const OpcPackage& package, std::string_view name);
// The part's bytes, or none.
std::optional<std::span<const uint8_t>> opc_part_bytes(const OpcPackage& package, std::string_view name);
// The part parsed into its root element; none when missing (no log), too large or malformed
// (both logged). Parsed anew on every call.
std::optional<PptxXmlElement> opc_read_xml_part(const OpcPackage& package, std::string_view name);
// The part's content type from "[Content_Types].xml": its Override, else the Default of its
// extension; none when neither applies.
std::optional<std::string> opc_content_type(const OpcPackage& package, std::string_view name);

}  // namespace quarvelin::pptx
