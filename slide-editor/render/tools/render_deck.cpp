#include "slide-editor/render/tools/render_deck.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/fs.h"
#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "base/zip.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/render/images/drawn_size_cache.h"
#include "slide-editor/render/images/picture.h"
#include "slide-editor/render/images/picture_cache.h"
#include "slide-editor/render/render.h"

namespace quarvelin::render {

namespace {

// Decks above this size are refused rather than read into memory.
constexpr std::uint64_t kMaxDeckBytes = std::uint64_t{2} << 30;
// Decoded pictures kept across slides when a deck is drawn a slide at a time: room for what
// the masters and layouts share, not for every slide's own.
constexpr std::uint64_t kSlideAtATimePictureBudget = std::uint64_t{64} << 20;

constexpr std::string_view kUsage =
    "usage: pelnor-render DECK OUTDIR [--slide N] [--width PX] [--show-hidden] [--stats]";

template <class Read>
auto guarded_read(Read&& read) -> std::expected<model::Presentation, std::string> {
  try {
    auto presentation = read();
    if (!presentation) return std::unexpected(presentation.error().display());
    return std::move(*presentation);
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("the reader failed: {}", e.what()));
  } catch (...) {
    return std::unexpected(std::string("the reader failed"));
  }
}

// Whether the package keeps at most one slide part where decks keep them (ppt/slides/*.xml, any
// case). Only a guess at the slide count, made from the archive's directory alone.
bool at_most_one_slide_part(std::span<const std::uint8_t> bytes) {
  auto archive = base::ZipArchive::open_bytes(bytes);
  if (!archive) return false;
  constexpr std::string_view kFolder = "ppt/slides/";
  int found = 0;
  for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
    const auto name = archive->entry_name(i);
    if (!name || name->size() <= kFolder.size() + 4) continue;
    const std::string lower = base::ascii_lower(*name);
    if (lower.starts_with(kFolder) && lower.ends_with(".xml") && lower.find('/', kFolder.size()) == std::string::npos &&
        ++found > 1) {
      return false;
    }
  }
  return true;
}

// The deck as drawing needs it. A deck of one slide is read as that slide alone (the layouts it
// does not use, notes and properties are left unread), but only when the slide read itself
// lists no more than one slide; anything else, a failed slide read included, is read whole.
std::expected<model::Presentation, std::string> read_deck(const RenderDeckArgs& args, std::span<const std::uint8_t> data,
                                                          const DeckReader& reader,
                                                          const SlideDeckReader& slide_reader) {
  if (!slide_reader) return reader(data);
  if (args.slide) return slide_reader(data, *args.slide - 1);
  if (at_most_one_slide_part(data)) {
    auto one = slide_reader(data, 0);
    if (one && one->slides.size() <= 1) return one;
  }
  return reader(data);
}

// The line standard error gets for a picture that drawing left out (its stand-in is drawn in
// its place); none for an object frame, which the renderer logs itself.
std::string not_drawn_line(std::uint64_t slide_number, const NotDrawn& item) {
  const std::string_view of = item.tree == NotDrawn::Tree::layout   ? " of the layout"
                              : item.tree == NotDrawn::Tree::master ? " of the master"
                                                                    : "";
  switch (item.what) {
    case NotDrawn::What::background_picture:
      return fmt::format("slide {}: the background picture is not drawn: {}\n", slide_number, item.why);
    case NotDrawn::What::picture:
      return fmt::format("slide {}: picture {} \"{}\"{} is not drawn: {}\n", slide_number, item.shape_id,
                         item.shape_name, of, item.why);
    case NotDrawn::What::chart_series:
      return fmt::format("slide {}: chart {} \"{}\"{}: {}\n", slide_number, item.shape_id, item.shape_name, of,
                         item.why);
    case NotDrawn::What::object_frame:
    case NotDrawn::What::chart_left_out:  // said with --stats: drawn as meant, only not all of it
      break;
  }
  return {};
}

// While alive, counts the pictures the reader left out of the model, by the part that names
// them (its line "pptx: picture NAME in PART has no readable image"), and passes every line on.
class DroppedPictures final : public base::LogSink {
 public:
  explicit DroppedPictures(std::ostream& err) : err_(err), previous_(base::set_log_sink(this)) {}
  ~DroppedPictures() { base::end_log_sink(this, previous_); }
  DroppedPictures(const DroppedPictures&) = delete;
  DroppedPictures& operator=(const DroppedPictures&) = delete;

  std::map<std::string, std::size_t> by_part() const {
    std::lock_guard lock(mutex_);
    return by_part_;
  }

 private:
  void accept(std::string line) override {
    constexpr std::string_view kTail = " has no readable image";
    const std::string_view text(line);
    if (const auto picture = text.find("] pptx: picture "); picture != std::string_view::npos && text.ends_with(kTail)) {
      const std::string_view named = text.substr(0, text.size() - kTail.size());
      if (const auto in = named.rfind(" in "); in != std::string_view::npos && in > picture) {
        std::lock_guard lock(mutex_);
        ++by_part_[std::string(named.substr(in + 4))];
      }
    }
    if (previous_ != nullptr) {
      previous_->accept(std::move(line));
    } else {
      std::lock_guard lock(mutex_);
      err_ << line << "\n";
    }
  }

  std::ostream& err_;
  base::LogSink* previous_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> by_part_;
};

// Pictures that never reached the model (their part missing or unreadable): by the part that
// names them, since the slides they would be on are not known past the reader.
void print_dropped(std::ostream& out, const std::map<std::string, std::size_t>& dropped) {
  std::size_t total = 0;
  std::string parts;
  for (const auto& [part, n] : dropped) {
    total += n;
    parts += fmt::format("{}{} in {}", parts.empty() ? "" : ", ", n, part);
  }
  if (total > 0) out << fmt::format("read: {} pictures dropped by the reader ({})\n", total, parts);
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string picture_name(std::uint64_t number) { return fmt::format("slide-{:03}.png", number); }

// Removes what interrupted writes of the pictures of slides `first`..`end` (0-based, end
// excluded) left in OUTDIR, from one listing of it: each picture's own write then skips that
// sweep, which would list the folder once for every slide.
void sweep_leftovers_of(const RenderDeckArgs& args, std::uint64_t first, std::uint64_t end) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(end - first));
  for (std::uint64_t i = first; i < end; ++i) names.push_back(picture_name(i + 1));
  base::remove_orphaned_temporaries_of_names(args.outdir, names);
}

// Draws slide `index` of `presentation`, which is the deck's slide `number`, into its file, and
// gives 0, or 3 when it failed to draw, encode or write.
int draw_slide(const RenderDeckArgs& args, const model::Presentation& presentation, std::uint64_t index,
               std::uint64_t number, std::ostream& out, std::ostream& err) {
  SlideRenderOptions options;
  options.scale = args.width / presentation.slide_width;
  options.show_hidden = args.show_hidden;
  options.native_order = true;  // the pixels only go to the PNG writer
  int code = 0;
  const auto render_start = std::chrono::steady_clock::now();
  const PictureCacheStats pictures_before = picture_cache_stats();
  const double reduce_before = drawn_size_cache_stats().resize_ms;
  picture_cache_take_longest_decode_ms();
  RenderedSlide slide = render_slide_rgba(presentation, index, options);
  const double render_ms = ms_since(render_start);
  std::size_t pictures_not_drawn = 0;
  std::vector<std::string> charts_left_out;
  for (const NotDrawn& item : slide.not_drawn) {
    if (item.what == NotDrawn::What::object_frame) continue;
    if (item.what == NotDrawn::What::chart_left_out) {
      charts_left_out.push_back(fmt::format("slide {}: chart {} \"{}\"{}: {}\n", number, item.shape_id, item.shape_name,
                                            item.tree == NotDrawn::Tree::layout   ? " of the layout"
                                            : item.tree == NotDrawn::Tree::master ? " of the master"
                                                                                  : "",
                                            item.why));
      continue;
    }
    if (item.what != NotDrawn::What::chart_series) ++pictures_not_drawn;
    err << not_drawn_line(number, item);
  }
  if (slide.not_drawn_more > 0)
    err << fmt::format("slide {}: {} more pictures or objects are not drawn\n", number, slide.not_drawn_more);
  const PictureCacheStats pictures_after = picture_cache_stats();
  const auto encode_start = std::chrono::steady_clock::now();
  const auto png = encode_rgba_png(slide);
  const double encode_ms = ms_since(encode_start);
  const bool failed = slide.failed;
  const std::uint32_t objects_without_preview = slide.objects_without_preview;
  const std::uint32_t width = slide.width, height = slide.height;
  // The next slide draws in this one's buffer.
  rendered_slide_recycle(std::move(slide));
  const auto file = args.outdir / picture_name(number);
  if (failed) {
    err << fmt::format("slide {} could not be drawn\n", number);
    code = 3;
  }
  if (png.empty()) {
    err << fmt::format("slide {} could not be encoded\n", number);
    return 3;
  }
  // A picture can be made again: written atomically, not flushed to the disk. What interrupted
  // writes left was swept before the first slide (sweep_leftovers_of).
  if (auto written = base::write_file_atomic(file, {reinterpret_cast<const char*>(png.data()), png.size()},
                                             {.durable = false, .sweep_leftovers = false});
      !written) {
    err << written.error() << "\n";
    return 3;
  }
  if (args.stats) {
    // Where the render's time went: pictures decoded for this slide (the cache keeps them for
    // the slides after it) and large pictures reduced to their drawn size.
    out << fmt::format(
        "slide {}: render {:.3f} ms, encode {:.3f} ms, {} x {}, {} pictures decoded in {:.3f} ms (longest {:.3f} ms), "
        "pictures reduced in {:.3f} ms\n",
        number, render_ms, encode_ms, width, height, pictures_after.decodes - pictures_before.decodes,
        pictures_after.decode_ms - pictures_before.decode_ms, picture_cache_take_longest_decode_ms(),
        drawn_size_cache_stats().resize_ms - reduce_before);
    // A line only for a slide that left pictures out.
    if (pictures_not_drawn > 0) out << fmt::format("slide {}: {} pictures not drawn\n", number, pictures_not_drawn);
    // A line for each chart that left labels or legend entries out for want of room, or data
    // labels its kind cannot show.
    for (const std::string& line : charts_left_out) out << line;
    // Embedded objects drawn empty (each also logged): a line of its own, only when there are some.
    if (objects_without_preview > 0) {
      out << fmt::format("slide {}: {} object frame{} without a preview picture\n", number, objects_without_preview,
                         objects_without_preview == 1 ? "" : "s");
    }
  }
  return code;
}

}  // namespace

base::Result<RenderDeckArgs> parse_render_deck_args(std::span<const std::string_view> args) {
  RenderDeckArgs out;
  std::vector<std::string_view> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto a = args[i];
    if (a == "--slide" || a == "--width") {
      if (i + 1 >= args.size()) return base::fail(fmt::format("{} needs a number", a));
      const auto n = base::parse_u64(args[++i]);
      if (!n || *n == 0) return base::fail(fmt::format("{} needs a positive whole number, got {}", a, args[i]));
      if (a == "--slide") {
        out.slide = *n;
      } else {
        if (*n > 16000) return base::fail(fmt::format("--width is at most 16000 pixels, got {}", *n));
        out.width = static_cast<std::uint32_t>(*n);
      }
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--show-hidden") {
      out.show_hidden = true;
    } else if (a == "--stats") {
      out.stats = true;
    } else if (a.starts_with("--")) {
      return base::fail(fmt::format("unknown option {}", a));
    } else {
      positional.push_back(a);
    }
  }
  if (out.help) return out;
  if (positional.size() != 2) return base::fail(std::string(kUsage));
  out.deck = positional[0];
  out.outdir = positional[1];
  return out;
}

std::string render_deck_usage() {
  return fmt::format(
      "{}\n"
      "       pelnor-render --help\n"
      "Draws the slides of DECK (a .pptx) as PNG files OUTDIR/slide-NNN.png.\n"
      "  --slide N      draw only slide N (counted from 1), reading only what it needs\n"
      "  --width PX     picture width in pixels, at most 16000 (default 1280)\n"
      "  --show-hidden  also draw shapes marked hidden\n"
      "  --stats        print the read time and each slide's render and encode times, the\n"
      "                 pictures the reader dropped and those a slide did not draw, and the\n"
      "                 embedded objects drawn empty for want of a preview picture, and the\n"
      "                 charts that left category labels or legend entries out for want of room\n"
      "                 or data labels out that their kind cannot show\n"
      "  --help, -h     print this text\n"
      "Exit status: 0 every slide drawn, 1 usage error, 2 the deck cannot be read, 3 a slide failed.\n",
      kUsage);
}

DeckReader package_deck_reader() {
  return [](std::span<const std::uint8_t> bytes) -> std::expected<model::Presentation, std::string> {
    return guarded_read([&] { return pptx::pptx_read_presentation(bytes); });
  };
}

SlideDeckReader package_slide_reader() {
  return [](std::span<const std::uint8_t> bytes, std::uint64_t index) -> std::expected<model::Presentation, std::string> {
    return guarded_read([&] { return pptx::pptx_read_presentation_slide(bytes, index); });
  };
}

int render_deck(const RenderDeckArgs& args, const DeckReader& reader, std::ostream& out, std::ostream& err,
                const SlideDeckReader& slide_reader) {
  const auto read_start = std::chrono::steady_clock::now();
  const auto bytes = base::read_file(args.deck, kMaxDeckBytes);
  if (!bytes) {
    err << bytes.error() << "\n";
    return 2;
  }
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::map<std::string, std::size_t> dropped;
  const auto presentation = [&] {
    const DroppedPictures watch(err);
    auto read = read_deck(args, data, reader, slide_reader);
    dropped = watch.by_part();
    return read;
  }();
  if (!presentation) {
    err << "cannot read " << args.deck.string() << ": " << presentation.error() << "\n";
    return 2;
  }
  const double read_ms = ms_since(read_start);
  if (args.stats) {
    out << fmt::format("read {:.3f} ms, {} slides\n", read_ms, presentation->slides.size());
    print_dropped(out, dropped);
  }
  if (!(presentation->slide_width > 0) || !std::isfinite(presentation->slide_width)) {
    err << "cannot read " << args.deck.string() << ": the slide width is not positive\n";
    return 2;
  }
  if (args.slide && *args.slide > presentation->slides.size()) {
    err << fmt::format("{} has {} slides, no slide {}\n", args.deck.string(), presentation->slides.size(), *args.slide);
    return 1;
  }
  if (auto made = base::create_dirs(args.outdir); !made) {
    err << made.error() << "\n";
    return 2;
  }
  int code = 0;
  const std::uint64_t first = args.slide ? *args.slide - 1 : 0;
  const std::uint64_t end = args.slide ? *args.slide : presentation->slides.size();
  sweep_leftovers_of(args, first, end);
  for (std::uint64_t i = first; i < end; ++i) code = std::max(code, draw_slide(args, *presentation, i, i + 1, out, err));
  return code;
}

SourceSlideReader package_source_slide_reader() {
  // The last source read with the package opened over it: the reads of one deck's slides share
  // one opening of its archive and the parts the slides share.
  struct Opened {
    std::shared_ptr<const base::ZipSource> source;
    std::optional<pptx::PptxSlideReads> reads;
  };
  return [opened = std::make_shared<Opened>()](std::shared_ptr<const base::ZipSource> source,
                                               std::uint64_t index) -> std::expected<model::Presentation, std::string> {
    return guarded_read([&]() -> std::expected<model::Presentation, pptx::PptxError> {
      if (!opened->reads || opened->source != source) {
        opened->reads.reset();
        opened->source = source;
        auto reads = pptx::PptxSlideReads::open(std::move(source));
        if (!reads) return std::unexpected(std::move(reads).error());
        opened->reads.emplace(std::move(*reads));
      }
      return opened->reads->read(index);
    });
  };
}

int render_deck_file(const RenderDeckArgs& args, const DeckReader& reader, const SourceSlideReader& source_reader,
                     std::ostream& out, std::ostream& err, const SlideDeckReader& slide_reader) {
  const auto read_start = std::chrono::steady_clock::now();
  auto fd = base::open_regular_file(args.deck);
  if (!fd) {
    err << "cannot read " << args.deck.string() << ": " << base::file_read_error_text(fd.error()) << "\n";
    return 2;
  }
  // One slide of a file no larger than a read ahead is read from the file taken in one read. (A
  // whole deck under kRenderWholeBelow is read by render_deck.)
  auto opened = args.slide ? base::ZipSource::of_file_read_below(fd->release(), kSlideWholeBelow)
                           : base::ZipSource::of_file(fd->release());
  if (!opened) {
    err << "cannot read " << args.deck.string() << ": " << base::errno_text(opened.error()) << "\n";
    return 2;
  }
  const std::shared_ptr<const base::ZipSource> source = std::move(*opened);
  if (source->size() > kMaxDeckBytes) {
    err << args.deck.string() << " is larger than " << kMaxDeckBytes << " bytes\n";
    return 2;
  }
  if (!args.slide && source->size() <= kRenderWholeBelow) return render_deck(args, reader, out, err, slide_reader);

  // Each read lends its counts of the pictures the reader dropped to the --stats line.
  std::map<std::string, std::size_t> dropped;
  const auto read_slide = [&](std::uint64_t index) {
    const DroppedPictures watch(err);
    auto read = source_reader(source, index);
    for (const auto& [part, n] : watch.by_part()) dropped[part] += n;
    return read;
  };
  const std::uint64_t first = args.slide ? *args.slide - 1 : 0;
  auto presentation = read_slide(first);
  // A deck whose first slide cannot be read alone may still be read whole, as it always was.
  if (!presentation && !args.slide) return render_deck(args, reader, out, err, slide_reader);
  if (!presentation) {
    err << "cannot read " << args.deck.string() << ": " << presentation.error() << "\n";
    return 2;
  }
  if (args.stats) {
    out << fmt::format("read {:.3f} ms, {} slides\n", ms_since(read_start), presentation->slides.size());
    print_dropped(out, dropped);
    dropped.clear();
  }
  if (!(presentation->slide_width > 0) || !std::isfinite(presentation->slide_width)) {
    err << "cannot read " << args.deck.string() << ": the slide width is not positive\n";
    return 2;
  }
  const std::uint64_t count = presentation->slides.size();
  if (args.slide && *args.slide > count) {
    err << fmt::format("{} has {} slides, no slide {}\n", args.deck.string(), count, *args.slide);
    return 1;
  }
  if (auto made = base::create_dirs(args.outdir); !made) {
    err << made.error() << "\n";
    return 2;
  }
  sweep_leftovers_of(args, first, args.slide ? *args.slide : count);
  if (args.slide) return draw_slide(args, *presentation, first, *args.slide, out, err);

  // A slide at a time: each read, and the pictures decoded for it, go before the next slide's
  // read, but for what the masters and layouts the slides share keep in a small picture cache.
  const std::uint64_t budget = picture_cache_stats().budget;
  set_picture_cache_budget(std::min(budget, kSlideAtATimePictureBudget));
  struct RestoreBudget {
    std::uint64_t bytes;
    ~RestoreBudget() { set_picture_cache_budget(bytes); }
  } restore{budget};
  int code = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i > 0) {
      // The last slide's read goes before this one is made.
      presentation = std::unexpected(std::string());
      presentation = read_slide(i);
    }
    if (args.stats) print_dropped(out, std::exchange(dropped, {}));
    if (!presentation || presentation->slides.size() != count ||
        !(presentation->slide_width > 0) || !std::isfinite(presentation->slide_width)) {
      err << fmt::format("slide {} could not be read: {}\n", i + 1,
                         !presentation ? presentation.error()
                                       : fmt::format("its read lists {} slides, not {}", presentation->slides.size(), count));
      code = 3;
      continue;
    }
    code = std::max(code, draw_slide(args, *presentation, i, i + 1, out, err));
  }
  return code;
}

int render_deck_main(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto parsed = parse_render_deck_args(args);
  if (!parsed) {
    err << parsed.error() << "\n";
    return 1;
  }
  if (parsed->help) {
    out << render_deck_usage();
    return 0;
  }
  return render_deck_file(*parsed, package_deck_reader(), package_source_slide_reader(), out, err,
                          package_slide_reader());
}

}  // namespace quarvelin::render
