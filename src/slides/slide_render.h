#pragma once
// Presentations loaded for slide pictures: each distinct content is read once into a deck
// revision named by a digest of its bytes, and any slide of it is drawn as a PNG at a pixel
// width, with the pictures kept in a 64 MiB cache. A picture is kept only while its revision is
// one of the store's current ones: the revisions loaded, and the last few whose pictures were
// drawn from a one-slide read. When a revision goes, its pictures go with it, so that a deck
// edited again and again holds the pictures of its current revisions and no others.
//
// Lock order: the load lock, then the store lock; neither is held while a presentation is read
// or a slide is drawn. Revisions and PNG bytes are shared, so an operation in progress keeps
// what it uses alive after the store lets go of it.
#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json_fwd.h"
#include "base/result.h"
#include "base/zip.h"
#include "documents/document_jobs.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/pptx/pptx_error.h"
#include "slide-editor/render/render.h"
#include "slides/pptx_slide_count.h"

namespace pelnor::pptx_file {
struct PptxPackage;
}

namespace pelnor::slides {

// A presentation loaded for pictures: its description (revision id, slide size, slide ids and
// signatures) and the model the renderer draws. Never changed once built.
struct DeckRevision {
  documents::SlideRevision summary;
  quarvelin::model::Presentation presentation;
  // What the revision holds in memory, estimated from its model and its slide list, pictures
  // included (revision_held_bytes): many times the length of the file it was read from.
  std::uint64_t held_bytes = 0;
};
using DeckRevisionPtr = std::shared_ptr<const DeckRevision>;

// A drawn slide. `cacheable` is false for the blank stand-in of a slide whose drawing failed:
// it is answered, never kept.
struct SlidePicture {
  std::shared_ptr<const std::string> png;
  bool cacheable = true;
};

inline constexpr std::size_t kMaxRevisions = 4;
// The revisions loaded together hold at most this many bytes in memory (DeckRevision::held_bytes);
// the most recent one is kept whatever its size.
inline constexpr std::uint64_t kRevisionBudget = 256ull << 20;
inline constexpr std::uint64_t kPictureCacheBudget = 64ull << 20;
inline constexpr std::uint32_t kMinPictureWidth = 16;
inline constexpr std::uint32_t kMaxPictureWidth = 4096;

// The reader and renderer a store calls; tests replace them to count reads or make them fail.
struct SlideStoreSeams {
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(std::span<const std::uint8_t>)>
      read;
  std::function<quarvelin::render::RenderedSlide(const quarvelin::model::Presentation&, std::uint64_t,
                                                 const quarvelin::render::SlideRenderOptions&)>
      render;
  // Reads what one slide (0-based) needs; none: `read` serves one-slide pictures too.
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(std::span<const std::uint8_t>,
                                                                                        std::uint64_t)>
      read_slide;
  // The same from a file kept open (or shared bytes), reading only what the slide needs.
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(
      std::shared_ptr<const base::ZipSource>, std::uint64_t)>
      read_slide_from;
  // Opens a deck kept in its file (or shared bytes) for reads of several of its slides (0-based),
  // which share one opening of it and the parts its slides share; none: each of those reads is
  // read_slide_from's.
  std::function<std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(std::uint64_t)>(
      std::shared_ptr<const base::ZipSource>)>
      open_slide_reads;
  // Reads the whole deck for measuring its text, pictures left packed; none: `read` serves.
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(std::span<const std::uint8_t>)>
      read_text;
  // The same from a file kept open (or shared bytes).
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(
      std::shared_ptr<const base::ZipSource>)>
      read_text_from;
  // Reads the slides of these part names from a file kept open (or shared bytes) for measuring
  // their text, the other slides listed empty; none: read_text_from serves.
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(
      std::shared_ptr<const base::ZipSource>, std::span<const std::string>)>
      read_slides_text_from;
  // The real reader and renderer.
  static SlideStoreSeams standard();
};

class SlideStore;

// Reads of slides of one deck kept in its file, for a caller that draws several of them: they
// share one opening of the file and the parts the slides share, kept while this lives; what a
// slide alone needs goes after its read. Made by SlideStore::slide_reads; used on one thread.
class SlideReads {
 public:
  // What read_slide of the source gives for slide `index`; errors as it.
  base::Result<quarvelin::model::Presentation> read(std::uint64_t index);
  const std::shared_ptr<const base::ZipSource>& source() const { return source_; }

 private:
  friend class SlideStore;
  SlideReads(SlideStore& store, std::shared_ptr<const base::ZipSource> source)
      : store_(&store), source_(std::move(source)) {}
  SlideStore* store_;
  std::shared_ptr<const base::ZipSource> source_;
  // Opened on the first read (none: each read is the store's read_slide).
  std::function<std::expected<quarvelin::model::Presentation, quarvelin::pptx::PptxError>(std::uint64_t)> reads_;
};

class SlideStore {
 public:
  // `budget`: what the loaded revisions may hold together (tests give a smaller one).
  explicit SlideStore(SlideStoreSeams seams = SlideStoreSeams::standard(), std::uint64_t budget = kRevisionBudget);
  SlideStore(const SlideStore&) = delete;
  SlideStore& operator=(const SlideStore&) = delete;

  // Loads the bytes as a revision, or finds the one loaded from equal bytes. Errors: the
  // package's texts, "the presentation could not be read: <reader's text>", "the presentation
  // could not be read (the slide renderer stopped on it).".
  base::Result<DeckRevisionPtr> load(std::string_view bytes);
  // The same from a deck's source: its bytes, or its file read whole. Errors as load, and "the
  // presentation could not be read whole".
  base::Result<DeckRevisionPtr> load(const std::shared_ptr<const base::ZipSource>& source);

  // Slide `index` of a loaded revision at `width` pixels (clamped to 16..4096). Errors: "that
  // revision of the presentation is no longer loaded", "the presentation has no slide <n>",
  // "the presentation has no slide size", "slide <n> could not be drawn", "slide <n> could not
  // be encoded" (n = index + 1).
  base::Result<SlidePicture> render(std::string_view revision, std::uint64_t index, std::uint32_t width);

  // Slide `index` of the deck in `bytes` at `width` pixels, for a caller that wants one slide:
  // drawn from the loaded revision of equal bytes when there is one, else from a read of only
  // what that slide needs (no revision is loaded; the picture is cached under the bytes'
  // revision id like any other). Errors as load and render.
  base::Result<SlidePicture> render_one(std::string_view bytes, std::uint64_t index, std::uint32_t width);
  // The same through reads of several slides of one deck (slide_reads), the revision_id of whose
  // source is `revision`: a file kept open is read only where the slides need it.
  base::Result<SlidePicture> render_one(SlideReads& reads, std::string_view revision, std::uint64_t index,
                                        std::uint32_t width);
  // Reads of several slides of the deck in `source` sharing one opening of it (SlideReads).
  SlideReads slide_reads(std::shared_ptr<const base::ZipSource> source) { return SlideReads(*this, std::move(source)); }

  // What drawing slide `index` (0-based) of the deck in `bytes` needs, read on the calling thread
  // and handed to the caller: nothing is loaded or kept. Errors as load.
  base::Result<quarvelin::model::Presentation> read_slide(std::string_view bytes, std::uint64_t index);
  // The same from a deck's source: a file kept open is read only where the slide needs it.
  base::Result<quarvelin::model::Presentation> read_slide(std::shared_ptr<const base::ZipSource> source,
                                                          std::uint64_t index);
  // The whole deck in `bytes` as measuring its text needs it (its pictures carry no bytes, and
  // none is inflated), read on the calling thread and handed to the caller: nothing is loaded
  // or kept, and it cannot be drawn. Errors as load.
  base::Result<quarvelin::model::Presentation> read_text(std::string_view bytes);
  // The same from a deck's source: a file kept open is read for its text alone.
  base::Result<quarvelin::model::Presentation> read_text(std::shared_ptr<const base::ZipSource> source);
  // The same for the slides of these part names alone, with what they need: the other slides
  // are listed empty and not read. Errors as load.
  base::Result<quarvelin::model::Presentation> read_slides_text(std::shared_ptr<const base::ZipSource> source,
                                                                std::span<const std::string> slide_parts);

  // The revision with this id, made the most recently used; null when not loaded.
  DeckRevisionPtr find(std::string_view revision);

  // Called, on the working thread and with no lock held, after a presentation was read or a
  // slide drawn (not after a cache hit): the Hub hands the memory that work freed back to the
  // system. Empty by default.
  void set_after_work(std::function<void()> hook);

  // For tests and benchmarks. revision_bytes: the held bytes of the loaded revisions.
  std::size_t revision_count();
  std::uint64_t revision_bytes();
  std::size_t cached_pictures();
  std::uint64_t cached_bytes();

 private:
  friend class SlideReads;
  struct CachedPicture {
    std::string revision;
    std::uint64_t index = 0;
    std::uint32_t width = 0;
    std::shared_ptr<const std::string> png;
  };

  // The cached picture, made the most recently used; null when not cached.
  std::shared_ptr<const std::string> cached_picture(std::string_view revision, std::uint64_t index,
                                                    std::uint32_t width);
  // Slide `index` of `revision` at `width` (clamped): the cached picture, else drawn from the
  // loaded revision, else from `read`, a read of what that slide needs.
  base::Result<SlidePicture> render_one_of(std::string_view revision, std::uint64_t index, std::uint32_t width,
                                           const std::function<base::Result<quarvelin::model::Presentation>()>& read);
  // Draws and encodes slide `index`, caching the picture unless the drawing failed or its
  // revision went meanwhile. `one_slide_read`: the presentation is a one-slide read of a revision
  // that is not loaded, which becomes one of the current pictured revisions.
  base::Result<SlidePicture> draw(const quarvelin::model::Presentation& presentation, std::string_view revision,
                                  std::uint64_t index, std::uint32_t width, bool one_slide_read = false);
  // The load of `bytes`, whose package `open` opens, shared with them or copied.
  base::Result<DeckRevisionPtr> load_opened(std::string_view bytes,
                                            const std::function<base::Result<pptx_file::PptxPackage>()>& open);
  // Calls the after-work hook, if any.
  void work_done();
  // With the store lock held: whether `revision` is loaded or among the pictured revisions.
  bool current_locked(std::string_view revision) const;
  // With the store lock held: drops the cached pictures of `revision` unless it is still current.
  void release_locked(std::string_view revision);

  SlideStoreSeams seams_;
  std::uint64_t budget_;
  std::mutex load_mutex_;
  std::mutex store_mutex_;  // guards the members below
  std::list<DeckRevisionPtr> revisions_;
  std::uint64_t revision_bytes_ = 0;
  // Revisions drawn from one-slide reads (never loaded), most recent first, at most kMaxRevisions.
  std::list<std::string> pictured_;
  std::list<CachedPicture> pictures_;
  std::uint64_t cached_bytes_ = 0;
  std::function<void()> after_work_;
};

// The process's store, created empty on first use.
SlideStore& slide_store();

// 16 lower-case hex digits: the first 8 bytes of the SHA-256 of the bytes, where the packed bytes
// of every entry of kRevisionWholeBelow packed bytes or more (kRevisionOtherWholeBelow for one
// that is not markup) are left out (each such entry is
// still known by the checksum, sizes and offset its directory record gives), so that a deck of
// large pictures is not digested whole on every call. Bytes whose directory cannot be walked are
// digested whole.
inline constexpr std::uint64_t kRevisionWholeBelow = 256 * 1024;
// The same for an entry that is not markup (a picture, a film, a font): a deck of many small
// pictures costs what one of few large ones does.
inline constexpr std::uint64_t kRevisionOtherWholeBelow = 16 * 1024;
std::string revision_id(std::string_view bytes);
// The same of a deck's source, a file read only where the digest takes its bytes.
std::string revision_id(const base::ZipSource& source);

// Whether measuring a deck's text had better read it for its text alone (SlideStore::read_text)
// than load it whole: its large parts (pictures, mostly) pack to more than a quarter of the
// store's budget, so that a load would hold them, and crowd out the revisions kept for drawing,
// only to measure text. A deck the store can well keep is loaded, for the calls that follow.
bool text_read_suits(const base::ZipSource& source);
// A deck source's revision_id and text_read_suits, from one walk of its directory.
struct DeckSourceFacts {
  std::string revision;
  bool text_read_suits = false;
};
DeckSourceFacts deck_source_facts(const base::ZipSource& source);

// Digest of a slide part, then of each internal relationship's target name and part contents in
// relationship order; 16 lower-case hex digits. A related part as read is known by the checksum
// and size the zip directory gives it, so that a slide is signed without reading its pictures;
// a part given bytes since by its bytes.
std::string slide_signature(const pptx_file::PptxPackage& package, std::string_view part);

// The width a request is drawn at: 16..4096.
std::uint32_t clamp_picture_width(std::uint32_t width);

// The document services' deck load over `store`: the revision's summary, which keeps the whole
// revision alive while it is held. Errors as SlideStore::load.
documents::DocumentServices slide_deck_services(SlideStore& store = slide_store());

// Loads the bytes on the blocking pool (the deck-load job over slide_deck_services) and
// describes the revision. A job that cannot finish gives "the slide renderer stopped: <why>".
// Blocks the calling thread (a command's worker).
base::Result<base::json::Json> slide_deck_load_blocking(std::string bytes, SlideStore& store = slide_store());

}  // namespace pelnor::slides
