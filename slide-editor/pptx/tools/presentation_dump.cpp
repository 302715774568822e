/*
 * Builds one string by walking the presentation in a fixed order: sizes, masters with their
 * layouts, slides, notes and handout masters, sections, media and raw parts. The shape lists of
 * masters, layouts and slides go through the recursive dump_shapes, which appends to the same
 * string and shows nesting by indent. Many optional items are written just when present, so a
 * missing word in a line is itself information. Several kinds appear as bare numbers, so
 * reordering them in the model changes the dump.
 */
#include "slide-editor/pptx/tools/presentation_dump.h"

#include <fmt/format.h>

#include "base/num.h"
#include "slide-editor/model/text.h"

namespace quarvelin::pptx {
namespace {

// Indexed by the active alternative of Shape::kind, so the order must match that variant: index 4
// prints "table". A new alternative needs its name at the same position, or the lookup prints the
// wrong word or runs past the end.
constexpr const char* kKinds[] = {"shape", "picture", "group", "connector", "table", "chart", "media", "ink", "model3d", "object"};

std::string num(double v) { return base::format_f64_shortest_fixed(v); }

// Writes one summary line per shape, then indented detail lines for what its kind, geometry and
// smart art hold. The children of a group come last, after the group's own lines.
void dump_shapes(std::string& out, const std::vector<model::Shape>& shapes, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  for (const model::Shape& s : shapes) {
    out += fmt::format("{}{} #{} \"{}\"", pad, kKinds[s.kind.index()], s.id, s.name);
    if (s.frame) {
      out += fmt::format(" frame {} {} {} {}", num(s.frame->x), num(s.frame->y), num(s.frame->cx), num(s.frame->cy));
      // Zero rotation is left out, so a frame without "rot" is unrotated.
      if (s.frame->rotation != 0) out += " rot " + num(s.frame->rotation);
    }
    if (const auto* p = std::get_if<model::PresetGeometry>(&s.geometry)) {
      out += " geom " + p->preset;
      for (double v : p->adjust_values) out += " " + num(v);
    } else if (const auto* c = std::get_if<model::CustomGeometry>(&s.geometry)) {
      // A custom geometry without paths is reported as inherited. Real paths wait for their own
      // lines further down, once the summary line is closed.
      out += c->paths.empty() ? " geom inherited" : " geom custom";
    }
    if (s.placeholder) out += fmt::format(" ph {} {}", static_cast<int>(s.placeholder->kind), s.placeholder->idx);
    // Writes the index of the active fill alternative and none of its contents, so two different
    // fills of the same type look alike here.
    if (s.fill) out += fmt::format(" fill {}", s.fill->index());
    if (s.text) out += " text \"" + model::text_join_lines(*s.text) + "\"";
    for (const auto& t : s.tags) out += " tag " + t.name + "=" + t.value;
    out += '\n';
    if (const auto* t = std::get_if<model::TableShape>(&s.kind)) {
      const model::TableProps& tp = t->table.props;
      out += fmt::format("{}  table {} rows {} columns style \"{}\"{}{}{}{}{}{}\n", pad, t->table.rows.size(),
                         t->table.grid.size(), tp.style_id, tp.first_row ? " firstRow" : "",
                         tp.first_col ? " firstCol" : "", tp.last_row ? " lastRow" : "", tp.last_col ? " lastCol" : "",
                         tp.band_row ? " bandRow" : "", tp.band_col ? " bandCol" : "");
    } else if (const auto* ch = std::get_if<model::ChartShape>(&s.kind)) {
      const model::Chart& c = *ch->chart;
      out += fmt::format("{}  chart kind {} series {}", pad, static_cast<int>(c.kind), c.series.size());
      if (c.title) {
        std::string title = *c.title;
        // Keeps the title on one dump line by turning each newline into a backslash and an n. For
        // a newline at index 1 the replacement fills 1 and 2, and the search resumes at 3.
        for (size_t at = 0; (at = title.find('\n', at)) != std::string::npos; at += 2) title.replace(at, 1, "\\n");
        out += " title \"" + title + "\"";
      }
      out += '\n';
      for (const model::ChartSeries& se : c.series) {
        out += fmt::format("{}    series \"{}\" kind {}{} values {}\n", pad, se.name, static_cast<int>(se.kind),
                           se.secondary ? " secondary" : "", se.values.size());
      }
      for (const model::RawRelationship& r : c.parts.relationships) {
        // Shortens the type to its last path segment: "x/y/image" has its last slash at 3, so the
        // text from 4 on is kept. Without a slash, npos + 1 wraps to 0 and the whole string is
        // printed.
        out += fmt::format("{}    rel {} {} \"{}\"{}\n", pad, r.id, r.rel_type.substr(r.rel_type.rfind('/') + 1), r.target,
                           r.external ? " TargetMode=\"External\"" : "");
      }
      for (const model::ClosurePart& cp : c.parts.parts) {
        // A part without data prints as 0 bytes, the same as an empty one.
        out += fmt::format("{}    part {} \"{}\" {} bytes\n", pad, cp.name, cp.content_type, cp.data ? cp.data->size() : 0);
      }
    } else if (const auto* o = std::get_if<model::ObjectFrame>(&s.kind)) {
      out += fmt::format("{}  object \"{}\"", pad, o->label);
      if (o->fallback_picture) out += fmt::format(" preview #{}", *o->fallback_picture);
      for (const auto& r : o->relationships) out += fmt::format(" {}={}#{}", r.id, r.target, r.media_id);
      out += '\n';
    }
    if (const auto* c = std::get_if<model::CustomGeometry>(&s.geometry)) {
      for (const auto& p : c->paths) out += fmt::format("{}  path {}x{} \"{}\"\n", pad, num(p.width), num(p.height), p.data);
    }
    if (const auto& d = s.smart_art) {
      out += fmt::format("{}  smartart kind {} style \"{}\" color \"{}\" layout \"{}\" nodes {}\n", pad, d->layout_kind,
                         d->style_kind, d->color_kind, d->layout_id, d->nodes.size());
      for (const model::SmartArtNode& n : d->nodes) {
        out += fmt::format("{}    node {} \"{}\"", pad, n.level, n.text);
        if (!n.title.empty()) out += " title \"" + n.title + "\"";
        if (n.assistant) out += " assistant";
        if (n.picture) out += fmt::format(" picture #{}", *n.picture);
        out += '\n';
      }
    }
    if (const auto* g = model::shape_group(s)) dump_shapes(out, g->children, indent + 2);
  }
}

}  // namespace

std::string pptx_dump(const model::Presentation& p) {
  std::string out = fmt::format("slide size {} x {}; notes size {} x {}; first number {}\n", num(p.slide_width),
                                num(p.slide_height), num(p.notes_width), num(p.notes_height), p.first_slide_number);
  for (const auto& m : p.masters) {
    out += fmt::format("master #{} \"{}\" theme \"{}\"\n", m->id, m->name, m->theme.name);
    dump_shapes(out, m->shapes, 2);
    for (const auto& l : m->layouts) {
      out += fmt::format("  layout #{} \"{}\" kind {}\n", l.id, l.name, static_cast<int>(l.kind));
      dump_shapes(out, l.shapes, 4);
    }
  }
  for (const auto& s : p.slides) {
    out += fmt::format("slide #{} number {} layout #{}{}\n", s->id, s->number, s->layout_id, s->hidden ? " hidden" : "");
    if (const auto& t = s->transition) {
      // The advance time is tested for presence, not value, so an advance after 0 ms still prints
      // and differs from no advance at all.
      out += fmt::format("  transition {} \"{}\" {} ms{}\n", t->kind, t->option, t->duration_ms,
                         t->advance_after_ms ? fmt::format(" after {} ms", *t->advance_after_ms) : "");
    }
    for (const model::AnimationEffect& a : s->animations) {
      out += fmt::format("  animation {} \"{}\" class {} on #{} start {} {} ms delay {} ms", a.preset, a.direction,
                         a.preset_class, a.shape_id, a.node_type, a.duration_ms, a.delay_ms);
      // A single run is treated as the normal case and goes unmentioned; any other count is
      // printed.
      if (a.repeat_count != 1) out += fmt::format(" repeat {}", a.repeat_count);
      if (a.paragraph) out += fmt::format(" paragraph {}", *a.paragraph);
      if (a.by_paragraph) out += " byParagraph";
      if (a.trigger_shape_id) out += fmt::format(" trigger #{}", *a.trigger_shape_id);
      out += '\n';
    }
    dump_shapes(out, s->shapes, 2);
    if (!model::text_body_is_empty(s->notes)) out += "  notes \"" + model::text_join_lines(s->notes) + "\"\n";
    for (const auto& c : s->comments) out += fmt::format("  comment {} at {} {}: \"{}\"\n", c.author_name, num(c.x), num(c.y), c.text);
    for (const auto& t : s->tags) out += "  tag " + t.name + "=" + t.value + "\n";
  }
  // The notes and handout masters give just their id; unlike slide masters, their shapes are not
  // walked.
  if (p.notes_master) out += fmt::format("notes master #{}\n", p.notes_master->id);
  if (p.handout_master) out += fmt::format("handout master #{}\n", p.handout_master->id);
  for (const auto& s : p.sections) {
    out += "section \"" + s.name + "\"";
    // Ids take the same # form as in the slide lines, so a section can be matched to its slides by
    // text search.
    for (uint32_t id : s.slide_ids) out += fmt::format(" #{}", id);
    out += '\n';
  }
  for (const auto& m : p.media) {
    // Media is represented by its size, so a change of bytes that keeps id, name, type, link and
    // length leaves the dump unchanged.
    out += fmt::format("media #{} {} {} {} bytes{}\n", m.id, m.name, m.content_type, m.data ? m.data->size() : 0,
                       m.link ? " link " + *m.link : "");
  }
  for (const auto& r : p.raw_parts) out += fmt::format("raw part {} {}\n", r.part_name, r.content_type);
  return out;
}

}  // namespace quarvelin::pptx
