#pragma once
// A slide part opened for editing: its tree, the prefixes its root binds to the three
// namespaces that new markup uses, its top-level shapes, the next free shape id, and the
// summaries of an existing text body's paragraphs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "office/package_edit.h"
#include "office/xml_tree.h"
#include "slides/slide_ops_geometry.h"

namespace pelnor::office {

// A frame in EMU: x, y, cx, cy.
using ShapeFrame = slides::ShapeFrameEmu;

// The prefixes of PresentationML (p), DrawingML (a) and relationships (r); empty for a
// namespace bound as the root's default.
struct NsPrefixes {
  std::string p;
  std::string a;
  std::string r;
  bool operator==(const NsPrefixes&) const = default;
};

// The prefixes the root binds, declaring xmlns:p, xmlns:a or xmlns:r for any it lacks.
NsPrefixes pptx_ns_prefixes(EditorXmlElement& root);
// "a:xfrm", or "xfrm" when DrawingML is the default namespace; pml_name likewise with p.
std::string dml_name(const NsPrefixes& prefixes, std::string_view local_name);
std::string pml_name(const NsPrefixes& prefixes, std::string_view local_name);

struct TopLevelShape {
  std::size_t index = 0;  // position among all child nodes of the spTree
  EditorXmlElement* element = nullptr;
};

struct EditedSlide {
  std::string part;
  EditorXmlDocument document;
  NsPrefixes prefixes;

  EditorXmlElement& sp_tree();
  // Inserts before the spTree's extLst (or last); the index of the last top-level shape.
  std::size_t append_shape(EditorXmlElement shape);
  // At that child index, or last when the index is past the end.
  void insert_shape_at(std::size_t index, EditorXmlElement shape);
  // The index must name an element child.
  EditorXmlElement remove_shape_at(std::size_t index);
};

// Errors: those of pptx_read_xml_part, "<part> has no shape tree (p:cSld/p:spTree).".
base::Result<EditedSlide> pptx_load_slide_for_edit(const PptxPackage& package, std::string_view part);
std::vector<TopLevelShape> pptx_top_level_shapes(EditedSlide& slide);
// One above the largest cNvPr id of the slide (its low 32 bits); 2 without any. When that
// largest id is already 4294967295, the smallest id from 2 up that no cNvPr uses.
std::uint32_t pptx_next_shape_id(const EditedSlide& slide);

struct ParagraphSummary {
  std::string text;                 // runs and fields, a line feed per break
  std::optional<double> size;       // points, from the first run with a readable sz
  std::uint32_t level = 0;
  std::optional<std::string> bullet;  // "none", the bullet character, or the numbering type
  bool operator==(const ParagraphSummary&) const = default;
};

// One summary per `p` child of the text body.
std::vector<ParagraphSummary> pptx_paragraph_summaries(const EditorXmlElement& text_body);

}  // namespace pelnor::office
