#pragma once
// A .pptx held in memory: the ordered list of its parts, read within fixed limits, edited as
// bytes and text, and written back deterministically. Everything that reads or edits a deck
// on disk outside the slide renderer works on one of these.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/xml.h"
#include "base/zip.h"

namespace pelnor::pptx_file {

// Opening limits. A package inflates to no more than its own size plus
// base::kZipInflateAllowance, and never past kMaxTotalBytes.
inline constexpr std::uint64_t kMaxEntries = 20000;
inline constexpr std::uint64_t kMaxPartBytes = 0x20000000;   // 512 MB
inline constexpr std::uint64_t kMaxTotalBytes = 0x80000000;  // 2048 MB
// The largest file any whole-deck read takes: no larger file holds a package within the
// limits above (their parts plus the archive's own records).
inline constexpr std::uint64_t kMaxDeckFileBytes = kMaxTotalBytes + (64ull << 20);

// A part as read from a package: where its packed bytes lie in the file (or buffer) it came
// from, and its bytes once something read them. Small parts are read when the package opens
// (of a package kept in its file, small markup parts alone); any other (a picture, a film, a
// font) is inflated the first time it is read and then held. A read that fails for the file's read is tried again by the next one; a read that finds
// the bytes damaged says so from then on. Shared by every copy of a package, and safe to read
// from several threads.
class PptxPartFile {
 public:
  explicit PptxPartFile(base::ZipEntryPlace place, std::shared_ptr<const std::string> bytes = nullptr)
      : place_(std::move(place)), bytes_(std::move(bytes)) {}
  const base::ZipEntryPlace& place() const { return place_; }
  // The bytes, inflated on first use. Errors: the reader's (see base::zip_read_place).
  base::Result<std::string_view> bytes() const;
  // Whether a read found its bytes damaged (not what the directory says), which holds from then on.
  bool damaged() const;
  // The inflated bytes held now: 0 for a part nothing has read.
  std::uint64_t held_bytes() const;

 private:
  base::ZipEntryPlace place_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const std::string> bytes_;
  mutable std::optional<std::string> error_;
};

// One part: its name as stored in the archive and its bytes. A part as read keeps them in
// `file` (its bytes read on demand) and is written back by copying its packed bytes from the
// file it came from; a part given bytes since holds them in `bytes`. The bytes are shared and
// never changed in place, so a copy of a package copies the list, not the bytes.
struct PptxPart {
  std::string name;
  std::shared_ptr<const std::string> bytes;      // bytes made since the read; null for a part as read
  std::shared_ptr<const PptxPartFile> file{};   // the part as read; null once it was given bytes
  // The part's bytes (a part as read is read here the first time; empty when it cannot be).
  std::string_view view() const;
  // The same, with the reason a part as read cannot be read: "could not read <name>: <why>".
  base::Result<std::string_view> read() const;
  // The size of its bytes, without reading them.
  std::uint64_t size() const { return bytes ? bytes->size() : file ? file->place().size : 0; }
  // Where an untouched part lies in the file it was read from.
  const base::ZipEntryPlace* place() const { return !bytes && file ? &file->place() : nullptr; }
};

struct PptxPackage {
  std::vector<PptxPart> parts;
};

// One relationship of a part. `target` is the part name an internal target resolves to, or the
// Target as written for an external one.
struct EditorRelationship {
  std::string id;
  std::string rel_type;
  std::string target;
  bool external = false;
  bool operator==(const EditorRelationship&) const = default;
};

// One slide of the deck, from ppt/presentation.xml.
struct SlideEntry {
  std::string part;
  std::uint64_t number = 0;  // 1-based among the accepted slides
  std::uint32_t id = 0;      // the sldId id
  bool operator==(const SlideEntry&) const = default;
};

// Why a read of a deck gave no bytes of one moment of its file: another program changed the file
// in place (saved over it) while it was read.
inline constexpr std::string_view kDeckChangedWhileRead = "the deck changed while it was read; call again";

// Opens the bytes of a whole .pptx. Errors: "not a PowerPoint package (.pptx files are zip
// archives): <why>", "the package has <n> entries; more than 20000 is not a presentation Hub
// opens.", "the package has two entries named <name>; such a package is not a presentation Hub
// opens." (part names compare without ASCII case), "the package's entry <name> is named
// otherwise in its local header; such a package is not a presentation Hub opens.",
// "unreadable zip entry: <name>: <why>" (or without the name when the directory gives none),
// "could not read <part>: <why>" (a part that inflates
// past the size it declares among them), "<part> unpacks to more than Hub opens (512 MB per
// part).", "<part> unpacks to more than Hub opens (<budget> MB in all for this <size> MB
// file).", "the package has no ppt/presentation.xml, so it is not a presentation.", and "the
// package read was stopped" once `stop` is requested (checked before each part and in each
// part's read). A part may pack at any ratio: the two limits bound what a deck can cost.
// The bytes are copied (shared by the parts that are read later); the overload taking them
// shared does not copy them. pptx_package_open_file reads a file of up to 8 MiB whole; a larger
// one it keeps open instead, so parts nothing reads are neither read into memory nor inflated,
// and are written back by copying their packed bytes from it (a write refuses a file changed in
// place since; one replaced under its name is still read as it was). Its errors add "Could not
// read <path>: <why>".
base::Result<PptxPackage> pptx_package_open(std::string_view bytes, std::stop_token stop = {});
base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const std::string> bytes, std::stop_token stop = {});
base::Result<PptxPackage> pptx_package_open_file(const std::filesystem::path& path, std::stop_token stop = {});
// The deck file as pptx_package_open_file reads it: its bytes for a file of up to 8 MiB (read
// again when the file changed while it was read), else the file kept open. Errors: "Could not
// read <path>: <why>" (kDeckChangedWhileRead for a file that kept changing while it was read).
base::Result<std::shared_ptr<const base::ZipSource>> pptx_deck_source(const std::filesystem::path& path);
// The same through `fd`, a descriptor of the deck at `path` that the caller opened (and keeps:
// the source reads through a duplicate, the same opening, so a lock held on it covers its reads).
base::Result<std::shared_ptr<const base::ZipSource>> pptx_deck_source(const std::filesystem::path& path, int fd);
// The package of a deck source (pptx_deck_source's, say). Errors as pptx_package_open, and "could
// not read the package: <reason>" where a read of the source failed (a read error of its disk,
// "Input/output error" for a source that ended before its size, kDeckChangedWhileRead for a file
// changed in place while it was read), never as a file that is no package.
base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const base::ZipSource> source, std::stop_token stop = {});
// The same for the source of the deck at `path`, whose failed read is "Could not read <path>:
// <reason>", as pptx_deck_source says it.
base::Result<PptxPackage> pptx_package_open(std::shared_ptr<const base::ZipSource> source,
                                            const std::filesystem::path& path, std::stop_token stop = {});
// The source a package's parts as read were read from (the file kept open, or the bytes read
// whole), so that another reader of the same deck need not open its file again; null when no part
// is as read.
std::shared_ptr<const base::ZipSource> pptx_package_source(const PptxPackage& package);
// The bytes of a package's parts held in memory now (parts nothing read hold none).
std::uint64_t pptx_package_held_bytes(const PptxPackage& package);

// While one lives on a thread, the lookups by name of that thread's readers below (text, bytes,
// relationships, slide list) find the parts of `package` through an index of its part names,
// made once, where they walk the part list: for a pass that reads many parts of one package.
// The package must not change while it lives. One made while another for the same package
// lives on the thread uses that one's index.
class PptxPartIndexScope {
 public:
  explicit PptxPartIndexScope(const PptxPackage& package);
  ~PptxPartIndexScope();
  PptxPartIndexScope(const PptxPartIndexScope&) = delete;
  PptxPartIndexScope& operator=(const PptxPartIndexScope&) = delete;
  // The first part named exactly `name`; null when none. Only for the scope's own package.
  const PptxPart* find(std::string_view name) const;
  const PptxPackage& package() const { return package_; }

 private:
  const PptxPackage& package_;
  const PptxPartIndexScope* outer_;
  const PptxPartIndexScope* used_;  // this one, or the outer one of the same package
  std::unordered_map<std::string_view, std::size_t> by_name_;
};

// The first part named exactly `name`, as UTF-8 text. Errors: "the package has no <name>",
// "<name> is not UTF-8".
base::Result<std::string_view> pptx_package_text(const PptxPackage& package, std::string_view name);
// The bytes of the first part named exactly `name`, if any (none too for one that cannot be
// read; pptx_package_read says why).
std::optional<std::string_view> pptx_package_bytes(const PptxPackage& package, std::string_view name);
// The first part named exactly `name`, if any, without reading it.
const PptxPart* pptx_package_part(const PptxPackage& package, std::string_view name);
// Its bytes. Errors: "the package has no <name>", "could not read <name>: <why>".
base::Result<std::string_view> pptx_package_read(const PptxPackage& package, std::string_view name);
// Replaces the bytes of the first part named `name`, or appends a new part.
void pptx_package_put(PptxPackage& package, std::string_view name, std::string bytes);
void pptx_package_put(PptxPackage& package, std::string_view name, std::shared_ptr<const std::string> bytes);
// Appends a part named `name` with the contents of the first part named `from` (a part as read
// is copied unread, and written from the file too); nothing when there is no such part.
void pptx_package_copy(PptxPackage& package, std::string_view from, std::string_view name);

// The ZIP bytes: [Content_Types].xml first, every entry dated 1980-01-01 00:00:00 with mode
// 0644. A part as read goes in as it was packed, its packed bytes copied from the file it came
// from (stored, or its deflate stream as it stands), checked against the file's CRC and size as
// they are copied. Other parts: media stored, the rest deflated at level 6,
// unless they would pack at more than 100 to one, which are stored. A part as read whose packed
// bytes fail their check is read, and written anew with the bytes it holds when they are what
// the directory says (they may be fewer than it declares), in the same pass. Errors: "could not write
// <part>: <why>" (a part as read whose bytes are damaged among them), "could not read <part>:
// <the system's reason>; nothing was written." (a part as read whose file's read failed), "could not write the
// package: the file changed since it was read; nothing was written." (the file the parts as
// read are copied from, changed in place), "could not finish the package: <why>".
base::Result<std::string> pptx_package_write(const PptxPackage& package);
// Why a part as read could not be written: its packed bytes are not what the file says of them.
inline constexpr std::string_view kPackedPartMismatch =
    "its packed bytes do not match the checksum and size its archive gives them (the file is damaged, or changed "
    "since it was read)";
// The same, written into `fd` (a file open for writing, which it truncates first), so that the
// package is never held whole. Errors as pptx_package_write.
base::Status pptx_package_write_to(const PptxPackage& package, int fd);
// Why a package write failed: its text (one of the errors above); when a part as read is
// damaged in its file (its packed bytes not what the file's directory says of them), that part;
// whether the file the parts as read are copied from changed in place since it was read; when
// the file's read of a part as read failed (a read that may pass next time), that part.
struct PptxWriteError {
  std::string message;
  std::optional<std::string> damaged_part;
  bool changed = false;
  std::optional<std::string> unreadable_part;
};
// The same as pptx_package_write_to, telling damage from the other failures.
std::expected<void, PptxWriteError> pptx_package_write_into(const PptxPackage& package, int fd);

// The first prefix + n + suffix (n = 1, 2, ...) that no part name equals, ASCII case-insensitively.
std::string pptx_unique_part_name(const PptxPackage& package, std::string_view prefix, std::string_view suffix);
// ppt/slides/slide1.xml -> ppt/slides/_rels/slide1.xml.rels; a name without folder -> _rels/<name>.rels.
std::string pptx_rels_part_name(std::string_view part);
// The relationships of a part, in document order; none when it has no relationships part.
// Errors: "<rels part> is not UTF-8", "XML: <why>".
base::Result<std::vector<EditorRelationship>> pptx_part_rels(const PptxPackage& package, std::string_view part);
// Of the parts as read that `part` relates to (its pictures, say), those that cannot be had from
// their file, each "could not read <name>: <why>": damaged ones, whose bytes in their file are
// not what its directory says, and unreadable ones, whose read the disk refused (which may pass
// another time), or whose bytes another program changed in place since the deck was read
// ("could not read <name>: " and kDeckChangedWhileRead). Each is read through without being held (a part checked before for its file by
// its packed bytes alone).
struct PptxRelatedPartFailures {
  std::vector<std::string> damaged;
  std::vector<std::string> unreadable;
};
PptxRelatedPartFailures pptx_related_part_failures(const PptxPackage& package, std::string_view part);
// The slides of ppt/presentation.xml in deck order. Errors: those of the two readers above,
// "presentation.xml: <why>".
base::Result<std::vector<SlideEntry>> pptx_slide_id_list(const PptxPackage& package);

// The relationships of a .rels text whose source part is `source`: Relationship elements with
// an Id and a Target, in document order. Errors: "XML: <why>".
base::Result<std::vector<EditorRelationship>> rels_parse(std::string_view rels_text, std::string_view source);
// The package part an internal relationship Target names, seen from `source` ("." and ".."
// applied, a leading "/" meaning the package root; percent-escapes stay).
std::string rels_resolve_target(std::string_view source, std::string_view target);

// ---- reading XML parts ----

// The pull parser settings of the package readers: end tags checked, text untrimmed, empty tags
// as one event, no DTD or entity expansion.
base::xml::TokenizerOptions package_xml_options();
// The local name of a tag name (after the prefix and ":").
std::string_view xml_local_name(std::string_view name);

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;
// The decoded value of the attribute named exactly `name` of one tag; malformed or undecodable
// values count as absent.
std::optional<std::string> xml_event_attribute(const base::xml::Token& tag, std::string_view name);
// The decoded value of the first attribute whose name ends with `suffix`.
std::optional<std::string> xml_event_attribute_suffix(const base::xml::Token& tag, std::string_view suffix);
// The attributes of every start or empty tag with this local name, in document order.
// Errors: "XML: <why>".
base::Result<std::vector<XmlAttributes>> xml_collect_elements(std::string_view xml, std::string_view local_name);
// The value of `name` in one collected attribute list.
const std::string* xml_attribute_of(const XmlAttributes& attributes, std::string_view name);

// Whole decimal numbers as the markup writes them: an optional "+" (and "-" for signed),
// digits only, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);

// ---- decks on disk ----

// Reads a deck file whole, refusing anything above kMaxDeckFileBytes. Errors: "Could not read
// <path>: <why>" ("the file is larger than any presentation Hub opens (<size> MB, past the limit
// of 2112 MB)" for a larger one).
base::Result<std::string> read_deck_file(const std::filesystem::path& path);
// Writes the package over `path` in one atomic replacement (a symbolic link at the name is
// followed, so the file it points to is replaced), streamed into the temporary file. Errors:
// those of pptx_package_write and of the atomic writer.
base::Status pptx_package_write_file(const PptxPackage& package, const std::filesystem::path& path);

}  // namespace pelnor::pptx_file
