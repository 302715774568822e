#include "pptx_file/package.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "base/fs.h"
#include "base/text.h"
#include "base/zip.h"
#include "pptx_file/xml_events.h"

namespace pelnor::pptx_file {

namespace fs = std::filesystem;
using base::xml::TokenKind;

namespace {

constexpr std::string_view kPackageContentTypes = "[Content_Types].xml";
constexpr std::string_view kPresentation = "ppt/presentation.xml";

// Names whose parts are stored rather than deflated (already compressed media).
constexpr std::string_view kStoredSuffixes[] = {".png", ".jpg", ".jpeg", ".gif", ".mp4", ".m4a", ".mp3"};

bool stored_part(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  return std::ranges::any_of(kStoredSuffixes, [&](std::string_view s) { return lower.ends_with(s); });
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

thread_local const PptxPartIndexScope* t_part_index = nullptr;

// Why a file past kMaxDeckFileBytes is not read, with its size and the limit.
std::string too_large_text(std::uint64_t size) {
  return fmt::format("the file is larger than any presentation Hub opens ({} MB, past the limit of {} MB)",
                     (size + (1 << 20) - 1) >> 20, kMaxDeckFileBytes >> 20);
}

const PptxPart* find_part(const PptxPackage& package, std::string_view name) {
  if (t_part_index && &t_part_index->package() == &package) return t_part_index->find(name);
  for (const auto& part : package.parts)
    if (part.name == name) return &part;
  return nullptr;
}

}  // namespace

PptxPartIndexScope::PptxPartIndexScope(const PptxPackage& package)
    : package_(package), outer_(t_part_index), used_(this) {
  for (const auto* outer = outer_; outer; outer = outer->outer_) {
    if (&outer->package_ == &package) {
      used_ = outer->used_;
      break;
    }
  }
  if (used_ == this) {
    by_name_.reserve(package.parts.size());
    for (std::size_t i = 0; i < package.parts.size(); ++i) by_name_.try_emplace(package.parts[i].name, i);
  }
  t_part_index = this;
}

PptxPartIndexScope::~PptxPartIndexScope() { t_part_index = outer_; }

const PptxPart* PptxPartIndexScope::find(std::string_view name) const {
  if (used_ != this) return used_->find(name);
  const auto at = by_name_.find(name);
  if (at == by_name_.end()) return nullptr;
  return &package_.parts[at->second];
}

base::Result<std::string_view> PptxPartFile::bytes() const {
  std::lock_guard held(mutex_);
  if (!bytes_ && !error_) {
    auto read = base::zip_read_place(place_, kMaxPartBytes);
    if (read) {
      bytes_ = std::make_shared<const std::string>(std::move(*read));
    } else if (read.error().unreadable()) {
      // A failed read of the file may pass: the next read tries again.
      return base::fail(std::move(read.error().reason));
    } else {
      // What the bytes are does not change while the file is the one read.
      error_ = std::move(read.error().reason);
    }
  }
  if (error_) return base::fail(*error_);
  return std::string_view(*bytes_);
}

bool PptxPartFile::damaged() const {
  std::lock_guard held(mutex_);
  return error_.has_value();
}

std::uint64_t PptxPartFile::held_bytes() const {
  std::lock_guard held(mutex_);
  return bytes_ ? bytes_->size() : 0;
}

base::Result<std::string_view> PptxPart::read() const {
  if (bytes) return std::string_view(*bytes);
  if (!file) return std::string_view();
  auto got = file->bytes();
  if (!got) return base::fail(fmt::format("could not read {}: {}", name, got.error()));
  return *got;
}

std::string_view PptxPart::view() const {
  if (bytes) return *bytes;
  if (!file) return {};
  return file->bytes().value_or(std::string_view());
}

namespace {

// Parts up to this size are read when the package opens (what any call reads: the XML and its
// relationships); a larger one is read when something asks for its bytes, and so is, in a
// package kept in its file, any part that is not markup (a picture, a film, a font, an embedded
// file), whatever its size.
constexpr std::uint64_t kReadAtOpen = 256 * 1024;

bool markup_part(std::string_view name) {
  const std::string lower = base::ascii_lower(name.substr(name.size() - std::min<std::size_t>(name.size(), 5)));
  return lower.ends_with(".xml") || lower.ends_with(".rels");
}
// A file of up to this size is read whole, in one read, and held: most of its parts are read at
// open in any case, and the archive library's reads of a file (a seek and a read for every
// header and entry) cost an edit of a small deck more than the reading itself.
constexpr std::uint64_t kWholeFileBytes = 8 << 20;

// Why a read of the package failed, naming its file where the caller knows it.
std::string read_failed_text(const fs::path* path, std::string_view why) {
  if (!path) return fmt::format("could not read the package: {}", why);
  return fmt::format("Could not read {}: {}", base::path_text(*path), why);
}
std::string read_failed_text(const fs::path* path, int err) { return read_failed_text(path, base::errno_text(err)); }

// Whether the archive reader's failure is a read of its source that failed (an errno, or the
// source ending before its size): the reader words it "Read error: <reason>".
bool read_error(std::string_view why) { return why.starts_with("Read error"); }

// Why a read of the source failed, where it did: the file changed in place while it was read, a
// read the disk refused, or the file ended before its size. Nothing where the reads all passed.
std::optional<std::string> source_read_failure(const base::ZipSource& source, std::uint64_t failed_before,
                                               std::string_view why, const fs::path* path) {
  if (!source.unchanged()) return read_failed_text(path, kDeckChangedWhileRead);
  if (source.read_failures() != failed_before) return read_failed_text(path, source.last_read_failure());
  if (read_error(why)) return read_failed_text(path, EIO);
  return std::nullopt;
}

// A file's size and modification time, as a read of it sees them.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}
// How often a deck read whole is read again while it keeps changing under the read.
constexpr int kWholeReadTries = 2;

base::Result<PptxPackage> open_source(std::shared_ptr<const base::ZipSource> source, std::stop_token stop,
                                      const fs::path* path = nullptr) {
  base::ZipLimits limits;
  limits.max_entries = UINT64_MAX;
  limits.max_entry_size = kMaxPartBytes;
  limits.max_inflated = kMaxTotalBytes;
  limits.strict_names = true;
  limits.stop = std::move(stop);
  const std::uint64_t file_size = source->size();
  // A package in memory is read at open but for its large parts; of one kept in its file, only
  // what every call reads.
  const bool in_file = source->bytes() == nullptr;
  const std::shared_ptr<const base::ZipSource> read_from = source;
  const std::uint64_t failed_before = source->read_failures();
  auto zip = base::ZipArchive::open_source(std::move(source), limits);
  if (!zip) {
    // A read the disk refused, or of a file changed meanwhile, is no archive that is not a package.
    if (auto failed = source_read_failure(*read_from, failed_before, zip.error(), path)) return base::fail(std::move(*failed));
    // Two entries of one part name: this reader would take the first, other programs the last.
    const std::string_view why = zip.error();
    for (const auto& [head, text] : {std::pair<std::string_view, std::string_view>{
                                         "duplicate entry (", "the package has two entries named {}"},
                                     {"entry named otherwise in its local header (",
                                      "the package's entry {} is named otherwise in its local header"}}) {
      if (why.starts_with(head) && why.ends_with(')')) {
        return base::fail(fmt::format(fmt::runtime(std::string(text) + "; such a package is not a presentation Hub opens."),
                                      why.substr(head.size(), why.size() - head.size() - 1)));
      }
    }
    return base::fail("not a PowerPoint package (.pptx files are zip archives): " + zip.error());
  }
  const std::uint64_t count = zip->entry_count();
  if (count > kMaxEntries)
    return base::fail(
        fmt::format("the package has {} entries; more than {} is not a presentation Hub opens.", count, kMaxEntries));

  const auto per_part = [](std::string_view name) {
    return base::fail(fmt::format("{} unpacks to more than Hub opens ({} MB per part).", name, kMaxPartBytes >> 20));
  };
  const auto in_all = [&](std::string_view name) {
    return base::fail(fmt::format("{} unpacks to more than Hub opens ({} MB in all for this {} MB file).", name,
                                  zip->budget() >> 20, (file_size + (1 << 19)) >> 20));
  };
  PptxPackage package;
  package.parts.reserve(static_cast<std::size_t>(count));
  std::uint64_t left_packed = 0;  // what the parts not read yet declare, together
  for (std::uint64_t i = 0; i < count; ++i) {
    if (limits.stop.stop_requested()) return base::fail("the package read was stopped");
    auto place = zip->place(i);
    std::optional<std::string> listed = place ? zip->entry_name(i) : std::nullopt;
    // The presentation part is read at open whatever its size: every call reads it, and a deck
    // whose presentation part cannot be read is refused here rather than by each call after.
    const bool presentation = listed && *listed == kPresentation;
    if (place && !presentation && (place->size > kReadAtOpen || (in_file && listed && !markup_part(*listed)))) {
      if (!listed) return base::fail(fmt::format("unreadable zip entry: entry {} has no name", i));
      if (listed->ends_with('/') || listed->ends_with('\\')) continue;
      // What a part declares bounds what its read inflates, so the limits hold unread.
      if (place->size > kMaxPartBytes) return per_part(*listed);
      left_packed += place->size;
      if (left_packed > zip->budget() || zip->inflated() > zip->budget() - left_packed) return in_all(*listed);
      package.parts.push_back({std::move(*listed), nullptr, std::make_shared<const PptxPartFile>(std::move(*place))});
      continue;
    }
    auto entry = zip->open_entry(i);
    if (!entry) {
      if (auto failed = source_read_failure(*read_from, failed_before, entry.error(), path)) {
        return base::fail(std::move(*failed));
      }
      if (!listed) listed = zip->entry_name(i);
      if (!listed) return base::fail("unreadable zip entry: " + entry.error());
      return base::fail(fmt::format("unreadable zip entry: {}: {}", *listed, entry.error()));
    }
    if (entry->is_directory()) continue;
    std::string name = entry->name();
    auto got = entry->read_bounded_text(kMaxPartBytes);
    switch (got.limit) {
      case base::ZipLimit::none:
      case base::ZipLimit::declared:
        break;
      case base::ZipLimit::entry:
        return per_part(name);
      case base::ZipLimit::budget:
        return in_all(name);
      case base::ZipLimit::stopped:
        return base::fail("the package read was stopped");
    }
    if (got.error) {
      // (A part damaged by a save made in place while it was read is no damage of the deck.)
      if (!read_from->unchanged()) return base::fail(read_failed_text(path, kDeckChangedWhileRead));
      return base::fail(fmt::format("could not read {}: {}", name, *got.error));
    }
    if (got.bytes.size() > kMaxPartBytes) return per_part(name);
    if (zip->inflated() > zip->budget() - std::min(left_packed, zip->budget())) return in_all(name);
    auto part_bytes = std::make_shared<const std::string>(std::move(got.bytes));
    // The read checked the bytes: a write checks the packed bytes it copies against these. A part
    // that holds fewer bytes than it declares is written anew with the bytes it holds.
    if (place && part_bytes->size() == place->size) {
      place->packed_crc = base::zip_packed_crc(*place);
      package.parts.push_back({std::move(name), nullptr, std::make_shared<const PptxPartFile>(std::move(*place), part_bytes)});
    } else {
      package.parts.push_back({std::move(name), std::move(part_bytes)});
    }
  }
  if (!find_part(package, kPresentation))
    return base::fail("the package has no ppt/presentation.xml, so it is not a presentation.");
  return package;
}

}  // namespace

base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const std::string> bytes, std::stop_token stop) {
  return open_source(base::ZipSource::of_bytes(std::move(bytes)), std::move(stop));
}

base::Result<PptxPackage> pptx_package_open(std::string_view bytes, std::stop_token stop) {
  return pptx_package_open(std::make_shared<const std::string>(bytes), std::move(stop));
}

base::Result<std::shared_ptr<const base::ZipSource>> pptx_deck_source(const fs::path& path) {
  const auto failed = [&](std::string_view why) {
    return base::fail(fmt::format("Could not read {}: {}", base::path_text(path), why));
  };
  auto opened = base::open_regular_file(path);
  if (!opened) return failed(base::file_read_error_text(opened.error()));
  return pptx_deck_source(path, opened->get());
}

base::Result<std::shared_ptr<const base::ZipSource>> pptx_deck_source(const fs::path& path, int fd) {
  const auto failed = [&](std::string_view why) {
    return base::fail(fmt::format("Could not read {}: {}", base::path_text(path), why));
  };
  // A deck read whole is read again when it changed while it was read (another program saving it
  // in place): its bytes are then of no one moment of the file.
  for (int tries = 0;; ++tries) {
    const std::optional<FileStamp> before = stamp_of(fd);
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return failed(base::errno_text(errno));
    auto source = base::ZipSource::of_file_read_below(copy, kWholeFileBytes);
    const bool changed = before != stamp_of(fd);
    if (changed && tries < kWholeReadTries) continue;
    if (changed) return failed(kDeckChangedWhileRead);
    if (!source) return failed(base::file_read_error_text(source.error()));
    if ((*source)->size() > kMaxDeckFileBytes) return failed(too_large_text((*source)->size()));
    return std::move(*source);
  }
}

base::Result<PptxPackage> pptx_package_open_file(const fs::path& path, std::stop_token stop) {
  return open_source(BASE_TRY(pptx_deck_source(path)), std::move(stop), &path);
}

base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const base::ZipSource> source, std::stop_token stop) {
  return open_source(std::move(source), std::move(stop));
}

base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const base::ZipSource> source, const fs::path& path,
                                            std::stop_token stop) {
  return open_source(std::move(source), std::move(stop), &path);
}

std::shared_ptr<const base::ZipSource> pptx_package_source(const PptxPackage& package) {
  for (const auto& part : package.parts) {
    if (const base::ZipEntryPlace* place = part.place(); place && place->source) return place->source;
  }
  return nullptr;
}

std::uint64_t pptx_package_held_bytes(const PptxPackage& package) {
  std::uint64_t held = 0;
  for (const auto& part : package.parts) held += part.bytes ? part.bytes->size() : part.file ? part.file->held_bytes() : 0;
  return held;
}

base::Result<std::string_view> pptx_package_text(const PptxPackage& package, std::string_view name) {
  const std::string_view text = BASE_TRY(pptx_package_read(package, name));
  if (!base::is_valid_utf8(text)) return base::fail(fmt::format("{} is not UTF-8", name));
  return text;
}

const PptxPart* pptx_package_part(const PptxPackage& package, std::string_view name) { return find_part(package, name); }

base::Result<std::string_view> pptx_package_read(const PptxPackage& package, std::string_view name) {
  const PptxPart* part = find_part(package, name);
  if (!part) return base::fail(fmt::format("the package has no {}", name));
  return part->read();
}

std::optional<std::string_view> pptx_package_bytes(const PptxPackage& package, std::string_view name) {
  const PptxPart* part = find_part(package, name);
  if (!part) return std::nullopt;
  auto got = part->read();
  if (!got) return std::nullopt;
  return *got;
}

void pptx_package_put(PptxPackage& package, std::string_view name, std::shared_ptr<const std::string> bytes) {
  for (auto& part : package.parts) {
    if (part.name == name) {
      part.bytes = std::move(bytes);
      part.file.reset();
      return;
    }
  }
  package.parts.push_back({std::string(name), std::move(bytes)});
}

void pptx_package_copy(PptxPackage& package, std::string_view from, std::string_view name) {
  const PptxPart* source = find_part(package, from);
  if (!source) return;
  PptxPart copy = *source;
  copy.name = std::string(name);
  package.parts.push_back(std::move(copy));
}

void pptx_package_put(PptxPackage& package, std::string_view name, std::string bytes) {
  pptx_package_put(package, name, std::make_shared<const std::string>(std::move(bytes)));
}

namespace {

// Writes the package's entries with `write`, in one pass: a part as read whose packed bytes fail
// their check is read instead where the write reaches it, through the replacement given.
using EntriesWrite = std::function<std::expected<void, base::ZipWriteFailure>(std::span<const base::ZipWriteEntry>,
                                                                             const base::ZipReplacement&)>;

constexpr base::ZipPackageOptions kPackageOptions{.deflate_level = 6, .unix_mode = 0644, .max_deflate_ratio = 100};

std::unexpected<PptxWriteError> write_failure(std::string message, std::optional<std::string> damaged_part = {},
                                              bool changed = false, std::optional<std::string> unreadable_part = {}) {
  return std::unexpected(PptxWriteError{std::move(message), std::move(damaged_part), changed, std::move(unreadable_part)});
}

std::expected<void, PptxWriteError> write_package_entries(const PptxPackage& package, const EntriesWrite& write) {
  std::vector<const PptxPart*> order;
  order.reserve(package.parts.size());
  for (const auto& p : package.parts)
    if (p.name == kPackageContentTypes) order.push_back(&p);
  for (const auto& p : package.parts)
    if (p.name != kPackageContentTypes) order.push_back(&p);
  // Parts as read are copied from their file: one changed in place since is refused whole.
  const base::ZipSource* checked = nullptr;
  for (const PptxPart* p : order) {
    const base::ZipEntryPlace* place = p->place();
    if (!place || place->source.get() == checked) continue;
    if (auto same = place->source->unchanged(); !same) {
      return write_failure(fmt::format("could not write the package: {}; nothing was written.", same.error()), {}, true);
    }
    checked = place->source.get();
  }
  std::vector<base::ZipWriteEntry> entries;
  entries.reserve(order.size());
  for (const PptxPart* p : order) {
    const base::ZipEntryPlace* place = p->place();
    entries.push_back({p->name, place ? std::string_view() : p->view(), stored_part(p->name), place});
  }
  // A part whose copy fails its check is read: one that holds fewer bytes than it declares is
  // then written anew with the bytes it holds; a damaged one is refused.
  std::optional<std::string> unreadable;  // why the read instead failed, when the file's read did
  const base::ZipReplacement read_instead = [&](std::size_t i) -> std::optional<std::string_view> {
    auto bytes = order[i]->file->bytes();
    if (!bytes) {
      if (!order[i]->file->damaged()) unreadable = std::move(bytes.error());
      return std::nullopt;
    }
    return *bytes;
  };
  auto zip = write(entries, read_instead);
  if (zip) return {};
  const auto& failure = zip.error();
  if (!failure.entry) return write_failure("could not finish the package: " + failure.reason);
  const std::string& name = order[*failure.entry]->name;
  if (failure.place_unreadable || (failure.place_mismatch && unreadable)) {
    return write_failure(fmt::format("could not read {}: {}; nothing was written.", name,
                                     failure.place_unreadable ? failure.reason : *unreadable),
                         {}, false, name);
  }
  if (failure.place_mismatch) return write_failure(fmt::format("could not write {}: {}", name, kPackedPartMismatch), name);
  return write_failure(fmt::format("could not write {}: {}", name, failure.reason));
}

base::Status status_of(std::expected<void, PptxWriteError> written) {
  if (written) return {};
  return base::fail(std::move(written.error().message));
}

}  // namespace

base::Result<std::string> pptx_package_write(const PptxPackage& package) {
  std::string out;
  BASE_TRY(status_of(write_package_entries(package, [&](std::span<const base::ZipWriteEntry> entries,
                                              const base::ZipReplacement& replace)
                                              -> std::expected<void, base::ZipWriteFailure> {
    auto zip = base::zip_write_package(entries, kPackageOptions, replace);
    if (!zip) return std::unexpected(std::move(zip.error()));
    out = std::move(*zip);
    return {};
  })));
  return out;
}

base::Status pptx_package_write_to(const PptxPackage& package, int fd) { return status_of(pptx_package_write_into(package, fd)); }

std::expected<void, PptxWriteError> pptx_package_write_into(const PptxPackage& package, int fd) {
  return write_package_entries(package, [fd](std::span<const base::ZipWriteEntry> entries,
                                            const base::ZipReplacement& replace)
                                            -> std::expected<void, base::ZipWriteFailure> {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
      return std::unexpected(base::ZipWriteFailure{std::nullopt, base::errno_text(errno)});
    }
    return base::zip_write_package_to(fd, entries, kPackageOptions, replace);
  });
}

std::string pptx_unique_part_name(const PptxPackage& package, std::string_view prefix, std::string_view suffix) {
  std::unordered_set<std::string> taken;
  taken.reserve(package.parts.size());
  for (const auto& p : package.parts) taken.insert(base::ascii_lower(p.name));
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = fmt::format("{}{}{}", prefix, n, suffix);
    if (!taken.contains(base::ascii_lower(candidate))) return candidate;
  }
}

std::string pptx_rels_part_name(std::string_view part) {
  const auto slash = part.rfind('/');
  if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part);
  return fmt::format("{}/_rels/{}.rels", part.substr(0, slash), part.substr(slash + 1));
}

std::string rels_resolve_target(std::string_view source, std::string_view target) {
  if (target.starts_with('/')) return std::string(target.substr(1));
  std::vector<std::string_view> parts = split(source, '/');
  parts.pop_back();
  for (std::string_view piece : split(target, '/')) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(piece);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

base::Result<std::vector<EditorRelationship>> rels_parse(std::string_view text, std::string_view source) {
  auto elements = xml_collect_elements(text, "Relationship");
  if (!elements) return std::unexpected(std::move(elements.error()));
  std::vector<EditorRelationship> out;
  for (const auto& attributes : *elements) {
    const std::string* id = xml_attribute_of(attributes, "Id");
    const std::string* target = xml_attribute_of(attributes, "Target");
    if (!id || !target) continue;
    EditorRelationship rel;
    rel.id = *id;
    if (const std::string* type = xml_attribute_of(attributes, "Type")) rel.rel_type = *type;
    const std::string* mode = xml_attribute_of(attributes, "TargetMode");
    rel.external = mode && base::equals_ignore_ascii_case(*mode, "External");
    rel.target = rel.external ? *target : rels_resolve_target(source, *target);
    out.push_back(std::move(rel));
  }
  return out;
}

base::Result<std::vector<EditorRelationship>> pptx_part_rels(const PptxPackage& package, std::string_view part) {
  const std::string rels_name = pptx_rels_part_name(part);
  const PptxPart* rels = find_part(package, rels_name);
  if (!rels) return std::vector<EditorRelationship>{};
  if (!base::is_valid_utf8(rels->view())) return base::fail(fmt::format("{} is not UTF-8", rels_name));
  return rels_parse(rels->view(), part);
}

PptxRelatedPartFailures pptx_related_part_failures(const PptxPackage& package, std::string_view part) {
  PptxRelatedPartFailures failures;
  auto rels = pptx_part_rels(package, part);
  if (!rels) return failures;
  std::unordered_set<std::string_view> seen;
  for (const auto& rel : *rels) {
    if (rel.external || !seen.insert(rel.target).second) continue;
    const PptxPart* related = find_part(package, rel.target);
    const base::ZipEntryPlace* place = related ? related->place() : nullptr;
    if (!place || related->file->held_bytes() > 0) continue;
    if (auto checked = base::zip_check_place(*place); !checked) {
      // Bytes of a file that another program changed in place since it was read (a save under
      // way) are no damage of the deck: a read after the save finds them whole.
      if (!checked.error().unreadable() && place->source && !place->source->unchanged()) {
        failures.unreadable.push_back(fmt::format("could not read {}: {}", related->name, kDeckChangedWhileRead));
        continue;
      }
      (checked.error().unreadable() ? failures.unreadable : failures.damaged)
          .push_back(fmt::format("could not read {}: {}", related->name, checked.error().reason));
    }
  }
  return failures;
}

base::Result<std::vector<SlideEntry>> pptx_slide_id_list(const PptxPackage& package) {
  auto rels = pptx_part_rels(package, kPresentation);
  if (!rels) return std::unexpected(std::move(rels.error()));
  auto text = pptx_package_text(package, kPresentation);
  if (!text) return std::unexpected(std::move(text.error()));
  // Each id's first internal relationship, looked up once per slide of the list.
  std::unordered_map<std::string_view, const EditorRelationship*> by_id;
  by_id.reserve(rels->size());
  for (const auto& r : *rels) {
    if (!r.external) by_id.try_emplace(r.id, &r);
  }
  std::vector<SlideEntry> slides;
  XmlEventReader reader(*text, package_xml_options());
  for (;;) {
    auto event = reader.next();
    if (!event) return base::fail("presentation.xml: " + event.error());
    const XmlEvent& e = **event;
    if (e.kind == TokenKind::End) break;
    if ((e.kind != TokenKind::StartTag && e.kind != TokenKind::EmptyTag) || xml_local_name(e.name) != "sldId") continue;
    const auto token = e.token();
    const auto id_text = xml_event_attribute(token, "id");
    const auto id = id_text ? parse_u32(*id_text) : std::nullopt;
    const auto rid = xml_event_attribute_suffix(token, ":id");
    if (!id || !rid) continue;
    const auto rel = by_id.find(*rid);
    if (rel == by_id.end()) continue;
    slides.push_back({rel->second->target, slides.size() + 1, *id});
  }
  return slides;
}

// ---- reading XML parts ----

base::xml::TokenizerOptions package_xml_options() {
  base::xml::TokenizerOptions o;
  o.check_end_tags = true;
  o.allow_stray_end_tags = false;
  o.expand_empty_tags = false;
  o.trim_text = false;
  o.check_comments = false;
  o.check_duplicate_attributes = false;
  o.check_attributes = false;
  o.references_as_events = false;
  return o;
}

std::string_view xml_local_name(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> xml_event_attribute(const base::xml::Token& tag, std::string_view name) {
  for (const auto& a : tag.attributes)
    if (a.name == name) return base::xml::normalize_attribute_value(a.raw_value);
  return std::nullopt;
}

std::optional<std::string> xml_event_attribute_suffix(const base::xml::Token& tag, std::string_view suffix) {
  for (const auto& a : tag.attributes) {
    if (!a.name.ends_with(suffix)) continue;
    if (auto value = base::xml::normalize_attribute_value(a.raw_value)) return value;
  }
  return std::nullopt;
}

base::Result<std::vector<XmlAttributes>> xml_collect_elements(std::string_view xml, std::string_view local_name) {
  std::vector<XmlAttributes> out;
  XmlEventReader reader(xml, package_xml_options());
  for (;;) {
    auto event = reader.next();
    if (!event) return base::fail("XML: " + event.error());
    const XmlEvent& e = **event;
    if (e.kind == TokenKind::End) return out;
    if ((e.kind != TokenKind::StartTag && e.kind != TokenKind::EmptyTag) || xml_local_name(e.name) != local_name) continue;
    XmlAttributes attributes;
    for (const auto& a : e.attributes)
      if (auto value = base::xml::normalize_attribute_value(a.raw_value))
        attributes.emplace_back(std::string(a.name), std::move(*value));
    out.push_back(std::move(attributes));
  }
}

const std::string* xml_attribute_of(const XmlAttributes& attributes, std::string_view name) {
  for (const auto& [n, v] : attributes)
    if (n == name) return &v;
  return nullptr;
}

namespace {

template <class T>
std::optional<T> parse_decimal(std::string_view text, bool allow_minus) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Magnitudes up to 2^63 fit in unsigned 64 bits for the signed case.
  unsigned __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > (static_cast<unsigned __int128>(1) << 64)) return std::nullopt;
  }
  if constexpr (std::is_signed_v<T>) {
    const unsigned __int128 limit =
        negative ? static_cast<unsigned __int128>(std::numeric_limits<T>::max()) + 1 : std::numeric_limits<T>::max();
    if (value > limit) return std::nullopt;
    if (negative) return value == limit ? std::numeric_limits<T>::min() : -static_cast<T>(value);
    return static_cast<T>(value);
  } else {
    if (negative || value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
  }
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_decimal<std::uint32_t>(text, false); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_decimal<std::int64_t>(text, true); }

// ---- decks on disk ----

base::Result<std::string> read_deck_file(const fs::path& path) {
  auto bytes = base::read_file_bounded(path, kMaxDeckFileBytes);
  if (bytes) return std::move(*bytes);
  std::error_code no_size;
  const std::string why = bytes.error() == 0 ? too_large_text(fs::file_size(path, no_size))
                                             : base::file_read_error_text(bytes.error());
  return base::fail(fmt::format("Could not read {}: {}", base::path_text(path), why));
}

base::Status pptx_package_write_file(const PptxPackage& package, const fs::path& path) {
  return base::write_file_atomic_with(path, [&](int fd) { return pptx_package_write_to(package, fd); },
                                      {.follow_link = true});
}

}  // namespace pelnor::pptx_file
