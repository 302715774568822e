/*
 * Turns pptx decks into PNG slide pictures and keeps recent decks and pictures in memory. A deck
 * is known by an id digested from its bytes; loading finds that id among the held revisions or
 * opens the package, signs its slides and reads the presentation through replaceable reader
 * functions. Pictures come from a held revision or from a read of one slide, and go into a cache
 * keyed by revision, slide and width. store_mutex_ guards the lists and byte counts, while
 * load_mutex_ lets one load run at a time and is taken first. Reading and drawing happen without
 * store_mutex_.
 */
#include "slides/slide_render.h"

#include <algorithm>
#include <optional>

#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/json.h"
#include "pptx_file/package.h"
#include "slides/deck_memory.h"
#include "slide-editor/pptx/read_entry.h"

namespace pelnor::slides {

namespace model = quarvelin::model;
namespace render = quarvelin::render;

// Wires the real readers and renderer into the store. Callers test the optional seams before use,
// so a store built with some of them empty falls back to a wider read or refuses.
SlideStoreSeams SlideStoreSeams::standard() {
  SlideStoreSeams seams;
  seams.read = [](std::span<const std::uint8_t> bytes) { return quarvelin::pptx::pptx_read_presentation(bytes); };
  seams.render = render::render_slide_rgba;
  seams.read_slide = [](std::span<const std::uint8_t> bytes, std::uint64_t index) {
    return quarvelin::pptx::pptx_read_presentation_slide(bytes, index);
  };
  seams.read_slide_from = [](std::shared_ptr<const base::ZipSource> source, std::uint64_t index) {
    return quarvelin::pptx::pptx_read_presentation_slide(std::move(source), index);
  };
  seams.open_slide_reads = [](std::shared_ptr<const base::ZipSource> source) {
    // Opened on the first read; a read that stops by an exception drops the opening, so that the
    // next read starts afresh rather than from what it left half done.
    struct Opened {
      std::shared_ptr<const base::ZipSource> source;
      std::optional<quarvelin::pptx::PptxSlideReads> reads;
    };
    // The state sits behind a shared pointer, so copies of this callable share one opening instead
    // of parsing the package again.
    return [opened = std::make_shared<Opened>(Opened{std::move(source), std::nullopt})](
               std::uint64_t index) -> std::expected<model::Presentation, quarvelin::pptx::PptxError> {
      // A failed opening leaves reads empty, so the next call tries again. The source is passed as
      // a copy of the pointer for the same reason: it must still be there for a second opening.
      if (!opened->reads) {
        auto reads = quarvelin::pptx::PptxSlideReads::open(opened->source);
        if (!reads) return std::unexpected(std::move(reads).error());
        opened->reads.emplace(std::move(*reads));
      }
      try {
        return opened->reads->read(index);
      } catch (...) {
        opened->reads.reset();
        throw;
      }
    };
  };
  seams.read_text = [](std::span<const std::uint8_t> bytes) { return quarvelin::pptx::pptx_read_presentation_text(bytes); };
  seams.read_text_from = [](std::shared_ptr<const base::ZipSource> source) {
    return quarvelin::pptx::pptx_read_presentation_text(std::move(source));
  };
  seams.read_slides_text_from = [](std::shared_ptr<const base::ZipSource> source, std::span<const std::string> parts) {
    return quarvelin::pptx::pptx_read_presentation_slides_text(std::move(source), parts);
  };
  return seams;
}

SlideStore::SlideStore(SlideStoreSeams seams, std::uint64_t budget) : seams_(std::move(seams)), budget_(budget) {}

// One store for the process, built on first use; the language makes that first call safe between
// threads.
SlideStore& slide_store() {
  static SlideStore store;
  return store;
}

namespace {

// The callable refers to the source without owning it, so it must not outlive the source. A failed
// read gives nothing rather than a partly filled string.
ReadAt read_in(const base::ZipSource& source) {
  return [&source](std::uint64_t offset, std::size_t count) -> std::optional<std::string> {
    std::string out(count, '\0');
    if (!source.read(offset, count, out.data())) return std::nullopt;
    return out;
  };
}

// The id of a deck of `size` bytes: `digest_range(digest, at, end)` adds its bytes from `at` to
// `end`, or gives false when they cannot be read (the id is then of what was read: one no
// revision has). `large` leaves out the packed bytes of the large entries.
template <class DigestRange>
std::string revision_of(std::uint64_t size, const std::optional<std::vector<ByteSpan>>& large,
                        const DigestRange& digest_range) {
  base::Sha256 digest;
  std::uint64_t at = 0;
  bool read = true;
  // Digests the gaps between the spans. With a size of 1000 and one span of 300 bytes at 200, it
  // takes 0 to 200 and then 500 to 1000. The spans have to be in rising order without overlap.
  // With no span list the whole deck is digested.
  if (large) {
    for (const ByteSpan& span : *large) {
      if (!(read = digest_range(digest, at, span.offset))) break;
      at = span.offset + span.size;
    }
  }
  if (read) digest_range(digest, at, size);
  const base::Sha256Digest out = digest.finish();
  return base::hex_prefix(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), 8);
}

}  // namespace

// The file form below goes through the same revision_of and the same two thresholds, so one deck
// gets one id in memory or on disk; change them together. A change inside a left-out entry still
// shows, because the zip directory with its checksums is digested.
std::string revision_id(std::string_view bytes) {
  return revision_of(bytes.size(), pptx_large_entry_data(bytes, kRevisionWholeBelow, kRevisionOtherWholeBelow),
                     [bytes](base::Sha256& digest, std::uint64_t at, std::uint64_t end) {
                       digest.update(bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
                       return true;
                     });
}

namespace {

// The large entries' packed bytes of a source, as the revision id leaves them out.
std::optional<std::vector<ByteSpan>> large_entries(const base::ZipSource& source) {
  return pptx_large_entry_data(base::zip_archive_end(source), read_in(source), kRevisionWholeBelow,
                               kRevisionOtherWholeBelow);
}

// Adds up the packed bytes of the large entries and asks for more than a quarter of the budget:
// with a budget of 400, a sum of 101 suits and 100 does not. No span list counts as zero.
bool suits_text_read(const std::optional<std::vector<ByteSpan>>& spans) {
  std::uint64_t large = 0;
  if (spans) {
    for (const ByteSpan& span : *spans) large += span.size;
  }
  return large > kRevisionBudget / 4;
}

// The revision id of a file source whose large entries are `spans`.
std::string file_revision(const base::ZipSource& source, const std::optional<std::vector<ByteSpan>>& spans) {
  // A file is digested in blocks, so that a large stretch is never held whole.
  std::string block;
  // Bytes past the archive's end (a longer file's tail) are digested with the rest.
  return revision_of(source.size(), spans,
                     [&](base::Sha256& digest, std::uint64_t at, std::uint64_t end) {
                       constexpr std::uint64_t kBlock = 1 << 20;
                       // The last block shrinks to what remains, so a stretch of 2.5 MiB is read
                       // as 1, 1 and 0.5 MiB. The step uses the block's current size and must
                       // follow the read. An empty stretch reads nothing and succeeds; a failed
                       // read ends the digest.
                       for (; at < end; at += block.size()) {
                         block.resize(static_cast<std::size_t>(std::min(kBlock, end - at)));
                         if (!source.read(at, block.size(), block.data())) return false;
                         digest.update(block);
                       }
                       return true;
                     });
}

}  // namespace

std::string revision_id(const base::ZipSource& source) {
  if (const std::string* bytes = source.bytes()) return revision_id(*bytes);
  return file_revision(source, large_entries(source));
}

bool text_read_suits(const base::ZipSource& source) { return suits_text_read(large_entries(source)); }

DeckSourceFacts deck_source_facts(const base::ZipSource& source) {
  if (const std::string* bytes = source.bytes()) {
    // Large entries pack to no more than the whole: most decks in memory need no walk for it.
    return {revision_id(*bytes), bytes->size() > kRevisionBudget / 4 && text_read_suits(source)};
  }
  // One walk of the entries serves both answers; calling revision_id and text_read_suits
  // separately would walk a file twice.
  const auto spans = large_entries(source);
  return {file_revision(source, spans), suits_text_read(spans)};
}

// Changes when the slide's own bytes or a part it directly refers to change. Parts reached through
// a second step, such as those a layout refers to, do not count. A part that cannot be read adds
// nothing to the digest.
std::string slide_signature(const pptx_file::PptxPackage& package, std::string_view part) {
  base::Sha256 digest;
  if (auto bytes = pptx_file::pptx_package_bytes(package, part)) digest.update(*bytes);
  if (auto rels = pptx_file::pptx_part_rels(package, part)) {
    for (const auto& rel : *rels) {
      // An external target lies outside the package, so there are no bytes here to sign.
      if (rel.external) continue;
      // The target's name is digested as well, so pointing the slide at another part with equal
      // contents still alters the signature.
      digest.update(rel.target);
      const pptx_file::PptxPart* related = pptx_file::pptx_package_part(package, rel.target);
      if (const base::ZipEntryPlace* place = related ? related->place() : nullptr) {
        // The checksum and the low 32 bits of the size stand in for the contents, which spares
        // unpacking the part. They go in with the machine's own byte order.
        const std::uint32_t fields[] = {place->crc, static_cast<std::uint32_t>(place->size)};
        digest.update(std::string_view(reinterpret_cast<const char*>(fields), sizeof(fields)));
      } else if (auto bytes = pptx_file::pptx_package_bytes(package, rel.target)) {
        digest.update(*bytes);
      }
    }
  }
  const base::Sha256Digest out = digest.finish();
  return base::hex_prefix(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()), 8);
}

// Both drawing paths clamp before they look in the cache, so two widths below the minimum ask for
// the same cached picture.
std::uint32_t clamp_picture_width(std::uint32_t width) {
  return std::clamp(width, kMinPictureWidth, kMaxPictureWidth);
}

// Takes store_mutex_ itself, so it must not be called with that lock held. The pointer it returns
// keeps the deck alive even if the store drops it meanwhile.
DeckRevisionPtr SlideStore::find(std::string_view revision) {
  std::lock_guard lock(store_mutex_);
  for (auto it = revisions_.begin(); it != revisions_.end(); ++it) {
    if ((*it)->summary.id != revision) continue;
    // Moving a hit to the front keeps the list in order of last use, which is what load_opened
    // relies on when it evicts from the back.
    revisions_.splice(revisions_.begin(), revisions_, it);
    return revisions_.front();
  }
  return nullptr;
}

namespace {

// What `read` gives, with the reader's failure as the store's error. The reader may stop by an
// exception of any kind (std::bad_alloc included): that ends this read only.
template <class Read>
base::Result<model::Presentation> guarded(const Read& read) {
  try {
    auto got = read();
    if (!got) return base::fail("the presentation could not be read: " + got.error().display());
    return std::move(*got);
  } catch (...) {
    return base::fail("the presentation could not be read (the slide renderer stopped on it).");
  }
}

// A read of a deck kept in its file through `seam` (none: this store reads no files).
template <class Seam, class... Args>
base::Result<model::Presentation> read_file(const Seam& seam, Args&&... args) {
  if (!seam) return base::fail("the presentation could not be read: its file cannot be read here");
  return guarded([&] { return seam(std::forward<Args>(args)...); });
}

base::Result<model::Presentation> read_guarded(const SlideStoreSeams& seams, std::string_view bytes,
                                               std::optional<std::uint64_t> only_slide = std::nullopt,
                                               bool text_only = false) {
  return guarded([&] {
    const std::span span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // A narrower read is used where its seam exists; otherwise the whole presentation is read, so
    // the caller gets more than it asked for rather than a refusal.
    return only_slide && seams.read_slide ? seams.read_slide(span, *only_slide)
           : text_only && seams.read_text ? seams.read_text(span)
                                          : seams.read(span);
  });
}

}  // namespace

// The package is opened through a callback, so a deck that is already held costs a digest and a
// lookup but no opening.
base::Result<DeckRevisionPtr> SlideStore::load(std::string_view bytes) {
  return load_opened(bytes, [bytes] { return pptx_file::pptx_package_open(bytes); });
}

base::Result<DeckRevisionPtr> SlideStore::load(const std::shared_ptr<const base::ZipSource>& source) {
  // Points at the source's own string while sharing ownership of the source, so nothing is copied.
  // For a deck kept in a file the pointer is null and the bytes are read below.
  std::shared_ptr<const std::string> bytes(source, source->bytes());
  if (!bytes) {
    auto whole = std::make_shared<std::string>(static_cast<std::size_t>(source->size()), '\0');
    // Zero means success; otherwise the value is either the early-end mark or a system error
    // number, and the two need different wording.
    if (const int failed = source->read_at(0, whole->size(), whole->data())) {
      return base::fail("the presentation could not be read: " + (failed == base::ZipSource::kEndedEarly
                                                                      ? std::string("its file ended before its bytes did")
                                                                      : base::errno_text(failed)));
    }
    bytes = std::move(whole);
  }
  return load_opened(*bytes, [&bytes] { return pptx_file::pptx_package_open(bytes); });
}

base::Result<DeckRevisionPtr> SlideStore::load_opened(
    std::string_view bytes, const std::function<base::Result<pptx_file::PptxPackage>()>& open) {
  const std::string id = revision_id(bytes);
  // Looked up before waiting, so a held deck is returned even while another load is busy.
  if (auto found = find(id)) return found;
  std::lock_guard load_lock(load_mutex_);
  // A second look, since another thread may have loaded this very deck while this one waited for
  // the lock. Without it the same revision would be read and listed twice.
  if (auto found = find(id)) return found;

  // Filled in privately and listed at the very end, so a failure on the way leaves the store as it
  // was.
  auto revision = std::make_shared<DeckRevision>();
  revision->summary.id = id;
  {
    // The inner block frees the package and its index before the presentation is read, so the two
    // are not held in memory together.
    const pptx_file::PptxPackage package = BASE_TRY(open());
    // Each slide's signature looks up its own parts by name: through an index, not a walk of every part.
    const pptx_file::PptxPartIndexScope index(package);
    const auto listed = BASE_TRY(pptx_file::pptx_slide_id_list(package));
    // The slides' pictures are signed by the directory's checksums: a load reads them only to draw.
    revision->summary.slides.reserve(listed.size());
    for (const auto& slide : listed) revision->summary.slides.push_back({slide.id, slide_signature(package, slide.part)});
  }
  auto presentation = read_guarded(seams_, bytes);
  // Comes before the error check so that the hook also runs after a failed read, which may have
  // used as much memory as a good one.
  work_done();
  if (!presentation) return base::fail(presentation.error());
  revision->presentation = std::move(*presentation);
  revision->summary.width_pt = revision->presentation.slide_width;
  revision->summary.height_pt = revision->presentation.slide_height;
  // Measured once and stored, so eviction subtracts exactly what was added and revision_bytes_
  // stays balanced.
  revision->held_bytes = sizeof(DeckRevision) + revision_held_bytes(revision->summary, revision->presentation);

  DeckRevisionPtr shared = std::move(revision);
  std::lock_guard store_lock(store_mutex_);
  revisions_.push_front(shared);
  revision_bytes_ += shared->held_bytes;
  // Drops the least recently used decks until count and bytes fit. With a budget of 100, a held 60
  // and a new 70 make 130, so the old one goes; a single deck of 150 stays, since the newest is
  // kept whatever its size.
  while (revisions_.size() > kMaxRevisions || (revision_bytes_ > budget_ && revisions_.size() > 1)) {
    const DeckRevisionPtr gone = std::move(revisions_.back());
    // Must come before release_locked: the moved-from entry is a null pointer, which the search in
    // current_locked would follow, and a deck still listed would keep its pictures.
    revisions_.pop_back();
    revision_bytes_ -= gone->held_bytes;
    release_locked(gone->summary.id);
  }
  return shared;
}

// The caller holds store_mutex_. A revision counts as current when its deck is held or when it is
// on the list of those pictured from single-slide reads.
bool SlideStore::current_locked(std::string_view revision) const {
  return std::ranges::find(revisions_, revision, [](const DeckRevisionPtr& r) -> std::string_view {
           return r->summary.id;
         }) != revisions_.end() ||
         std::ranges::find(pictured_, revision) != pictured_.end();
}

// Does nothing while either list still names the revision, so a deck evicted from one keeps the
// pictures the other vouches for. Callers hold store_mutex_ and take the revision off their list
// first.
void SlideStore::release_locked(std::string_view revision) {
  if (current_locked(revision)) return;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (it->revision == revision) {
      // The size is taken off before the erase, which destroys the entry it is read from.
      cached_bytes_ -= it->png->size();
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Width is part of the key, so one slide can be cached at several sizes. A hit moves to the front,
// away from the end that draw trims.
std::shared_ptr<const std::string> SlideStore::cached_picture(std::string_view revision, std::uint64_t index,
                                                              std::uint32_t width) {
  std::lock_guard lock(store_mutex_);
  for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
    if (it->revision != revision || it->index != index || it->width != width) continue;
    pictures_.splice(pictures_.begin(), pictures_, it);
    return pictures_.front().png;
  }
  return nullptr;
}

namespace {

// index + 1 is printed in full: the largest index the scheme accepts is 2^64 - 1.
std::string slide_number(std::uint64_t index) {
  return index == UINT64_MAX ? std::string("18446744073709551616") : std::to_string(index + 1);
}

}  // namespace

base::Result<SlidePicture> SlideStore::draw(const model::Presentation& presentation, std::string_view revision,
                                            std::uint64_t index, std::uint32_t width, bool one_slide_read) {
  if (index >= presentation.slides.size()) return base::fail("the presentation has no slide " + slide_number(index));
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes; the
  // width is divided by this value next.
  if (!(presentation.slide_width > 0)) return base::fail("the presentation has no slide size");

  render::SlideRenderOptions options;
  // Pixels per point: a picture 1440 wide of a slide 720 points wide gets a scale of 2.0.
  options.scale = static_cast<double>(width) / presentation.slide_width;
  options.native_order = true;  // the pixels only go to the PNG writer
  // The pixels are freed at the end of the call, before the after-work hook runs.
  auto encode = [&]() -> base::Result<SlidePicture> {
    const render::RenderedSlide drawn = seams_.render(presentation, index, options);
    if (drawn.width == 0 || drawn.height == 0) {
      return base::fail("slide " + slide_number(index) + " could not be drawn");
    }
    const std::vector<std::uint8_t> encoded = render::encode_rgba_png(drawn);
    if (encoded.empty()) return base::fail("slide " + slide_number(index) + " could not be encoded");
    // A drawing the renderer marks as failed still yields a picture, but one marked not to be
    // cached, so a later request draws it again.
    return SlidePicture{std::make_shared<const std::string>(encoded.begin(), encoded.end()), !drawn.failed};
  };
  base::Result<SlidePicture> picture = encode();
  work_done();
  // Errors and uncacheable pictures leave here, before the cache is touched.
  if (!picture || !picture->cacheable) return picture;
  std::shared_ptr<const std::string> png = std::move(picture->png);

  std::lock_guard lock(store_mutex_);
  if (one_slide_read) {
    // A deck read for one slide is not among the held revisions, so its id is listed here to give
    // its pictures an owner. The list is kept by last use and capped like the decks; pushing an id
    // out releases its pictures unless the deck itself is held.
    if (auto it = std::ranges::find(pictured_, revision); it != pictured_.end()) {
      pictured_.splice(pictured_.begin(), pictured_, it);
    } else {
      pictured_.emplace_front(revision);
      if (pictured_.size() > kMaxRevisions) {
        const std::string gone = std::move(pictured_.back());
        pictured_.pop_back();
        release_locked(gone);
      }
    }
  } else if (!current_locked(revision)) {
    // The revision's pictures were released already, so storing this one now would leave it behind
    // with no release to come. The caller still gets it.
    return SlidePicture{std::move(png), true};  // the revision went while it was drawn
  }
  cached_bytes_ += png->size();
  pictures_.push_front({std::string(revision), index, width, png});
  // Trims the least recently used pictures, but leaves the new one even when it exceeds the budget
  // by itself.
  while (cached_bytes_ > kPictureCacheBudget && pictures_.size() > 1) {
    cached_bytes_ -= pictures_.back().png->size();
    pictures_.pop_back();
  }
  return SlidePicture{std::move(png), true};
}

base::Result<SlidePicture> SlideStore::render(std::string_view revision, std::uint64_t index, std::uint32_t width) {
  const std::uint32_t clamped = clamp_picture_width(width);
  // A cached picture answers even when the deck itself has been evicted, as happens for revisions
  // listed in pictured_.
  if (auto png = cached_picture(revision, index, clamped)) return SlidePicture{std::move(png), true};
  const DeckRevisionPtr deck = find(revision);
  if (!deck) return base::fail("that revision of the presentation is no longer loaded");
  return draw(deck->presentation, revision, index, clamped);
}

// Tries the cheapest source first: the cached picture, then a held deck, then the caller's read,
// which runs on a miss of both.
base::Result<SlidePicture> SlideStore::render_one_of(std::string_view revision, std::uint64_t index,
                                                     std::uint32_t width,
                                                     const std::function<base::Result<model::Presentation>()>& read) {
  const std::uint32_t clamped = clamp_picture_width(width);
  if (auto png = cached_picture(revision, index, clamped)) return SlidePicture{std::move(png), true};
  if (const DeckRevisionPtr deck = find(revision)) return draw(deck->presentation, revision, index, clamped);
  const model::Presentation presentation = BASE_TRY(read());
  // The index is checked and drawn against what was read, so a one-slide read must leave the slide
  // at its own index. The presentation is dropped after the call; just the picture is kept.
  return draw(presentation, revision, index, clamped, true);
}

// The id is digested on each call, even when the picture turns out to be cached.
base::Result<SlidePicture> SlideStore::render_one(std::string_view bytes, std::uint64_t index, std::uint32_t width) {
  return render_one_of(revision_id(bytes), index, width, [&] { return read_guarded(seams_, bytes, index); });
}

// The caller vouches that the revision belongs to the deck behind reads: it is the cache key and
// is not checked, so a wrong one would file the picture under another deck.
base::Result<SlidePicture> SlideStore::render_one(SlideReads& reads, std::string_view revision, std::uint64_t index,
                                                  std::uint32_t width) {
  return render_one_of(revision, index, width, [&] { return reads.read(index); });
}

base::Result<model::Presentation> SlideReads::read(std::uint64_t index) {
  // Shared bytes are read as read_slide reads them.
  if (source_->bytes() || !store_->seams_.open_slide_reads) return store_->read_slide(source_, index);
  // Opened on the first slide and kept, so later slides reuse the opening. No lock guards this
  // member, so calls on one SlideReads must not overlap.
  if (!reads_) reads_ = store_->seams_.open_slide_reads(source_);
  auto presentation = read_file(reads_, index);
  store_->work_done();
  return presentation;
}

base::Result<model::Presentation> SlideStore::read_slide(std::string_view bytes, std::uint64_t index) {
  auto presentation = read_guarded(seams_, bytes, index);
  work_done();
  return presentation;
}

base::Result<model::Presentation> SlideStore::read_slide(std::shared_ptr<const base::ZipSource> source,
                                                       std::uint64_t index) {
  // Bytes in memory take the other overload, which runs work_done itself. The source is moved from
  // after this point, so the test has to stay first.
  if (const std::string* bytes = source->bytes()) return read_slide(*bytes, index);
  auto presentation = read_file(seams_.read_slide_from, std::move(source), index);
  work_done();
  return presentation;
}

// Shares the fallback of read_guarded: without a text reader the full presentation is read. The
// result goes to the caller and is not held by the store.
base::Result<model::Presentation> SlideStore::read_text(std::string_view bytes) {
  auto presentation = read_guarded(seams_, bytes, std::nullopt, true);
  work_done();
  return presentation;
}

base::Result<model::Presentation> SlideStore::read_text(std::shared_ptr<const base::ZipSource> source) {
  if (const std::string* bytes = source->bytes()) return read_text(*bytes);
  auto presentation = read_file(seams_.read_text_from, std::move(source));
  work_done();
  return presentation;
}

base::Result<model::Presentation> SlideStore::read_slides_text(std::shared_ptr<const base::ZipSource> source,
                                                             std::span<const std::string> slide_parts) {
  // Without this seam the text of the whole deck is read, so callers must cope with slides they
  // did not name. read_text runs the hook on that path.
  if (!seams_.read_slides_text_from) return read_text(std::move(source));
  auto presentation = read_file(seams_.read_slides_text_from, std::move(source), slide_parts);
  work_done();
  return presentation;
}

std::size_t SlideStore::revision_count() {
  std::lock_guard lock(store_mutex_);
  return revisions_.size();
}

void SlideStore::set_after_work(std::function<void()> hook) {
  std::lock_guard lock(store_mutex_);
  after_work_ = std::move(hook);
}

void SlideStore::work_done() {
  std::function<void()> hook;
  {
    std::lock_guard lock(store_mutex_);
    // Copied under the lock and called after it is released, so the hook can ask the store for its
    // counts and a concurrent set_after_work cannot replace it mid-call. During a load,
    // load_mutex_ is still held, so the hook must not start another load.
    hook = after_work_;
  }
  if (hook) hook();
}

// The sum of held_bytes over the held decks; pictures are counted apart, in cached_bytes_, with a
// budget of their own.
std::uint64_t SlideStore::revision_bytes() {
  std::lock_guard lock(store_mutex_);
  return revision_bytes_;
}

std::size_t SlideStore::cached_pictures() {
  std::lock_guard lock(store_mutex_);
  return pictures_.size();
}

std::uint64_t SlideStore::cached_bytes() {
  std::lock_guard lock(store_mutex_);
  return cached_bytes_;
}

// The services keep a reference to the store, so the store must outlive them.
documents::DocumentServices slide_deck_services(SlideStore& store) {
  documents::DocumentServices services;
  services.slide_deck_load =
      [&store](std::string bytes) -> base::Result<std::shared_ptr<const documents::SlideRevision>> {
    const DeckRevisionPtr revision = BASE_TRY(store.load(bytes));
    // Shares the revision's ownership, so the summary lives as long as either holder needs it.
    return std::shared_ptr<const documents::SlideRevision>(revision, &revision->summary);
  };
  return services;
}

base::Result<base::json::Json> slide_deck_load_blocking(std::string bytes, SlideStore& store) {
  base::Runtime& runtime = app::hub_runtime().async();
  // The bytes are moved into the job and moved on again when it runs, which is why it is mutable
  // and good for one run.
  std::function<base::Result<base::json::Json>()> job = [&store, bytes = std::move(bytes)]() mutable {
    return documents::deck_load_job(slide_deck_services(store), std::move(bytes));
  };
  // Checked before the job is handed over, so a stopped runtime gives a plain error instead of
  // being asked to run it.
  if (runtime.stopped()) return base::fail("the slide renderer stopped: the runtime shut down");
  // Holds the calling thread until the outcome is there; job_result then turns it into this
  // function's result, with the given prefix for a job that stopped.
  auto outcome = runtime.block_on(documents::run_document_job<base::json::Json>(runtime, std::move(job)));
  return documents::job_result(std::move(outcome), "the slide renderer stopped: ");
}

}  // namespace pelnor::slides
