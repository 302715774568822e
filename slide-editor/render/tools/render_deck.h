#pragma once
// pelnor-render: a deck's slides written as PNGs, one file per slide.
//
//   pelnor-render DECK OUTDIR [--slide N] [--width PX] [--show-hidden] [--stats]
//   pelnor-render --help
//
// Every slide (or slide N, 1-based; then only the parts that slide needs are read from the deck,
// taken from the file in one read when it is at most 64 KiB; and a deck file over 32 MiB is read
// a slide at a time too) is drawn at scale = width / slide
// width (default 1280 pixels) into OUTDIR/slide-NNN.png (NNN the 1-based number, at least three digits). Exit 0
// when every slide was drawn; 1 for a usage error; 2 when the deck cannot be read (the error
// is printed); 3 when some slide failed to draw (written blank, after the others). --stats
// prints the read time and per slide the render and encode times, the pixel size, the pictures
// decoded for it (count, time, the longest one) and the time spent reducing large pictures to
// their drawn size, and on a line of its own "slide N: <n> pictures not drawn", and on another,
// only when there are some, the embedded objects of the slide, its layout and its master drawn
// empty for want of a preview picture (each is also logged on stderr). A picture that the
// drawing of a slide left out (its background, a shape's picture or picture fill, in groups,
// tables and text too, on the slide, its layout or its master) gets a line on standard error,
// "slide N: picture <id> \"<name>\" is not drawn: <why>" (with " of the layout" or " of the
// master" after the name for theirs; "slide N: the background picture is not drawn: <why>"),
// the why naming the picture file and what kept it out (missing or unreadable part, a link,
// empty, too large, not a format read here, not decodable), as the renderer recorded it
// (RenderedSlide::not_drawn); the slide is still drawn and counts as drawn. Each PNG is written
// atomically (a temporary file beside it, renamed over
// it) but not flushed to the disk: pictures can be made again. --help (or -h) prints the usage
// and exits 0.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/zip.h"
#include "slide-editor/model/presentation.h"

namespace quarvelin::render {

struct RenderDeckArgs {
  std::filesystem::path deck{};
  std::filesystem::path outdir{};
  std::optional<std::uint64_t> slide{};  // 1-based
  std::uint32_t width = 1280;
  bool show_hidden = false;
  bool stats = false;
  bool help = false;
};

// The usage and what each option does, ending in a line feed.
std::string render_deck_usage();

// Errors name the offending argument ("unknown option --x", "--width needs a number of pixels").
base::Result<RenderDeckArgs> parse_render_deck_args(std::span<const std::string_view> args);

// Reads a package into a presentation; the text is printed when it fails.
using DeckReader = std::function<std::expected<model::Presentation, std::string>(std::span<const std::uint8_t>)>;
// The package reader, guarded: an exception escaping it is a read error.
DeckReader package_deck_reader();
// Reads what slide `index` (0-based) needs; the other slides may be listed without content.
using SlideDeckReader =
    std::function<std::expected<model::Presentation, std::string>(std::span<const std::uint8_t>, std::uint64_t)>;
// The package reader's one-slide read, guarded the same way.
SlideDeckReader package_slide_reader();

// Renders as described above and gives the exit code. With --slide and a slide reader, the
// deck is read through the slide reader; without --slide, a package with at most one slide part
// (ppt/slides/*.xml) is read through it too, as slide 1, unless that read lists more slides.
int render_deck(const RenderDeckArgs& args, const DeckReader& reader, std::ostream& out, std::ostream& err,
                const SlideDeckReader& slide_reader = {});

// Reads what slide `index` (0-based) needs from a deck's source (a file kept open, say), the
// other slides listed without content.
using SourceSlideReader = std::function<std::expected<model::Presentation, std::string>(
    std::shared_ptr<const base::ZipSource>, std::uint64_t)>;
// The package reader's one-slide read from a source, guarded as package_deck_reader. The reads
// of one source share one opening of its archive (its directory read once) and the parts that
// slides share (presentation part, masters, layouts, themes), kept until a read of another
// source or the reader's end; each slide's own parts are let go after its read.
SourceSlideReader package_source_slide_reader();

// A deck file of at most this many bytes is drawn whole from one read of it.
inline constexpr std::uint64_t kRenderWholeBelow = std::uint64_t{32} << 20;
// One slide of a deck file of at most this many bytes is read from the file taken in one read:
// no more than the file source reads ahead in one read in any case. A larger deck's slide is
// read from the file, whose small reads are served from what it read ahead, which took less
// time than one read of the whole file at every size measured (50 KB to 30 MB).
inline constexpr std::uint64_t kSlideWholeBelow = std::uint64_t{64} << 10;

// Renders as render_deck does, from the deck file kept open: with --slide, only the parts that
// slide needs are read from it (through `source_reader`); without, a file of at most
// kRenderWholeBelow bytes is read whole and drawn by render_deck (through `reader` and
// `slide_reader`), and so is a larger one whose first slide cannot be read alone; any other is
// read and drawn a slide at a time, each slide's read and its pictures let go before the next
// is read (decoded pictures kept across slides in at most 64 MiB), so that it holds one slide's
// pictures at a time. A later slide whose own read fails or lists another slide count is
// reported ("slide N could not be read: <why>") and counts as failed.
int render_deck_file(const RenderDeckArgs& args, const DeckReader& reader, const SourceSlideReader& source_reader,
                     std::ostream& out, std::ostream& err, const SlideDeckReader& slide_reader = {});

// The whole command (argv without the program name).
int render_deck_main(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace quarvelin::render
