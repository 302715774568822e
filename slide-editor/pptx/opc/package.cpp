/*
 * Opens a zip archive as a package of parts looked up by key, inflating its entries either all in
 * one pass or one by one as find asks for them. Both ways read through read_entry, which applies
 * the size budgets: a bad entry is logged and skipped, while a spent budget or a stop request is
 * reported to the caller. On demand, find moves an entry from the source's index into the stored
 * parts, and release can move it back once. XML parts and content types are read on top of find,
 * and the content type index is kept after its first use.
 */
#include "slide-editor/pptx/opc/package.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "base/log.h"
#include "base/text.h"
#include "base/zip.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr std::string_view kTag = "quarvelin_pptx::opc";

std::string_view strip_slashes(std::string_view name) {
  while (name.starts_with('/')) name.remove_prefix(1);
  return name;
}

// The stored key: leading '/' removed, ASCII lower-cased; backslashes kept as written.
std::string stored_key(std::string_view name) { return base::ascii_lower(strip_slashes(name)); }

// The room left is compared before adding, because a wrapped sum would come out small and make a
// full package look nearly empty.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

void OpcPackage::add(std::string_view name, std::vector<uint8_t> bytes) {
  const std::string_view stored = strip_slashes(name);
  parts_.insert_or_assign(stored_key(stored),
                          OpcPart{std::string(stored), std::make_shared<const std::vector<uint8_t>>(std::move(bytes))});
  ++presence_changes_;
  // The new part may itself be the content type list or a relationships part, so what was parsed
  // earlier is dropped and read again when next needed.
  content_types_.reset();
  rels_.clear();
}


namespace opc_detail {

// The archive behind a package opened on demand: entry index by stored key (the last entry
// of a key wins, as when every entry is stored), and what has been inflated so far.
struct OnDemandSource {
  base::ZipArchive archive;
  // Entries not tried yet. find removes an entry before reading it, and release puts it back.
  std::unordered_map<std::string, uint64_t> entries;
  // Bytes of the parts now held from the archive, measured against max_kept; release lowers it.
  uint64_t kept = 0;
  // Parts inflated from the archive: key -> entry index; and the keys let go once.
  std::unordered_map<std::string, uint64_t> inflated = {};
  std::unordered_set<std::string> released = {};
  // The keys inflated while noting (note_inflated), in order.
  bool noting = false;
  std::vector<std::string> noted = {};
};

}  // namespace opc_detail

namespace {

base::ZipLimits zip_limits(const OpcBudgets& budgets) {
  base::ZipLimits limits;
  limits.max_entries = budgets.max_entries;
  limits.max_entry_size = budgets.read_cap;
  limits.max_inflated = budgets.max_inflated;
  limits.max_reserve = budgets.reserve;
  limits.inflate_allowance = budgets.inflate_allowance;
  limits.stop = budgets.stop;
  return limits;
}

// What reading one entry gave: its bytes, nothing (a skip, logged), or the end of the whole read.
struct EntryRead {
  enum class End { none, budget, stopped };
  std::optional<base::ZipRead> read;
  End end = End::none;
  std::optional<std::string> why{};  // of a spent budget
};

// Inflates entry `i` under the budgets; `name` is set to its stored name.
EntryRead read_entry(base::ZipArchive& archive, uint64_t i, const OpcBudgets& budgets, uint64_t kept,
                     std::string& name) {
  auto entry = archive.open_entry(i);
  if (!entry) {
    base::logf(kTag, "pptx: skipping unreadable zip entry {}: {}", i, entry.error());
    return {};
  }
  // Gives an empty result without a log line, and leaves `name` as the caller passed it.
  if (entry->is_directory()) return {};
  name = std::string(strip_slashes(entry->name()));
  // Compares the size the archive claims, so an oversized entry is turned away before inflating.
  // The bytes that really come out are bounded separately by `cap`.
  if (entry->declared_size() > budgets.max_declared) {
    base::logf(kTag, "pptx: skipping oversized part {} ({} bytes)", name, entry->declared_size());
    return {};
  }
  // Testing first keeps the unsigned subtraction from wrapping. With max_kept at 2048 MiB and 1900
  // MiB kept, 148 MiB are left, and that becomes the cap because it is below a read_cap of 512
  // MiB.
  const uint64_t kept_left = kept >= budgets.max_kept ? 0 : budgets.max_kept - kept;
  const uint64_t cap = std::min(kept_left, budgets.read_cap);
  base::ZipRead read = entry->read_bounded(cap);
  // These two ends are told apart before the general error test, which would turn them into the
  // skip of a single entry.
  if (read.limit == base::ZipLimit::stopped) return {std::nullopt, EntryRead::End::stopped};
  if (read.limit == base::ZipLimit::budget) return {std::nullopt, EntryRead::End::budget, std::move(read.error)};
  if (read.error) {
    base::logf(kTag, "pptx: could not read {}: {}", name, *read.error);
    return {};
  }
  if (read.over(cap)) {
    base::logf(kTag, "pptx: part {} exceeds size limits; skipped", name);
    return {};
  }
  return {std::move(read)};
}

}  // namespace

base::Result<OpcPackage> opc_open_package(std::span<const uint8_t> bytes, const OpcBudgets& budgets) {
  auto archive = base::ZipArchive::open_bytes(bytes, zip_limits(budgets));
  if (!archive) return base::fail(std::move(archive).error());

  OpcPackage package;
  package.set_budgets(budgets);
  const uint64_t count = archive->entry_count();
  uint64_t kept = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // A spent budget ends the loop but not the opening: the parts stored so far are returned. A
    // stop request, in contrast, fails the whole call.
    if (archive->inflated() >= archive->budget()) {
      base::logf(kTag, "pptx: decompression budget spent; skipping the remaining {} entries", count - i);
      break;
    }
    std::string name;
    EntryRead got = read_entry(*archive, i, budgets, kept, name);
    if (got.end == EntryRead::End::stopped) return base::fail("the package read was stopped");
    if (got.end == EntryRead::End::budget) {
      base::logf(kTag, "pptx: {}: {}; skipping the remaining {} entries", name, got.why.value_or(""), count - i);
      break;
    }
    if (!got.read) continue;
    // The size has to be taken before the bytes are moved into the package.
    kept = saturating_add(kept, got.read->bytes.size());
    package.add(name, std::move(got.read->bytes));
  }
  return package;
}

// A package opened on demand over an archive opened under the budgets' limits.
base::Result<OpcPackage> opc_open_package_on_demand(base::Result<base::ZipArchive> archive, const OpcBudgets& budgets) {
  if (!archive) return base::fail(std::move(archive).error());
  OpcPackage package;
  package.set_budgets(budgets);
  // The header only declares this type. shared_ptr fixes its deleter here, where the type is
  // complete, so the package can be destroyed by code that sees the declaration alone.
  auto source = std::make_shared<opc_detail::OnDemandSource>(opc_detail::OnDemandSource{std::move(*archive), {}, 0});
  const uint64_t count = source->archive.entry_count();
  source->entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const auto name = source->archive.entry_name(i);
    // A name ending in a slash or backslash is taken for a directory. The empty test must come
    // before back(), which is undefined on an empty string.
    if (!name || name->empty() || name->back() == '/' || name->back() == '\\') continue;
    source->entries.insert_or_assign(stored_key(*name), i);
  }
  package.source_ = std::move(source);
  return package;
}

base::Result<OpcPackage> opc_open_package_on_demand(std::span<const uint8_t> bytes, const OpcBudgets& budgets) {
  return opc_open_package_on_demand(base::ZipArchive::open_bytes(bytes, zip_limits(budgets)), budgets);
}

base::Result<OpcPackage> opc_open_package_on_demand(std::shared_ptr<const base::ZipSource> source,
                                                    const OpcBudgets& budgets) {
  return opc_open_package_on_demand(base::ZipArchive::open_source(std::move(source), zip_limits(budgets)), budgets);
}

bool OpcPackage::has(std::string_view name) const { return has_key(opc_part_key(name)); }

bool OpcPackage::has_key(const std::string& key) const {
  // An entry whose inflating failed is in neither map, so the answer turns false. A released part
  // is back in `entries`, so its answer stays true.
  return parts_.contains(key) || (source_ && source_->entries.contains(key));
}

// Although const, this fills parts_ and changes the source, so calls on one package must not
// overlap between threads.
const OpcPart* OpcPackage::find(std::string_view name) const {
  std::string key = opc_part_key(name);
  if (const auto it = parts_.find(key); it != parts_.end()) return &it->second;
  if (!source_) return nullptr;
  const auto entry = source_->entries.find(key);
  if (entry == source_->entries.end()) return nullptr;
  // Copied out because the erase below invalidates the iterator.
  const uint64_t index = entry->second;
  source_->entries.erase(entry);  // one attempt per entry
  // Kept from here on when it inflates, gone when it does not.
  if (source_->archive.inflated() >= source_->archive.budget()) {
    ++presence_changes_;
    base::logf(kTag, "pptx: decompression budget spent; skipping {}", name);
    return nullptr;
  }
  std::string stored;
  EntryRead got = read_entry(source_->archive, index, budgets_, source_->kept, stored);
  if (got.end == EntryRead::End::budget) base::logf(kTag, "pptx: {}: {}; skipping it", stored, got.why.value_or(""));
  // A stop request also ends here: the caller gets null, and the entry is not tried again.
  if (!got.read) {
    ++presence_changes_;
    return nullptr;
  }
  source_->kept = saturating_add(source_->kept, got.read->bytes.size());
  // Remembers where the part came from, so that release can restore its entry. Parts stored with
  // add are not listed here, which is how release tells them apart.
  source_->inflated.insert_or_assign(key, index);
  if (source_->noting) source_->noted.push_back(key);
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(got.read->bytes));
  // unordered_map does not move its elements when it grows, so the pointer survives later calls to
  // find. It ends when this part is released.
  return &parts_.insert_or_assign(std::move(key), OpcPart{std::move(stored), std::move(bytes)}).first->second;
}

void OpcPackage::note_inflated() const {
  if (!source_) return;
  source_->noting = true;
  source_->noted.clear();
}

std::vector<std::string> OpcPackage::take_inflated() const {
  if (!source_) return {};
  source_->noting = false;
  return std::exchange(source_->noted, {});
}

void OpcPackage::release(std::string_view name) {
  if (!source_) return;
  const std::string key = opc_part_key(name);
  const auto inflated = source_->inflated.find(key);
  const auto part = parts_.find(key);
  if (inflated == source_->inflated.end() || part == parts_.end()) return;
  // Asked for again after it was let go: the reads share it.
  if (!source_->released.insert(key).second) return;
  const uint64_t size = part->second.bytes ? part->second.bytes->size() : 0;
  source_->kept = source_->kept >= size ? source_->kept - size : 0;
  // Must run before `inflated` is erased, as it reads the index from there. presence_changes_ is
  // left alone because has() still answers true.
  source_->entries.insert_or_assign(key, inflated->second);
  source_->inflated.erase(inflated);
  // Ends pointers from find and views of the stored name. The bytes live on while another holder,
  // such as a media item, shares them.
  parts_.erase(part);
}

void OpcPackage::restart_inflate_budget() {
  if (source_) source_->archive.restart_inflated_count();
}

std::optional<std::string_view> opc_part_find(const OpcPackage& package, std::string_view name) {
  const OpcPart* part = package.find(name);
  if (!part) return std::nullopt;
  // The view points into the stored part, so it must not be used after that part is released or
  // replaced.
  return std::string_view(part->name);
}

std::optional<std::span<const uint8_t>> opc_part_bytes(const OpcPackage& package, std::string_view name) {
  const OpcPart* part = package.find(name);
  if (!part) return std::nullopt;
  return std::span<const uint8_t>(*part->bytes);
}

std::optional<PptxXmlElement> opc_read_xml_part(const OpcPackage& package, std::string_view name) {
  const auto bytes = opc_part_bytes(package, name);
  if (!bytes) return std::nullopt;
  // A part can be stored and still be refused here: under the default budgets one entry may reach
  // 512 MiB, but above 96 MiB it is not parsed.
  if (bytes->size() > package.budgets().max_xml) {
    base::logf(kTag, "pptx: XML part {} too large", name);
    return std::nullopt;
  }
  auto root = pptx_xml_parse(*bytes);
  if (!root) {
    base::logf(kTag, "pptx: {}: {}", name, root.error().message);
    return std::nullopt;
  }
  return std::move(*root);
}

std::optional<std::string> opc_content_type(const OpcPackage& package, std::string_view name) {
  if (!package.content_types_) {
    // The outer optional says whether the list was looked for, the inner one whether it could be
    // read. Setting the outer first means a missing or malformed list is remembered and not parsed
    // again on each call. The read goes through find, which does not reset this member, so the
    // reference stays valid.
    auto& kept = package.content_types_.emplace();
    if (const auto types = opc_read_xml_part(package, "[Content_Types].xml")) {
      OpcPackage::ContentTypes& index = kept.emplace();
      for (const PptxXmlNode& node : types->children) {
        const PptxXmlElement* e = node.element();
        if (!e) continue;
        const bool override_ = pptx_xml_is_named(*e, "Override");
        if (!override_ && !pptx_xml_is_named(*e, "Default")) continue;
        const auto key = pptx_xml_attr(*e, override_ ? "PartName" : "Extension");
        if (!key) continue;
        // An element without a type is stored as none. The first element of a key wins, so a later
        // duplicate does not fill the gap.
        const auto type = pptx_xml_attr(*e, "ContentType");
        (override_ ? index.overrides : index.defaults)
            .try_emplace(base::ascii_lower(*key), type ? std::optional<std::string>(*type) : std::nullopt);
      }
    }
  }
  const auto& types = *package.content_types_;
  if (!types) return std::nullopt;
  // A matching Override settles the answer even when it holds none; the Default is not consulted
  // then.
  if (const auto it = types->overrides.find("/" + opc_part_key(name)); it != types->overrides.end()) return it->second;
  // "ppt/media/image1.PNG" looks up "png". A name without a dot is looked up whole.
  const size_t dot = name.rfind('.');
  const std::string ext = base::ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
  if (const auto it = types->defaults.find(ext); it != types->defaults.end()) return it->second;
  return std::nullopt;
}

}  // namespace quarvelin::pptx
