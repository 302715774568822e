// Writes an SVG contact sheet of every preset at 200 x 100 with its defaults:
// outline paths (filled paths shaded by fill mode, unstroked paths dashed),
// the text rectangle (blue), adjust handles (orange) and connection sites
// (green). For review by eye; not installed.
//
//   geom_contact_sheet [output.svg]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/num.h"
#include "slide-editor/geom/preset/catalogue.h"
#include "slide-editor/geom/preset/preset_geometry.h"

#ifndef GEOM_CONTACT_SHEET_DEFAULT
// A build can define this name beforehand to pick another default; as it stands, the sheet lands
// in the working directory.
#define GEOM_CONTACT_SHEET_DEFAULT "geom_contact_sheet.svg"
#endif

namespace {

using namespace quarvelin::geom;

std::string num(double v) { return base::format_f64_fixed(v, 2); }

// Each point is shifted by (ox, oy), so shape coordinates land in their cell: a move to (10, 5) in
// the first cell, whose origin is (50, 45), goes to (60, 50). Every pair ends in a space, which
// keeps it apart from the next number or command.
std::string path_data(const std::vector<PathSegment>& segs, double ox, double oy) {
  std::string d;
  auto pt = [&](Point p) { return num(p.x + ox) + " " + num(p.y + oy) + " "; };
  for (const auto& s : segs) {
    switch (s.kind) {
      case SegmentKind::move: d += "M" + pt(s.p[0]); break;
      case SegmentKind::line: d += "L" + pt(s.p[0]); break;
      case SegmentKind::quadratic: d += "Q" + pt(s.p[0]) + pt(s.p[1]); break;
      case SegmentKind::cubic: d += "C" + pt(s.p[0]) + pt(s.p[1]) + pt(s.p[2]); break;
      case SegmentKind::close: d += "Z "; break;
    }
  }
  return d;
}

// The return after the switch serves a value outside the listed modes, which then draws as an
// outline without fill.
const char* fill_colour(PathFillMode m) {
  switch (m) {
    case PathFillMode::norm: return "#c8d4e6";
    case PathFillMode::none: return "none";
    case PathFillMode::lighten: return "#e6edf7";
    case PathFillMode::lightenLess: return "#d8e2f0";
    case PathFillMode::darken: return "#8799b3";
    case PathFillMode::darkenLess: return "#a8b7cc";
  }
  return "none";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out_path = argc > 1 ? argv[1] : GEOM_CONTACT_SHEET_DEFAULT;
  std::vector<std::string> names;
  for (const auto& row : preset_catalogue()) names.emplace_back(row.name);
  // These are appended without a check for duplicates, so a name that is also a catalogue row
  // would get two cells.
  for (const char* n : {"bentConnector4", "bentConnector5", "curvedConnector2", "curvedConnector4", "curvedConnector5"})
    names.emplace_back(n);

  constexpr double kW = 200, kH = 100, kCellW = 300, kCellH = 190;
  constexpr int kColumns = 8;
  // Rounds up so that a partly filled last row still gets its height: 9 names give (9 + 7) / 8 = 2
  // rows.
  const int rows = static_cast<int>((names.size() + kColumns - 1) / kColumns);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kColumns * kCellW) + "\" height=\"" +
                    num(rows * kCellH) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The offsets centre the 200 x 100 shape in its 300 x 190 cell, leaving 50 at either side and
    // 45 above and below for the label and whatever reaches outside the frame. Index 9 is column
    // 1, row 1, at (350, 235).
    const double ox = 50 + static_cast<double>(i % kColumns) * kCellW;
    const double oy = 45 + static_cast<double>(i / kColumns) * kCellH;
    svg += "<text x=\"" + num(ox) + "\" y=\"" + num(oy - 25) + "\">" + names[i] + "</text>\n";
    // The frame spells out kW and kH as text, so a change to those constants has to be repeated
    // here.
    svg += "<rect x=\"" + num(ox) + "\" y=\"" + num(oy) + "\" width=\"200\" height=\"100\" fill=\"none\" "
           "stroke=\"#ddd\"/>\n";
    // A name that yields no geometry gets a red note in its cell and the loop goes on; the exit
    // status does not show it.
    const auto g = preset_geometry_build(names[i], kW, kH, {});
    if (!g) {
      svg += "<text x=\"" + num(ox) + "\" y=\"" + num(oy + 50) + "\" fill=\"red\">no geometry</text>\n";
      continue;
    }
    for (const auto& p : g->paths) {
      svg += "<path d=\"" + path_data(p.segments, ox, oy) + "\" fill=\"" + fill_colour(p.fill) + "\" fill-rule=\"" +
             (p.even_odd ? "evenodd" : "nonzero") + "\" stroke=\"#223\" stroke-width=\"1\"" +
             (p.stroke ? "" : " stroke-dasharray=\"2 3\" stroke-opacity=\"0.4\"") + "/>\n";
    }
    const auto& t = g->text_rect;
    svg += "<rect x=\"" + num(ox + t.left) + "\" y=\"" + num(oy + t.top) + "\" width=\"" + num(t.right - t.left) +
           "\" height=\"" + num(t.bottom - t.top) + "\" fill=\"none\" stroke=\"#27f\" stroke-dasharray=\"4 2\"/>\n";
    // The marker is 6 wide, so subtracting 3 centres it on the handle.
    for (const auto& h : g->handles)
      svg += "<rect x=\"" + num(ox + h.pos_x - 3) + "\" y=\"" + num(oy + h.pos_y - 3) +
             "\" width=\"6\" height=\"6\" fill=\"#f90\"/>\n";
    for (const auto& c : g->connection_sites)
      svg += "<circle cx=\"" + num(ox + c.x) + "\" cy=\"" + num(oy + c.y) + "\" r=\"2.5\" fill=\"#2a2\"/>\n";
  }
  svg += "</svg>\n";
  std::ofstream out(out_path, std::ios::binary);
  out << svg;
  // A failed open also leaves the stream in a failed state, so this test reports it too.
  if (!out) {
    std::cerr << "geom: cannot write " << out_path << "\n";
    return 1;
  }
  std::cout << "wrote " << out_path << " (" << names.size() << " presets)\n";
  return 0;
}
