#include "slides/deck_memory.h"

#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace pelnor::slides {

namespace {

namespace model = quarvelin::model;

// What the allocator adds to each block it hands out (its header and rounding), on average.
constexpr std::uint64_t kBlockOverhead = 16;
// A shared buffer's control block beside the buffer itself.
constexpr std::uint64_t kSharedControl = 32;

class Tally {
 public:
  std::uint64_t total() const { return bytes_; }

  void block(std::uint64_t n) {
    if (n > 0) bytes_ += n + kBlockOverhead;
  }
  void text(const std::string& s) {
    if (s.capacity() > 15) block(s.capacity() + 1);  // longer texts leave the string's own storage
  }
  void text(const std::optional<std::string>& s) {
    if (s) text(*s);
  }
  template <class T>
  void array(const std::vector<T>& v) {
    block(v.capacity() * sizeof(T));
  }
  // A buffer shared by reference count: counted at its first holder only.
  template <class T>
  void shared(const std::shared_ptr<T>& p, std::uint64_t payload) {
    if (!p || !seen_.insert(p.get()).second) return;
    block(sizeof(T) + kSharedControl);
    block(payload);
  }
  void bytes(const model::MediaBytes& data) { shared(data, data ? data->capacity() : 0); }

  void body(const model::TextBody& body) {
    array(body.list_style.levels);
    array(body.paragraphs);
    for (const model::Paragraph& paragraph : body.paragraphs) {
      array(paragraph.runs);
      for (const model::TextRun& run : paragraph.runs) text(run.text);
    }
  }

  void shapes(const std::vector<model::Shape>& list) {
    array(list);
    for (const model::Shape& shape : list) this->shape(shape);
  }

  void shape(const model::Shape& s) {
    text(s.name);
    text(s.description);
    text(s.title);
    if (s.text) body(*s.text);
    array(s.tags);
    for (const model::Tag& tag : s.tags) {
      text(tag.name);
      text(tag.value);
    }
    if (const auto* custom = std::get_if<model::CustomGeometry>(&s.geometry)) {
      array(custom->paths);
      for (const model::CustomPath& path : custom->paths) text(path.data);
    } else if (const auto* preset = std::get_if<model::PresetGeometry>(&s.geometry)) {
      array(preset->adjust_values);
    }
    if (s.smart_art) {
      array(s.smart_art->nodes);
      for (const model::SmartArtNode& node : s.smart_art->nodes) {
        text(node.text);
        text(node.title);
      }
      text(s.smart_art->layout_xml);
      text(s.smart_art->style_xml);
      text(s.smart_art->color_xml);
    }
    std::visit([this](const auto& kind) { this->kind(kind); }, s.kind);
  }

  template <class Kind>
  void kind(const Kind&) {}
  void kind(const model::GroupShape& group) { shapes(group.children); }
  void kind(const model::TableShape& table) {
    array(table.table.grid);
    array(table.table.rows);
    for (const model::TableRow& row : table.table.rows) {
      array(row.cells);
      for (const model::TableCell& cell : row.cells) body(cell.text_body);
    }
  }
  void kind(const model::ChartShape& chart) {
    if (const model::Chart* c = chart.chart.get()) {
      block(sizeof(model::Chart));
      text(c->title);
      array(c->series);
      for (const model::ChartSeries& series : c->series) {
        text(series.name);
        array(series.values);
        array(series.x_values);
        array(series.bubble_sizes);
        array(series.label_texts);
        array(series.data_points);
        array(series.trendlines);
      }
      array(c->categories);
      for (const std::string& category : c->categories) text(category);
      array(c->category_levels);
      for (const auto& level : c->category_levels) {
        array(level);
        for (const std::string& category : level) text(category);
      }
      array(c->parts.relationships);
      array(c->parts.parts);
      for (const model::ClosurePart& part : c->parts.parts) {
        bytes(part.data);
        text(part.text);
      }
      if (c->source_xml) {
        // SharedText keeps its text behind a shared pointer of its own; one per read.
        const std::string* source = c->source_xml.operator->();
        if (seen_.insert(source).second) {
          block(sizeof(std::string) + kSharedControl);
          text(*source);
        }
      }
    }
    array(chart.user_shapes);
    for (const model::ChartUserShape& user : chart.user_shapes) shape(user.shape);
  }
  void kind(const model::ObjectFrame& frame) {
    text(frame.xml);
    text(frame.label);
    array(frame.relationships);
  }
  void kind(const model::InkShape& ink) {
    array(ink.strokes);
    for (const model::InkStroke& stroke : ink.strokes) array(stroke.points);
  }
  void kind(const model::MediaShape& media) { array(media.bookmarks); }

  void comments(const std::vector<model::Comment>& list) {
    array(list);
    for (const model::Comment& comment : list) {
      text(comment.text);
      comments(comment.replies);
    }
  }

 private:
  std::uint64_t bytes_ = 0;
  std::unordered_set<const void*> seen_;
};

}  // namespace

std::uint64_t presentation_held_bytes(const model::Presentation& p) {
  Tally t;
  t.array(p.slides);
  for (const model::SlidePtr& slide : p.slides) {
    if (!slide) continue;
    t.shared(slide, 0);
    t.shapes(slide->shapes);
    t.array(slide->animations);
    t.comments(slide->comments);
    t.array(slide->tags);
    t.text(slide->extension_xml);
    t.body(slide->notes);
  }
  t.array(p.masters);
  for (const model::SlideMasterPtr& master : p.masters) {
    if (!master) continue;
    t.shared(master, 0);
    t.shapes(master->shapes);
    t.array(master->layouts);
    for (const model::SlideLayout& layout : master->layouts) {
      t.shapes(layout.shapes);
      t.text(layout.extension_xml);
    }
    const model::FormatScheme& format = master->theme.format_scheme;
    t.array(format.fill_styles);
    t.array(format.line_styles);
    t.array(format.effect_styles);
    t.array(format.background_fill_styles);
    t.text(master->theme.extra_xml);
    t.text(master->extension_xml);
  }
  t.array(p.sections);
  for (const model::Section& section : p.sections) t.array(section.slide_ids);
  t.array(p.media);
  for (const model::MediaItem& item : p.media) t.bytes(item.data);
  t.array(p.embedded_fonts);
  t.array(p.table_styles);
  for (const model::TableStyle& style : p.table_styles) {
    t.array(style.parts);
    t.text(style.source_xml);
  }
  t.array(p.raw_parts);
  for (const model::RawPart& part : p.raw_parts) t.text(part.text);
  t.text(p.extension_xml);
  return sizeof(model::Presentation) + t.total();
}

}  // namespace pelnor::slides
