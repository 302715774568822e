/*
 * Checks slide rendering on public decks in two ways: by running the command-line tool as a child
 * process, and by calling the rendering library in this process. The tool's exit code, captured
 * output and PNG files are judged for size, time and readability, while in-memory pictures are
 * compared or searched pixel by pixel. The fixture-font test joins both ways: it walks the deck's
 * model to learn where text belongs, then looks for ink at those places in the tool's pictures.
 * Each output folder is removed before the tool runs, so pictures of an earlier run cannot satisfy
 * a check. Tests skip when the corpus they need is absent.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "base/image.h"
#include "slide-editor/model/color_context.h"
#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/presentation.h"
#include "slide-editor/render/compose.h"
#include "slide-editor/render/table/table.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/temp_home.h"

// POSIX leaves this declaration to the program. As the default argument of run_tool it hands the
// child this process's own environment.
extern char** environ;

namespace quarvelin::render {
namespace {

namespace fs = std::filesystem;

// Covers one whole run of the tool, that is all slides of one deck, not one slide and not the
// whole test.
constexpr auto kDeckTimeLimit = std::chrono::seconds(180);

// An exit_code of -1 also remains when the tool could not be started; err then holds the reason.
struct RunResult {
  int exit_code = -1;  // -1: killed after the time limit
  std::string out, err;
};

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, so callers
// check the size or decode the result to notice a picture that was not written.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs pelnor-render with an argument vector (no shell), its output in files beside the PNGs.
RunResult run_tool(const fs::path& deck, const fs::path& outdir, char** env = environ) {
  // The folder has to exist before the spawn: opening the two output files creates them but not
  // their parent directory.
  fs::create_directories(outdir);
  const fs::path out_file = outdir / "stdout.txt", err_file = outdir / "stderr.txt";
  // These opens take place in the child, on its descriptors 1 and 2, so this process keeps its own
  // output. With files instead of pipes, a child that prints a lot cannot block on a full pipe
  // while the loop below merely polls.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv takes pointers to writable characters, so each argument is a named string that outlives
  // the spawn call.
  std::string tool = PELNOR_RENDER_TOOL, deck_arg = deck.string(), out_arg = outdir.string();
  std::string width = "--width", px = "1280", stats = "--stats";
  char* argv[] = {tool.data(), deck_arg.data(), out_arg.data(), width.data(), px.data(), stats.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, zero for success, and does not search PATH, so
  // the tool must be given as a path.
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (spawned != 0) {
    result.err = "cannot start " + tool;
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + kDeckTimeLimit;
  int status = 0;
  while (true) {
    // WNOHANG returns 0 while the child still runs, which lets the loop test the deadline; a
    // blocking wait would hang with a hung tool.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child is still reaped here, or it would stay as a zombie. exit_code keeps its
      // -1, and only stderr is read back.
      waitpid(pid, &status, 0);
      result.err = read_all(err_file);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Death by a signal is reported as a shell does it: signal 11 gives 139, which cannot be
  // confused with the -1 of a timeout or the tool's own exit code 2.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_all(out_file);
  result.err = read_all(err_file);
  return result;
}

// ---- Text boxes of a slide and the ink drawn inside them -------------------------------------

// A rectangle of slide space (points) that should hold drawn text.
struct TextBox {
  std::string what;                         // shape name, or shape name and cell
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // bounding box on the slide
  std::optional<model::Rgba> text_color;    // colour of its first visible run, when known
};

// Maps a shape's own box into slide space: a group maps its child frame onto its frame.
struct Placement {
  // A coordinate v maps to ox + v * sx (likewise for y). The defaults are the identity, used for
  // shapes directly on the slide.
  double ox = 0, oy = 0, sx = 1, sy = 1;
  std::array<double, 4> box(const model::Xfrm& f) const {
    // The bounding box of the frame turned by its rotation.
    const double cx = f.x + f.cx / 2, cy = f.y + f.cy / 2;
    // The factor is pi / 180: the frame's rotation is in degrees.
    const double t = f.rotation * 0.017453292519943295;
    // Half the extent of the turned frame about its unmoved centre. A 100 x 20 frame turned by 90
    // degrees gets hw = 10 and hh = 50.
    const double hw = (std::abs(std::cos(t)) * f.cx + std::abs(std::sin(t)) * f.cy) / 2;
    const double hh = (std::abs(std::sin(t)) * f.cx + std::abs(std::cos(t)) * f.cy) / 2;
    const double ax = ox + (cx - hw) * sx, bx = ox + (cx + hw) * sx;
    const double ay = oy + (cy - hh) * sy, by = oy + (cy + hh) * sy;
    // Sorting the corners keeps x0 <= x1 and y0 <= y1 even where a scale is negative.
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  }
};

// Text made of blanks alone does not count, since it could leave no ink to look for. The cast
// matters: std::isspace is undefined for negative values, which the bytes of non-ASCII text can be
// where char is signed.
bool has_visible_text(const model::TextBody& body) {
  for (const auto& p : body.paragraphs) {
    for (const auto& r : p.runs) {
      if (std::any_of(r.text.begin(), r.text.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); })) {
        return true;
      }
    }
  }
  return false;
}

// Appends to out one box per shape with visible text and one per table cell with visible text, in
// slide coordinates. A group adds no box itself; its children are walked with a placement composed
// from the outer one. A hidden shape is passed over together with anything inside it.
void collect_text_boxes(const model::ColorContext& ctx, const FieldContext& fields, std::span<const model::Shape> shapes,
                        const Placement& at, std::vector<TextBox>& out, int depth = 0) {
  // Bounds the recursion; groups nested deeper than this contribute no boxes.
  if (depth > 32) return;
  for (const auto& shape : shapes) {
    if (shape.hidden) continue;
    const model::Xfrm frame = model::shape_effective_xfrm(ctx, shape);
    if (const auto* group = model::shape_group(shape)) {
      // Without a child frame the children are taken to be measured from the group's own corner at
      // its own size, so they are moved but not scaled.
      const model::Xfrm child = group->child_frame.value_or(model::Xfrm{0, 0, frame.cx, frame.cy});
      Placement inner = at;
      // A child frame without extent would divide by zero; that axis keeps scale 1.
      const double kx = child.cx > 0 ? frame.cx / child.cx : 1, ky = child.cy > 0 ? frame.cy / child.cy : 1;
      // Chosen so that the child frame's corner lands on the group's corner. With a group at x =
      // 100, 200 wide, and a child frame at x = 50, 100 wide, kx is 2 and inner.ox is 0 at top
      // level; a child at x = 60 then lands at 120, twice its 10 points from the corner.
      inner.ox = at.ox + (frame.x - child.x * kx) * at.sx;
      inner.oy = at.oy + (frame.y - child.y * ky) * at.sy;
      inner.sx = at.sx * kx;
      inner.sy = at.sy * ky;
      collect_text_boxes(ctx, fields, group->children, inner, out, depth + 1);
      continue;
    }
    if (const auto* table = std::get_if<model::TableShape>(&shape.kind)) {
      // Cells at their grid columns and at the heights the rows are drawn with (grown to their
      // text where the stored height is too small; this process draws on the same fixture fonts
      // as the tool).
      const auto& t = table->table;
      // Indexed by row number below, so it must hold an entry for each row of the table.
      const std::vector<double> heights = table_row_heights(ctx, t, fields);
      double y = frame.y;
      for (std::size_t r = 0; r < t.rows.size(); ++r) {
        double x = frame.x;
        // Cells beyond the last grid column have no width to take and are left out.
        for (std::size_t c = 0; c < t.rows[r].cells.size() && c < t.grid.size(); ++c) {
          const auto& cell = t.rows[r].cells[c];
          double w = 0, h = 0;
          // A span of 0 counts as 1, and a span past the last column stops there. With columns 50,
          // 60 and 70, a cell in the second column gets 130 for a span of 2, and also for a span
          // of 5. Row spans work alike on the heights.
          for (std::size_t k = c; k < c + std::max<std::uint32_t>(cell.grid_span, 1) && k < t.grid.size(); ++k) {
            w += t.grid[k];
          }
          for (std::size_t k = r; k < r + std::max<std::uint32_t>(cell.row_span, 1) && k < t.rows.size(); ++k) {
            h += heights[k];
          }
          // A cell merged into a neighbour gets no box of its own; the cell that starts the span
          // covers its area.
          if (!cell.h_merge && !cell.v_merge && has_visible_text(cell.text_body)) {
            const auto b = at.box(model::Xfrm{x, y, w, h});
            // The colour stays empty for cells, so ink_in_box cannot excuse a cell as same_colour:
            // without ink it is reported missing.
            out.push_back({fmt::format("{} cell {},{}", shape.name, r + 1, c + 1), b[0], b[1], b[2], b[3], {}});
          }
          // Advances by one column, not by w: cells covered by a span still have their own entries
          // in the row and take up their own columns.
          x += t.grid[c];
        }
        y += heights[r];
      }
      continue;
    }
    if (!shape.text || !has_visible_text(*shape.text)) continue;
    std::optional<model::Rgba> color;
    for (const auto& p : shape.text->paragraphs) {
      for (const auto& run : p.runs) {
        // Once a colour is set the later runs are skipped, so a box of mixed colours is
        // represented by an early run alone.
        if (color || run.text.empty()) continue;
        color = model::text_run_color(ctx, model::text_resolve_run_props(ctx, shape, p, run));
      }
    }
    const auto b = at.box(frame);
    out.push_back({shape.name, b[0], b[1], b[2], b[3], color});
  }
}

// The largest difference in any one of the three low bytes; the top byte is ignored. For 0x102030
// and 0x10502F the differences are 0, 48 and 1, so the result is 48, which is just within the
// tolerance of ink_in_box.
int channel_distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

// off_canvas stands for boxes outside the picture and also for those too small to judge after the
// inset.
enum class Ink { drawn, missing, same_colour, off_canvas };

// Text is drawn in a box when enough of its pixels stand apart from the box's most common colour
// (its background). A box whose text has that very colour cannot show it and is excused.
Ink ink_in_box(const base::Image& image, double scale, const TextBox& box) {
  // The inset, in pixels, keeps outlines and cell borders along the edge from being taken for
  // text.
  constexpr int kInset = 2, kTolerance = 48, kMinInkPixels = 12;
  // Clamps while the value is still a double, because converting a negative double to an unsigned
  // integer is undefined.
  const auto clampi = [](double v, std::uint32_t hi) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(hi)));
  };
  const std::uint32_t x0 = clampi(std::floor(box.x0 * scale) + kInset, image.width);
  const std::uint32_t x1 = clampi(std::ceil(box.x1 * scale) - kInset, image.width);
  const std::uint32_t y0 = clampi(std::floor(box.y0 * scale) + kInset, image.height);
  const std::uint32_t y1 = clampi(std::ceil(box.y1 * scale) - kInset, image.height);
  // Boxes wholly outside collapse to an empty range through the clamping and end here. This also
  // ensures that counts has an entry, which the dereference of max_element below needs.
  if (x1 <= x0 + 2 || y1 <= y0 + 2) return Ink::off_canvas;
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // Rows are packed at four bytes a pixel. Red goes into the low byte and alpha is dropped; the
    // comparison with text_color below relies on the model's colours having the same byte order.
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return std::uint32_t{image.rgba[i]} | std::uint32_t{image.rgba[i + 1]} << 8 | std::uint32_t{image.rgba[i + 2]} << 16;
  };
  std::unordered_map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) ++counts[pixel(x, y)];
  }
  const std::uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  std::size_t ink = 0;
  for (const auto& [colour, n] : counts) {
    if (channel_distance(colour, background) > kTolerance) ink += n;
  }
  // Ink is tested before the colour excuse, so a box whose early run matches the background still
  // counts as drawn when other text in it shows.
  if (ink >= kMinInkPixels) return Ink::drawn;
  if (box.text_color && channel_distance(*box.text_color & 0xFFFFFF, background) <= kTolerance) return Ink::same_colour;
  return Ink::missing;
}

// Parses the deck in this process rather than through the tool. error is written only when the
// result is empty.
std::optional<model::Presentation> read_deck(const fs::path& deck, std::string& error) {
  const std::string bytes = read_all(deck);
  auto read = package_deck_reader()(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!read) {
    error = read.error();
    return std::nullopt;
  }
  return std::move(*read);
}

// Runs the tool once per deck and checks each slide line it prints against the PNG on disk. Exit
// code 2 means an unreadable deck and is tolerated if an error message comes with it; other
// non-zero codes fail.
TEST(RenderCorpus, EveryReadablePublicDeckRendersEverySlideAtItsCanvasSize) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no deck to render";
  }
  std::vector<fs::path> decks;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) {
    if (e.path().extension() == ".pptx") decks.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting makes runs follow the same sequence.
  std::sort(decks.begin(), decks.end());
  const fs::path out_root = RENDER_CORPUS_OUT;
  int rendered = 0, unreadable = 0, slides = 0;
  // Captures slide number, width and height from lines such as "slide 3: render 12.5 ms, encode
  // 4.0 ms, 1280 x 720". It must follow the tool's wording, since the picture checks below run
  // only for lines that match.
  const std::regex slide_line(R"(slide (\d+): render [0-9.]+ ms, encode [0-9.]+ ms, (\d+) x (\d+))");
  for (const auto& deck : decks) {
    const fs::path outdir = out_root / deck.stem();
    fs::remove_all(outdir);
    const RunResult run = run_tool(deck, outdir);
    // Has to come before the general test for exit code 2, which would otherwise count each deck
    // as unreadable.
    if (run.exit_code == 2 && run.err.find("package reader not built yet") != std::string::npos) {
      GTEST_SKIP() << "the package reader of this build is not built yet; nothing to render";
    }
    ASSERT_NE(run.exit_code, -1) << deck.filename() << " did not finish within the time limit";
    if (run.exit_code == 2) {
      ++unreadable;  // a deck that cannot be read gives its error and no picture
      EXPECT_FALSE(run.err.empty()) << deck.filename();
      continue;
    }
    EXPECT_EQ(run.exit_code, 0) << deck.filename() << ": " << run.err;
    ++rendered;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), slide_line), end; it != end; ++it) {
      ++slides;
      const auto number = std::stoul((*it)[1]);
      const auto w = std::stoul((*it)[2]), h = std::stoul((*it)[3]);
      EXPECT_EQ(w, 1280u) << deck.filename() << " slide " << number;
      // Numbers are padded to three digits: slide 3 is slide-003.png.
      const std::string png = read_all(outdir / fmt::format("slide-{:03}.png", number));
      // A PNG keeps its width at bytes 16 to 19 and its height at 20 to 23, so the reads below
      // need 24 bytes. A missing file reads as empty and stops here.
      ASSERT_GE(png.size(), 24u) << deck.filename() << " slide " << number;
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
      EXPECT_EQ(base::sniff_image_format(bytes), base::ImageFormat::png);
      // PNG stores integers with the high byte first: 00 00 05 00 is 5 * 256 = 1280.
      auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
      };
      EXPECT_EQ(be32(16), w) << deck.filename() << " slide " << number;
      EXPECT_EQ(be32(20), h) << deck.filename() << " slide " << number;
    }
  }
  std::cout << fmt::format("rendered {} decks ({} slides), {} unreadable; pictures in {}\n", rendered, slides,
                           unreadable, out_root.string());
  // Keeps the test from passing when no deck at all could be read.
  EXPECT_GT(rendered, 0);
}

std::string deck_text(const fs::path& deck) { return read_all(deck); }

// The span only views the string, so the string must stay alive as long as the span is used.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The scale is pixels per point: a slide 960 points wide drawn at 1280 gets 1.333. The slide width
// must not be zero.
SlideRenderOptions at_width(const model::Presentation& p, double width) {
  SlideRenderOptions options;
  options.scale = width / p.slide_width;
  return options;
}

// Reading only what one slide needs draws that slide as the whole read does: the first, the
// middle and the last slide of every public deck (decks with unreadable slides excepted, whose
// numbering the one-slide read does not share).
TEST(RenderCorpus, OneSlideReadsDrawTheirSlideAsTheWholeRead) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no deck to render";
  }
  int compared = 0;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) {
    if (e.path().extension() != ".pptx") continue;
    const std::string bytes = deck_text(e.path());
    const auto whole = package_deck_reader()(as_bytes(bytes));
    // Besides skipping unreadable decks, this guarantees n >= 1, so n - 1 below cannot wrap
    // around.
    if (!whole || whole->slides.empty()) continue;
    const std::uint64_t n = whole->slides.size();
    // Indexes count from zero: 10 slides give 0, 5 and 9. Short decks repeat one, such as 0, 1, 1
    // for two slides, and repeats count in compared too.
    for (const std::uint64_t index : {std::uint64_t{0}, n / 2, n - 1}) {
      const auto one = package_slide_reader()(as_bytes(bytes), index);
      ASSERT_TRUE(one) << e.path().filename() << ": " << one.error();
      if (one->slides.size() != n) break;  // a slide could not be read: the numbering differs
      const auto a = render_slide_rgba(*whole, index, at_width(*whole, 320));
      const auto b = render_slide_rgba(*one, index, at_width(*one, 320));
      EXPECT_EQ(a.width, b.width) << e.path().filename() << " slide " << index + 1;
      // Equality is exact, with no tolerance: a single differing byte fails.
      EXPECT_TRUE(a.pixels == b.pixels) << e.path().filename() << " slide " << index + 1;
      ++compared;
    }
  }
  // With at most three comparisons a deck, this needs at least 34 decks that take part.
  EXPECT_GT(compared, 100);
}

// Count of strongly red pixels (r > 200, g and b < 90) in a rectangle of slide points.
std::size_t red_pixels(const RenderedSlide& slide, double scale, double x0, double y0, double x1, double y1) {
  std::size_t n = 0;
  // The far edges are cut to the picture, but the near ones are not: x0 and y0 must not be
  // negative, as they are cast to unsigned.
  for (auto y = static_cast<std::uint32_t>(y0 * scale); y < std::min<double>(y1 * scale, slide.height); ++y) {
    for (auto x = static_cast<std::uint32_t>(x0 * scale); x < std::min<double>(x1 * scale, slide.width); ++x) {
      const std::size_t i = (std::size_t{y} * slide.width + x) * 4;
      if (slide.pixels[i] > 200 && slide.pixels[i + 1] < 90 && slide.pixels[i + 2] < 90) ++n;
    }
  }
  return n;
}

// The dashed red projection line of a chart's own drawing on a public slide.
TEST(RenderCorpus, ChartUserShapesOfAPublicSlideAreDrawn) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  const fs::path deck = corpus ? *corpus / "pptx-public" / "aascu.org_workarea_downloadasset.aspx_id=5864.pptx" : fs::path();
  if (!corpus || !fs::exists(deck)) GTEST_SKIP() << "the public deck is absent";
  const std::string bytes = deck_text(deck);
  // Index 8 is the ninth slide. The one-slide read keeps the deck's numbering, so the same index
  // is used to look up and render it.
  const auto p = package_slide_reader()(as_bytes(bytes), 8);
  ASSERT_TRUE(p) << p.error();
  const model::Shape* chart = nullptr;
  // There is no break, so with several charts the last one would be taken. The pointer refers into
  // p.
  for (const auto& s : p->slides.at(8)->shapes) {
    if (std::holds_alternative<model::ChartShape>(s.kind)) chart = &s;
  }
  ASSERT_TRUE(chart && chart->frame);
  ASSERT_EQ(std::get<model::ChartShape>(chart->kind).user_shapes.size(), 2u);
  const auto& f = *chart->frame;
  const auto slide = render_slide_rgba(*p, 8, at_width(*p, 1280));
  // Must equal the scale that at_width gives the renderer, or the rectangle in points would fall
  // on other pixels.
  const double scale = 1280 / p->slide_width;
  // The line's anchor is (0.607, 0.368)-(0.963, 0.412) of the chart frame; the slide's own red
  // arrow stands just right of it.
  const std::size_t red = red_pixels(slide, scale, f.x + 0.60 * f.cx, f.y + 0.36 * f.cy, f.x + 0.93 * f.cx,
                                     f.y + 0.42 * f.cy);
  EXPECT_GT(red, 200u);
}

// A layout's slide-number shape without a frame stood as a stray "10" under the title (at
// about x 337-371, y 65-77 points) of a public slide; the rest of that strip is dark.
TEST(RenderCorpus, ALayoutShapeWithoutAFrameIsNotDrawnOnAPublicSlide) {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  const fs::path deck =
      corpus ? *corpus / "pptx-public" / "ca.ubc.cs.people_~emhill_presentations_HowWeRefactor.pptx" : fs::path();
  if (!corpus || !fs::exists(deck)) GTEST_SKIP() << "the public deck is absent";
  const std::string bytes = deck_text(deck);
  // Index 9 is the tenth slide, which is why the stray number read "10".
  const auto p = package_slide_reader()(as_bytes(bytes), 9);
  ASSERT_TRUE(p) << p.error();
  const auto slide = render_slide_rgba(*p, 9, at_width(*p, 1280));
  const double scale = 1280 / p->slide_width;
  std::size_t bright = 0;
  // The strip is not cut to the picture, so it has to lie inside the slide. On a 720 point wide
  // slide the scale is 1.778 and the rows run from 117 to 140.
  for (auto y = static_cast<std::uint32_t>(66 * scale); y < 79 * scale; ++y) {
    for (auto x = static_cast<std::uint32_t>(330 * scale); x < 390 * scale; ++x) {
      const std::size_t i = (std::size_t{y} * slide.width + x) * 4;
      if (slide.pixels[i] > 160 && slide.pixels[i + 1] > 160 && slide.pixels[i + 2] > 160) ++bright;
    }
  }
  EXPECT_EQ(bright, 0u);
}

// Decks with text, tables and fields, drawn on the font database's fixture fonts (never the
// machine's): every slide renders, and on every slide each shape and table cell holding text
// shows ink inside its box.
TEST(RenderCorpus, TextDecksRenderOnTheFixtureFonts) {
  const auto shared = pelnor::testing::shared_corpus_dir();
  if (!shared || !fs::is_directory(*shared / "pptx-public")) {
    GTEST_SKIP() << "shared corpus folder pptx-public is absent; no deck to render";
  }
  const fs::path corpus = *shared / "pptx-public";
  // Replaces the child's environment entirely: it sees these two variables and nothing inherited.
  // env points into these strings, so env_text must not change once the pointers are taken.
  std::vector<std::string> env_text = {std::string("WINDIR=") + FONTS_FIXTURE_TREE, "HOME=/nonexistent"};
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  struct Deck {
    const char* name;
    // Selects the closing check: some ink for a deck with text, no text box at all for one
    // without.
    bool has_text;  // table_test's cells are empty
  };
  const Deck decks[] = {{"table_test", false},         {"table_test2", true},   {"table-with-theme", true},
                        {"table-with-no-theme", true}, {"highlight-test-case", true}, {"with_japanese", true},
                        {"45541_Footer", true},        {"layouts", true}};
  for (const auto& [name, has_text] : decks) {
    const fs::path deck = corpus / (std::string(name) + ".pptx");
    if (!fs::exists(deck)) {
      // With the corpus present, a missing deck is a failure rather than a skip, and the other
      // decks are still tested.
      ADD_FAILURE() << deck << " is missing from the corpus";
      continue;
    }
    // The "text" folder keeps these pictures apart from those of the whole-corpus test, which
    // writes the same deck names directly under the root.
    const fs::path outdir = fs::path(RENDER_CORPUS_OUT) / "text" / name;
    fs::remove_all(outdir);
    const RunResult run = run_tool(deck, outdir, env.data());
    if (run.exit_code == 2 && run.err.find("package reader not built yet") != std::string::npos) {
      GTEST_SKIP() << "the package reader of this build is not built yet; nothing to render";
    }
    ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;
    // The exit code alone is not enough here; the tool's messages are searched as well for content
    // it could not draw.
    EXPECT_EQ(run.err.find("could not be drawn"), std::string::npos) << name << ": " << run.err;
    // Every slide: the text of each text box and table cell is drawn inside it.
    std::string error;
    const auto presentation = read_deck(deck, error);
    ASSERT_TRUE(presentation) << name << ": " << error;
    // Must match the --width that run_tool passes, since boxes in points are looked up in the
    // tool's pixels.
    const double scale = 1280.0 / presentation->slide_width;
    int boxes = 0, drawn = 0, excused = 0;
    for (std::size_t i = 0; i < presentation->slides.size(); ++i) {
      const auto& slide = *presentation->slides[i];
      const auto ctx = model::color_context_for_slide(*presentation, slide);
      if (!ctx) continue;
      std::vector<TextBox> text_boxes;
      // Fields are resolved for this slide's zero-based index, while the picture's file name below
      // uses i + 1.
      const FieldContext fields = field_context_new(*presentation, SlideRenderOptions{}, i);
      collect_text_boxes(*ctx, fields, slide.shapes, Placement{}, text_boxes);
      if (text_boxes.empty()) continue;
      const std::string png = read_all(outdir / fmt::format("slide-{:03}.png", i + 1));
      const auto image = base::decode_image(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
      ASSERT_TRUE(image) << name << " slide " << i + 1 << " is no picture";
      for (const auto& box : text_boxes) {
        switch (ink_in_box(*image, scale, box)) {
          case Ink::off_canvas:
            // This continue belongs to the loop over boxes, so an off-canvas box skips the count
            // below; the breaks leave only the switch. boxes is therefore the sum of drawn,
            // excused and missing ones.
            continue;
          case Ink::drawn:
            ++drawn;
            break;
          case Ink::same_colour:
            ++excused;
            break;
          case Ink::missing:
            // Does not end the test, so one run lists all boxes without text.
            ADD_FAILURE() << name << " slide " << i + 1 << ": no text drawn in \"" << box.what << "\" at ("
                          << box.x0 << ", " << box.y0 << ") - (" << box.x1 << ", " << box.y1 << ") pt";
            break;
        }
        ++boxes;
      }
    }
    std::cout << fmt::format("{}: {} text boxes, {} with ink, {} in their background's colour\n", name, boxes, drawn,
                             excused);
    if (has_text) {
      EXPECT_GT(drawn, 0) << name << " shows no text box with ink";
    } else {
      EXPECT_EQ(boxes, 0) << name << ": its table cells were expected empty";
    }
  }
}

}  // namespace
}  // namespace quarvelin::render
