/*
 * Renders a metafile as plain text: format, frame, size, one entry per drawing item and, if a crop
 * is given, the canvas commands it produces. It runs the reading and assembly steps itself because
 * the frame is not part of the finished drawing. The small helpers fix the spelling of numbers,
 * colours, clips and paths, so equal values print alike.
 */
#include "slide-editor/metafile/dump.h"

#include <fmt/format.h>

#include <cmath>

#include "slide-editor/metafile/assembly.h"
#include "slide-editor/metafile/parse.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

namespace {

std::string num(double v) {
  // Handled apart from formatting, so the sign of a NaN never shows.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Three fixed decimals guarantee a point, which stops the zero stripping: 100.000 becomes 100.
  // and then 100, not 1.
  std::string s = fmt::format("{:.3f}", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.0004 rounds to -0.000 and is stripped to -0; it prints as 0.
  return s == "-0" ? "0" : s;
}

std::string colour(const Color& c) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c[0], c[1], c[2], c[3]); }

std::string clip_text(const ClipListF& clip) {
  // No clip prints as none, whereas a clip without rectangles, which hides everything, prints as
  // 0[].
  if (!clip) return "none";
  std::string out = fmt::format("{}[", clip->size());
  for (std::size_t i = 0; i < clip->size(); ++i) {
    const auto& r = (*clip)[i];
    out += fmt::format("{}{} {} {} {}", i ? "; " : "", num(r.min_x), num(r.min_y), num(r.max_x), num(r.max_y));
  }
  return out + "]";
}

// Each element brings its own leading space, so an empty path gives an empty string. Close has no
// coordinates to print.
std::string path_text(const std::vector<PathElementF>& path) {
  std::string out;
  for (const auto& e : path) {
    switch (e.kind) {
      case PathElementF::Kind::move_to: out += fmt::format(" M {} {}", num(e.points[0][0]), num(e.points[0][1])); break;
      case PathElementF::Kind::line_to: out += fmt::format(" L {} {}", num(e.points[0][0]), num(e.points[0][1])); break;
      case PathElementF::Kind::curve_to:
        out += fmt::format(" C {} {} {} {} {} {}", num(e.points[0][0]), num(e.points[0][1]), num(e.points[1][0]),
                           num(e.points[1][1]), num(e.points[2][0]), num(e.points[2][1]));
        break;
      case PathElementF::Kind::close: out += " Z"; break;
    }
  }
  return out;
}

const char* kind_name(FrameKind k) {
  return k == FrameKind::Physical ? "physical" : k == FrameKind::Device ? "device" : "none";
}

}  // namespace

std::string metafile_dump_text(std::span<const std::uint8_t> bytes, const std::optional<std::array<float, 4>>& crop) {
  const MetafileKind kind = metafile_kind(bytes);
  if (kind == MetafileKind::none) return "error not-a-metafile\n";
  PlaybackContext context;
  auto played = kind == MetafileKind::emf ? emf_read(bytes, context) : wmf_read(bytes, context);
  std::string out = fmt::format("format {}\n", kind == MetafileKind::emf ? "emf" : "wmf");
  // The format line is kept in front of the error, so a failed read still shows which reader ran.
  if (!played) {
    return out + (played.error() == MetafileError::BadHeader ? "error bad-header\n" : "error no-records\n");
  }
  // Copied now because played is overwritten further down, before assembly needs the frame.
  const PictureFrame frame = played->frame;
  out += fmt::format("frame {}", kind_name(frame.kind));
  if (frame.kind != FrameKind::NoFrame) {
    out += fmt::format(" origin {} {} size {} {}", num(frame.origin.x), num(frame.origin.y), num(frame.size.x),
                       num(frame.size.y));
  }
  if (frame.kind == FrameKind::Physical) {
    out += fmt::format(" natural {} {}", num(frame.natural_size_pt.x), num(frame.natural_size_pt.y));
  }
  // The commands must be moved out before the next line destroys the player that holds them.
  std::vector<DrawCommand> commands = std::move(played->player.commands);
  played = std::unexpected(MetafileError::NoRecords);  // releases the player
  const MetafileDrawing drawing = assemble_drawing(std::move(commands), frame);
  // The leading line break ends the frame line, whose length depends on the frame kind.
  out += fmt::format("\nsize {} {}\nitems {}\n", num(drawing.width), num(drawing.height), drawing.items.size());
  for (const auto& item : drawing.items) {
    if (const auto* p = std::get_if<PathItem>(&item)) {
      // Geometry goes on a second, indented line. A missing stroke prints none for its colour and
      // - for its width.
      out += fmt::format("path fill {}{} stroke {} {} clip {}\n", p->fill ? colour(*p->fill) : "none",
                         p->even_odd ? " even-odd" : "", p->stroke ? colour(p->stroke->first) : "none",
                         p->stroke ? num(p->stroke->second) : "-", clip_text(p->clip)) +
             fmt::format("  {}\n", path_text(p->path));
    } else if (const auto* b = std::get_if<BitmapItem>(&item)) {
      // Only the dimensions and placement appear, so bitmaps that differ just in their pixels give
      // the same text.
      out += fmt::format("bitmap {}x{} at {} {} size {} {} clip {}\n", b->width, b->height, num(b->x), num(b->y),
                         num(b->w), num(b->h), clip_text(b->clip));
    } else if (const auto* f = std::get_if<PatternFillItem>(&item)) {
      // The pattern pointer may be null; its size then prints as 0x0 and its cell as dashes.
      out += fmt::format("pattern {}x{} cell {} {} clip {}\n  {}\n", f->pattern ? f->pattern->width : 0,
                         f->pattern ? f->pattern->height : 0, f->pattern ? num(f->pattern->cell_width) : "-",
                         f->pattern ? num(f->pattern->cell_height) : "-", clip_text(f->clip), path_text(f->path));
    } else if (const auto* t = std::get_if<TextItem>(&item)) {
      const MetafileText& x = t->text;
      // Advances appear as a count, and style flags, alignment, background and rectangle are left
      // out, so a change in those does not show here.
      out += fmt::format("text \"{}\" face \"{}\" height {} weight {} colour {} at {} {} axes {} {} {} {} advances {} clip {}\n",
                         x.text, x.face, num(x.height), x.weight, colour(x.text_colour), num(x.origin[0]),
                         num(x.origin[1]), num(x.x_axis[0]), num(x.x_axis[1]), num(x.y_axis[0]), num(x.y_axis[1]),
                         x.advances.size(), clip_text(x.clip));
    }
  }
  // Both sides must be positive: the width is a divisor below, and a zero height would give an
  // empty destination.
  if (crop && drawing.width > 0 && drawing.height > 0) {
    // The destination is 1000 wide and keeps the drawing's proportions before cropping: a 200 by
    // 50 drawing is placed in 1000 by 250.
    const double w = 1000, h = 1000.0 * drawing.height / drawing.width;
    const auto placed = metafile_play_cropped(drawing, {0, 0, w, h}, *crop);
    out += fmt::format("commands {} in {} {}\n", placed.size(), num(w), num(h));
    for (const auto& c : placed) {
      // Each command holds one alternative, so just one of these tests matches. The item numbers
      // are positions in the item list above, counted from 0.
      if (const auto* p = std::get_if<PathCommand>(&c)) out += fmt::format("  path elements {}\n", p->path.size());
      if (const auto* i = std::get_if<ImageCommand>(&c)) {
        out += fmt::format("  image item {} rect {} {} {} {}\n", i->item, num(i->rect[0]), num(i->rect[1]),
                           num(i->rect[2]), num(i->rect[3]));
      }
      if (const auto* f = std::get_if<PatternFillCommand>(&c)) out += fmt::format("  pattern item {}\n", f->item);
      if (const auto* t = std::get_if<TextCommand>(&c)) {
        out += fmt::format("  text item {} at {} {}\n", t->item, num(t->origin[0]), num(t->origin[1]));
      }
    }
  }
  return out;
}

}  // namespace quarvelin::metafile
