/*
 * Answers questions about one shape-tree element by walking its children, changing nothing. Id,
 * kind and placeholder are all reached by first unwrapping AlternateContent and then taking the
 * leading non-visual block, so a wrapped shape reads like a plain one. The inheritance lookups
 * start from a whole layout or master document instead: they list its placeholders, pick one
 * match, and read a frame or text size from that match alone. Returned pointers lead into the
 * caller's tree and last only as long as it stays unchanged.
 */
#include "office/shape_read.h"

namespace pelnor::office {

namespace {

// Children can also be text, such as the whitespace between tags, so the first child is not
// necessarily an element.
const EditorXmlElement* first_element_child(const EditorXmlElement& element) {
  for (const auto& node : element.children) {
    if (const auto* e = node.element()) return e;
  }
  return nullptr;
}

// The placeholder of a layout or master part that a slide placeholder inherits from.
const EditorXmlElement* matching_placeholder(const EditorXmlDocument& doc, std::string_view type,
                                             std::optional<std::uint32_t> idx, bool by_idx) {
  const auto* tree = xml_sp_tree(doc.root);
  if (!tree) return nullptr;
  const auto listed = layout_placeholders(*tree);
  // An idx match wins over type. With body placeholders at idx 1 and idx 2, asking for body with
  // idx 2 gives the second; by type alone it would give the first. The test that `idx` is set
  // matters: two empty optionals compare equal, so without it a placeholder lacking an idx would
  // match the first one that also lacks it.
  if (by_idx && idx) {
    for (const auto& [element, ph] : listed) {
      if (ph.idx == idx) return element;
    }
  }
  for (const auto& [element, ph] : listed) {
    if (ph.type == type) return element;
  }
  // The exact type has already failed here, so this can only find the other title type.
  if (type == "title" || type == "ctrTitle") {
    for (const auto& [element, ph] : listed) {
      if (ph.type == "title" || ph.type == "ctrTitle") return element;
    }
  }
  return nullptr;
}

}  // namespace

// Gives null when there is no Choice or the Choice holds no element; Fallback is not consulted.
// Callers must check the result.
const EditorXmlElement* pptx_unwrap_alternate_content(const EditorXmlElement& element) {
  if (xml_local_name(element.name) != "AlternateContent") return &element;
  const auto* choice = element.child("Choice");
  return choice ? first_element_child(*choice) : nullptr;
}

const EditorXmlElement* pptx_shape_nv(const EditorXmlElement& element) {
  const auto* shape = pptx_unwrap_alternate_content(element);
  if (!shape) return nullptr;
  const auto* first = first_element_child(*shape);
  if (!first) return nullptr;
  const std::string_view local = xml_local_name(first->name);
  // The block's name varies with the shape (nvSpPr, nvPicPr, nvGrpSpPr and so on), so only the
  // prefix is tested.
  return local.size() >= 2 && local.starts_with("nv") ? first : nullptr;
}

std::optional<std::int64_t> pptx_shape_id(const EditorXmlElement& element) {
  const auto* nv = pptx_shape_nv(element);
  const auto* c_nv_pr = nv ? nv->child("cNvPr") : nullptr;
  return c_nv_pr ? c_nv_pr->attr_int("id") : std::nullopt;
}

std::optional<ShapePlaceholder> pptx_shape_placeholder(const EditorXmlElement& element) {
  const auto* nv = pptx_shape_nv(element);
  const auto* nv_pr = nv ? nv->child("nvPr") : nullptr;
  const auto* ph = nv_pr ? nv_pr->child("ph") : nullptr;
  if (!ph) return std::nullopt;
  ShapePlaceholder placeholder;
  placeholder.type = ph->attr("type").value_or("obj");
  // The value is cut to 32 bits, not range-checked: -1 becomes 4294967295.
  if (const auto idx = ph->attr_int("idx")) placeholder.idx = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*idx));
  return placeholder;
}

EditorShapeKind pptx_shape_kind(const EditorXmlElement& element) {
  const auto* shape = pptx_unwrap_alternate_content(element);
  if (!shape) return {"other", std::nullopt};
  const std::string_view local = xml_local_name(shape->name);
  EditorShapeKind kind{"other", std::nullopt};
  if (local == "sp") {
    // Tested before txBox, so a placeholder that is also marked as a text box is reported as a
    // placeholder.
    if (pptx_shape_placeholder(*shape)) {
      kind.kind = "placeholder";
    } else {
      const auto* nv = pptx_shape_nv(*shape);
      const auto* c_nv_sp_pr = nv ? nv->child("cNvSpPr") : nullptr;
      kind.kind = c_nv_sp_pr && c_nv_sp_pr->attr("txBox") == "1" ? "text_box" : "shape";
    }
  } else if (local == "pic") {
    kind.kind = "picture";
  } else if (local == "grpSp") {
    kind.kind = "group";
  } else if (local == "cxnSp") {
    kind.kind = "connector";
  } else if (local == "graphicFrame") {
    kind.kind = "object";
    const auto* graphic = shape->child("graphic");
    const auto* data = graphic ? graphic->child("graphicData") : nullptr;
    // Only the last segment of the uri is compared. A frame with no uri, or with another ending,
    // stays "object".
    if (const auto uri = data ? data->attr("uri") : std::nullopt) {
      if (uri->ends_with("/table")) kind.kind = "table";
      else if (uri->ends_with("/chart")) kind.kind = "native_chart";
      else if (uri->ends_with("/diagram")) kind.kind = "smartart";
    }
  }
  if (kind.kind == "shape") {
    const auto* sp_pr = shape->child("spPr");
    const auto* prst_geom = sp_pr ? sp_pr->child("prstGeom") : nullptr;
    if (prst_geom) kind.geometry = prst_geom->attr("prst");
  }
  return kind;
}

// The transform sits in a different place for each kind: inside spPr, inside grpSpPr, or directly
// under a graphicFrame. The name tested is the element's own, so the wrapper needs its own branch,
// which recurses on the content.
const EditorXmlElement* pptx_shape_xfrm(const EditorXmlElement& element) {
  const std::string_view local = xml_local_name(element.name);
  if (local == "sp" || local == "pic" || local == "cxnSp") {
    const auto* sp_pr = element.child("spPr");
    return sp_pr ? sp_pr->child("xfrm") : nullptr;
  }
  if (local == "grpSp") {
    const auto* grp_sp_pr = element.child("grpSpPr");
    return grp_sp_pr ? grp_sp_pr->child("xfrm") : nullptr;
  }
  if (local == "graphicFrame") return element.child("xfrm");
  if (local == "AlternateContent") {
    const auto* inner = pptx_unwrap_alternate_content(element);
    return inner ? pptx_shape_xfrm(*inner) : nullptr;
  }
  return nullptr;
}

std::optional<ShapeFrame> pptx_read_xfrm_frame(const EditorXmlElement& xfrm) {
  const auto* ext = xfrm.child("ext");
  if (!ext) return std::nullopt;
  const auto cx = ext->attr_int("cx");
  const auto cy = ext->attr_int("cy");
  if (!cx || !cy) return std::nullopt;
  ShapeFrame frame;
  frame.cx = *cx;
  frame.cy = *cy;
  if (const auto* off = xfrm.child("off")) {
    frame.x = off->attr_int("x").value_or(0);
    frame.y = off->attr_int("y").value_or(0);
  }
  return frame;
}

std::vector<std::pair<const EditorXmlElement*, ShapePlaceholder>> layout_placeholders(const EditorXmlElement& sp_tree) {
  std::vector<std::pair<const EditorXmlElement*, ShapePlaceholder>> listed;
  // Only direct children are looked at; a placeholder inside a group is not listed.
  for (const auto& node : sp_tree.children) {
    const auto* e = node.element();
    if (!e) continue;
    if (auto ph = pptx_shape_placeholder(*e)) listed.emplace_back(e, std::move(*ph));
  }
  return listed;
}

// The first match is final: if it has no usable xfrm the result is none, even when another
// placeholder of the same type has one.
std::optional<ShapeFrame> pptx_layout_frame(const EditorXmlDocument& doc, std::string_view type,
                                            std::optional<std::uint32_t> idx, bool by_idx) {
  const auto* match = matching_placeholder(doc, type, idx, by_idx);
  const auto* xfrm = match ? pptx_shape_xfrm(*match) : nullptr;
  return xfrm ? pptx_read_xfrm_frame(*xfrm) : std::nullopt;
}

std::optional<double> placeholder_default_size(const EditorXmlDocument& doc, std::string_view type,
                                               std::optional<std::uint32_t> idx, bool by_idx) {
  const auto* match = matching_placeholder(doc, type, idx, by_idx);
  const auto* shape = match ? pptx_unwrap_alternate_content(*match) : nullptr;
  const auto* tx_body = shape ? shape->child("txBody") : nullptr;
  return tx_body ? txbody_level1_size_pt(*tx_body) : std::nullopt;
}

std::optional<double> txbody_level1_size_pt(const EditorXmlElement& text_body) {
  const auto* lst_style = text_body.child("lstStyle");
  const auto* lvl1 = lst_style ? lst_style->child("lvl1pPr") : nullptr;
  const auto* def_r_pr = lvl1 ? lvl1->child("defRPr") : nullptr;
  const auto sz = def_r_pr ? def_r_pr->attr_int("sz") : std::nullopt;
  if (!sz) return std::nullopt;
  // sz counts hundredths of a point, so 2400 gives 24.0.
  return static_cast<double>(*sz) / 100;
}

}  // namespace pelnor::office
