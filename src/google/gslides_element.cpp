#include "google/gslides_element.h"

#include <algorithm>

#include "base/json.h"
#include "base/num.h"
#include "google/gslides_json_read.h"

namespace pelnor::google {

using base::json::Json;
using base::json::find;

namespace {

// How far a placeholder's font size is looked up: slide, layout, master and one more.
constexpr int kSizeChainSteps = 4;

std::optional<EmuSize> element_size(const Json& element) {
  const Json* size = find(element, {"size"});
  if (size == nullptr) return std::nullopt;
  const std::optional<double> width = gslides_dimension_emu(find(*size, {"width"}));
  const std::optional<double> height = gslides_dimension_emu(find(*size, {"height"}));
  if (!width || !height) return std::nullopt;
  return EmuSize{*width, *height};
}

std::optional<double> inherited_size_pt(std::string id, const LayoutTextSizeIndex& text_sizes) {
  for (int step = 0; step < kSizeChainSteps; ++step) {
    const auto entry = text_sizes.find(id);
    if (entry == text_sizes.end()) return std::nullopt;
    if (entry->second.size_pt) return entry->second.size_pt;
    if (!entry->second.parent_object_id) return std::nullopt;
    id = *entry->second.parent_object_id;
  }
  return std::nullopt;
}

void read_placeholder(const Json& placeholder, GslidesElement& out, const LayoutFrameIndex& frames,
                      const LayoutTextSizeIndex& text_sizes) {
  out.kind = "placeholder";
  const std::string* type = json_text_at(placeholder, {"type"});
  out.placeholder = GslidesPlaceholderRef{type != nullptr ? *type : std::string("BODY"),
                                          json_non_negative_integer(find(placeholder, {"index"})).value_or(0)};
  const std::string* parent = json_text_at(placeholder, {"parentObjectId"});
  if (parent == nullptr) return;
  out.inherited_size_pt = inherited_size_pt(*parent, text_sizes);
  if (out.frame) return;
  const auto indexed = frames.find(*parent);
  if (indexed == frames.end()) return;
  const EmuFrame& frame = indexed->second;
  out.frame = frame;
  out.frame_from_layout = true;
  out.size = EmuSize{static_cast<double>(frame.cx), static_cast<double>(frame.cy)};
  out.transform = AffineTransform{1, 0, 0, 1, static_cast<double>(frame.x), static_cast<double>(frame.y)};
}

void read_shape(const Json& shape, GslidesElement& out, const LayoutFrameIndex& frames,
                const LayoutTextSizeIndex& text_sizes) {
  out.paragraphs = gslides_read_text(find(shape, {"text"}));
  if (const Json* placeholder = find(shape, {"placeholder"})) {
    read_placeholder(*placeholder, out, frames, text_sizes);
    return;
  }
  const std::string* type = json_text_at(shape, {"shapeType"});
  if (type != nullptr && *type == "TEXT_BOX") {
    out.kind = "text_box";
    return;
  }
  out.kind = "shape";
  out.shape_type = type != nullptr ? *type : std::string("RECTANGLE");
}

void read_group(const Json& group, GslidesElement& out, const LayoutFrameIndex& frames,
                const LayoutTextSizeIndex& text_sizes) {
  out.kind = "group";
  if (const Json* children = json_array_at(group, {"children"})) {
    out.children.reserve(children->size());
    for (const Json& child : *children) out.children.push_back(gslides_read_element(child, out.transform, frames, text_sizes));
  }
  if (out.frame) return;
  std::optional<EmuFrame> box;
  std::int64_t right = 0, bottom = 0;
  for (const GslidesElement& child : out.children) {
    if (!child.frame) continue;
    const EmuFrame& f = *child.frame;
    // Saturating sums: frames of outside data may sit anywhere in 64 bits.
    const std::int64_t r = base::saturating_cast<std::int64_t>(static_cast<double>(f.x) + static_cast<double>(f.cx));
    const std::int64_t b = base::saturating_cast<std::int64_t>(static_cast<double>(f.y) + static_cast<double>(f.cy));
    if (!box) {
      box = EmuFrame{f.x, f.y, 0, 0};
      right = r;
      bottom = b;
      continue;
    }
    box->x = std::min(box->x, f.x);
    box->y = std::min(box->y, f.y);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  if (!box) return;
  box->cx = base::saturating_cast<std::int64_t>(static_cast<double>(right) - static_cast<double>(box->x));
  box->cy = base::saturating_cast<std::int64_t>(static_cast<double>(bottom) - static_cast<double>(box->y));
  out.frame = box;
}

}  // namespace

GslidesElement gslides_read_element(const Json& element, const AffineTransform& parent, const LayoutFrameIndex& frames,
                                    const LayoutTextSizeIndex& text_sizes) {
  GslidesElement out;
  out.transform = affine_transform_compose(parent, affine_transform_from_json(find(element, {"transform"})));
  out.rotation_deg = affine_transform_rotation_deg(out.transform);
  out.size = element_size(element);
  if (out.size) out.frame = affine_transform_frame(out.transform, out.size->width, out.size->height);
  out.object_id = base::json::text_or_empty(element, {"objectId"});
  out.title = base::json::text_or_empty(element, {"title"});
  out.description = base::json::text_or_empty(element, {"description"});

  if (const Json* shape = find(element, {"shape"})) {
    read_shape(*shape, out, frames, text_sizes);
  } else if (const Json* image = find(element, {"image"})) {
    out.kind = "picture";
    out.image_content_url = json_optional_text(*image, {"contentUrl"});
    out.image_source_url = json_optional_text(*image, {"sourceUrl"});
  } else if (const Json* group = find(element, {"elementGroup"})) {
    read_group(*group, out, frames, text_sizes);
  } else if (find(element, {"line"}) != nullptr) {
    out.kind = "line";
  } else if (const Json* table = find(element, {"table"})) {
    out.kind = "table";
    out.table = gslides_read_table(*table);
    if (const std::optional<EmuSize> size = gslides_table_size(*table)) {
      out.size = size;
      out.frame = affine_transform_frame(out.transform, size->width, size->height);
    }
  } else if (find(element, {"sheetsChart"}) != nullptr) {
    out.kind = "sheets_chart";
  } else if (find(element, {"video"}) != nullptr) {
    out.kind = "video";
  } else if (find(element, {"wordArt"}) != nullptr) {
    out.kind = "word_art";
  } else {
    out.kind = "other";
  }
  return out;
}

LayoutIndexes gslides_layout_indexes(const Json& presentation) {
  LayoutIndexes indexes;
  for (const char* pages_key : {"layouts", "masters"}) {
    const Json* pages = json_array_at(presentation, {pages_key});
    if (pages == nullptr) continue;
    for (const Json& page : *pages) {
      const Json* elements = json_array_at(page, {"pageElements"});
      if (elements == nullptr) continue;
      for (const Json& element : *elements) {
        const std::string* id = json_text_at(element, {"objectId"});
        if (id == nullptr) continue;
        if (const std::optional<EmuSize> size = element_size(element)) {
          indexes.frames[*id] =
              affine_transform_frame(affine_transform_from_json(find(element, {"transform"})), size->width, size->height);
        }
        LayoutTextSize entry;
        for (const GslidesParagraph& p : gslides_read_text(find(element, {"shape", "text"}))) {
          if (p.size_pt) {
            entry.size_pt = p.size_pt;
            break;
          }
        }
        entry.parent_object_id = json_optional_text(element, {"shape", "placeholder", "parentObjectId"});
        indexes.text_sizes[*id] = std::move(entry);
      }
    }
  }
  return indexes;
}

}  // namespace pelnor::google
