#pragma once
// The workers behind the shape ops of a slide open for editing: finding the top-level shape an
// op names, the facts read from one (also what inspection describes), and the changes to one
// shape's markup: rotation, drawing order, fill and line, name and alt text, text, frame.
// Shapes inside groups are neither found nor changed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "mcp/shape_ref.h"
#include "mcp/text_args.h"
#include "office/package_edit.h"
#include "office/shape_read.h"
#include "office/slide_context.h"
#include "slides/slide_ops.h"

namespace pelnor::office {

using mcp::ShapeRef;

struct ShapeFacts {
  std::uint32_t shape_id = 0;
  std::string name;
  std::string description;
  std::string kind;
  std::optional<std::string> geometry;
  std::optional<ShapePlaceholder> placeholder;
  std::optional<ShapeFrame> frame;
  bool frame_from_layout = false;
  // Sizes as the slide renderer draws them: a paragraph without a sized run of its own has the
  // size its outline level inherits (from the shape, its layout and master placeholders, the
  // master's text styles, the deck's default text style); default_size_pt is the first level's.
  std::vector<ParagraphSummary> paragraphs;
  std::optional<double> default_size_pt;
  double rotation = 0;  // degrees
  std::uint32_t children = 0;
};

// The cNvPr name of a top-level shape (through markup compatibility); empty without one.
std::string pptx_shape_name(const EditorXmlElement& element);

// The spTree child index of the shape: by id, else by exact name, by name ignoring ASCII case,
// then by role word. Error: "this slide has no top-level shape with <id N | name "t">;
// inspect_presentation lists them.".
base::Result<std::size_t> pptx_find_shape(EditedSlide& slide, const ShapeRef& ref);
// The parts that the slides of a deck share: ppt/presentation.xml and each layout and master,
// each looked up and parsed at most once, so that one pass over many slides reads each once
// however many slides it describes. Those parts of the package must not change meanwhile.
class DeckSharedParts {
 public:
  explicit DeckSharedParts(const PptxPackage& package) : package_(package) {}
  DeckSharedParts(const DeckSharedParts&) = delete;
  DeckSharedParts& operator=(const DeckSharedParts&) = delete;
  const PptxPackage& package() const { return package_; }
  // Null when the part cannot be read.
  const EditorXmlDocument* presentation();
  const EditorXmlDocument* part(const std::string& name);  // a layout or a master
  // The master of a layout: the target of its first internal slideMaster relationship.
  const std::optional<std::string>& layout_master(const std::string& layout_part);

 private:
  const PptxPackage& package_;
  bool presentation_read_ = false;
  std::optional<EditorXmlDocument> presentation_;
  std::unordered_map<std::string, std::optional<EditorXmlDocument>> parts_;
  std::unordered_map<std::string, std::optional<std::string>> masters_;
};

// The layout, master and presentation part of one slide, each looked up and parsed at most once, so that the
// shapes of one pass over the slide share them; given `shared`, those of every slide of the pass are. The
// package must not change meanwhile.
class SlideLayoutParts {
 public:
  SlideLayoutParts(const PptxPackage& package, std::string_view slide_part, DeckSharedParts* shared = nullptr);
  SlideLayoutParts(const SlideLayoutParts&) = delete;
  SlideLayoutParts& operator=(const SlideLayoutParts&) = delete;
  // Null without a layout (or its master), or when the part cannot be read.
  const EditorXmlDocument* layout();
  const EditorXmlDocument* master();
  const EditorXmlDocument* presentation();  // the deck's ppt/presentation.xml

 private:
  void find_parts();
  std::optional<DeckSharedParts> own_;
  DeckSharedParts* shared_;
  std::string slide_part_;
  bool found_ = false;
  std::optional<std::string> layout_part_, master_part_;
};

// `parts` (of the slide) may be shared by the shapes of one pass; without it each call reads its own.
ShapeFacts pptx_shape_facts(const EditedSlide& slide, const PptxPackage& package, const EditorXmlElement& element,
                            SlideLayoutParts* parts = nullptr);
ShapeFacts pptx_shape_facts_at(EditedSlide& slide, const PptxPackage& package, std::size_t index,
                               SlideLayoutParts* parts = nullptr);

// The index must name an element child of the spTree in every worker below.
base::Status pptx_rotate_shape(EditedSlide& slide, std::size_t index, double degrees);
base::Status pptx_z_order_shape(EditedSlide& slide, std::size_t index, slides::ZOrderTarget to);
base::Status pptx_set_fill(EditedSlide& slide, std::size_t index, const base::json::Json* fill,
                           const base::json::Json* line);
base::Status pptx_rename_shape(EditedSlide& slide, std::size_t index, const std::optional<std::string>& name,
                               const std::optional<std::string>& description);
base::Status pptx_set_shape_text(EditedSlide& slide, std::size_t index, const mcp::TextArgs& text);
base::Status pptx_move_shape(EditedSlide& slide, std::size_t index, const ShapeFrame& frame);

// The word of a drawing-order target: "front", "back", "forward", "backward".
std::string_view z_order_word(slides::ZOrderTarget to);

}  // namespace pelnor::office
