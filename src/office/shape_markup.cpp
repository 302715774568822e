/*
 * Builds the XML elements of new shapes and reads pixel sizes from image headers. The larger
 * builders (picture, text box, preset shape) assemble their trees from the smaller ones for frame,
 * geometry and style, and take element names from the slide's own namespace prefixes. They return
 * free-standing elements: the caller picks the id and frame and inserts the result. Children are
 * pushed in the order the schema fixes, so moving a push_back can make a file PowerPoint refuses
 * to open.
 */
#include "office/shape_markup.h"

#include <fmt/core.h>

#include "base/json.h"
#include "base/num.h"
#include "base/text.h"
#include "mcp/arg_schema.h"

namespace pelnor::office {

namespace {

EditorXmlNode node(EditorXmlElement element) { return EditorXmlNode{std::move(element)}; }

EditorXmlElement named(std::string name) { return EditorXmlElement(std::move(name)); }

std::string preset_list() {
  std::string out;
  for (const auto name : kPresetGeometries) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Reads four bytes, the most significant first. They pass through unsigned char because plain char
// may be signed, and a byte such as 0xFF would then spread ones over the higher bits. There is no
// range check: the caller makes sure that at + 3 lies inside the data.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) | std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}
std::uint32_t be16(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 8) | std::uint32_t{static_cast<unsigned char>(b[at + 1])};
}
// Low byte first, as GIF stores numbers: the bytes 0x20 0x03 give 32 + 3 * 256 = 800.
std::uint32_t le16(std::string_view b, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(b[at])} | (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 8);
}
unsigned char byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

// The non-visual block: nv<kind> holding cNvPr, the given cNv<kind> and nvPr.
EditorXmlElement non_visual(const NsPrefixes& prefixes, std::string_view nv, std::uint32_t id, std::string_view name,
                            std::string_view description, EditorXmlElement c_nv) {
  EditorXmlElement block = named(pml_name(prefixes, nv));
  EditorXmlElement c_nv_pr = named(pml_name(prefixes, "cNvPr"));
  c_nv_pr.set_attr("id", base::format_u64(id));
  c_nv_pr.set_attr("name", name);
  if (!description.empty()) c_nv_pr.set_attr("descr", description);
  block.children.push_back(node(std::move(c_nv_pr)));
  block.children.push_back(node(std::move(c_nv)));
  // An empty nvPr holds no ph element, so the new shape is not a placeholder and inherits no frame
  // from the layout.
  block.children.push_back(node(named(pml_name(prefixes, "nvPr"))));
  return block;
}

}  // namespace

// The view returned points into the constant table, not into the argument, so it stays valid after
// the request is gone. It also carries the spelling the file format needs: "ROUNDRECT" gives
// "roundRect", and prst values are case-sensitive.
base::Result<std::string_view> preset_geometry_name(std::string_view requested) {
  for (const auto name : kPresetGeometries) {
    if (base::equals_ignore_ascii_case(name, requested)) return name;
  }
  return base::fail(fmt::format("geometry \"{}\" is not one of {}.", requested, preset_list()));
}

EditorXmlElement pptx_new_xfrm(const NsPrefixes& prefixes, const ShapeFrame& frame) {
  EditorXmlElement xfrm = named(dml_name(prefixes, "xfrm"));
  EditorXmlElement off = named(dml_name(prefixes, "off"));
  off.set_attr("x", base::format_i64(frame.x));
  off.set_attr("y", base::format_i64(frame.y));
  EditorXmlElement ext = named(dml_name(prefixes, "ext"));
  ext.set_attr("cx", base::format_i64(frame.cx));
  ext.set_attr("cy", base::format_i64(frame.cy));
  xfrm.children.push_back(node(std::move(off)));
  xfrm.children.push_back(node(std::move(ext)));
  return xfrm;
}

EditorXmlElement pptx_new_prst_geom(const NsPrefixes& prefixes, std::string_view preset) {
  EditorXmlElement geom = named(dml_name(prefixes, "prstGeom"));
  geom.set_attr("prst", preset);
  // An empty avLst leaves the preset's adjustments, such as the corner radius of a roundRect, at
  // their defaults.
  geom.children.push_back(node(named(dml_name(prefixes, "avLst"))));
  return geom;
}

// idx is text because fontRef takes a word such as "minor" where the other references take a
// number into the theme's style lists.
EditorXmlElement pptx_new_style_ref(const NsPrefixes& prefixes, std::string_view local_name, std::string_view idx,
                                    std::string_view scheme_color) {
  EditorXmlElement ref = named(dml_name(prefixes, local_name));
  ref.set_attr("idx", idx);
  EditorXmlElement color = named(dml_name(prefixes, "schemeClr"));
  color.set_attr("val", scheme_color);
  ref.children.push_back(node(std::move(color)));
  return ref;
}

EditorXmlElement pptx_new_picture_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                      std::string_view description, std::string_view rel_id, const ShapeFrame& frame) {
  EditorXmlElement c_nv_pic_pr = named(pml_name(prefixes, "cNvPicPr"));
  EditorXmlElement locks = named(dml_name(prefixes, "picLocks"));
  // Asks the editor to keep the proportions when a user drags a corner.
  locks.set_attr("noChangeAspect", "1");
  c_nv_pic_pr.children.push_back(node(std::move(locks)));

  EditorXmlElement blip_fill = named(pml_name(prefixes, "blipFill"));
  EditorXmlElement blip = named(dml_name(prefixes, "blip"));
  // The picture refers to its image by relationship Id, so rel_id must exist in the relationships
  // of the slide that receives this element. With the prefix "r" the attribute is "r:embed".
  blip.set_attr(prefixes.r.empty() ? std::string("embed") : prefixes.r + ":embed", rel_id);
  EditorXmlElement stretch = named(dml_name(prefixes, "stretch"));
  // An empty fillRect stretches the image over the whole frame. The frame alone therefore decides
  // the proportions, and the caller has to work them out beforehand.
  stretch.children.push_back(node(named(dml_name(prefixes, "fillRect"))));
  blip_fill.children.push_back(node(std::move(blip)));
  blip_fill.children.push_back(node(std::move(stretch)));

  EditorXmlElement sp_pr = named(pml_name(prefixes, "spPr"));
  sp_pr.children.push_back(node(pptx_new_xfrm(prefixes, frame)));
  sp_pr.children.push_back(node(pptx_new_prst_geom(prefixes, "rect")));

  EditorXmlElement pic = named(pml_name(prefixes, "pic"));
  pic.children.push_back(node(non_visual(prefixes, "nvPicPr", id, name, description, std::move(c_nv_pic_pr))));
  pic.children.push_back(node(std::move(blip_fill)));
  pic.children.push_back(node(std::move(sp_pr)));
  return pic;
}

EditorXmlElement pptx_new_text_box_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                       const ShapeFrame& frame) {
  EditorXmlElement c_nv_sp_pr = named(pml_name(prefixes, "cNvSpPr"));
  c_nv_sp_pr.set_attr("txBox", "1");

  EditorXmlElement sp_pr = named(pml_name(prefixes, "spPr"));
  sp_pr.children.push_back(node(pptx_new_xfrm(prefixes, frame)));
  sp_pr.children.push_back(node(pptx_new_prst_geom(prefixes, "rect")));
  sp_pr.children.push_back(node(named(dml_name(prefixes, "noFill"))));

  EditorXmlElement body_pr = named(dml_name(prefixes, "bodyPr"));
  body_pr.set_attr("wrap", "square");
  body_pr.set_attr("rtlCol", "0");
  // spAutoFit lets the editor fit the box's height to its text, so the height in the frame is a
  // starting value.
  body_pr.children.push_back(node(named(dml_name(prefixes, "spAutoFit"))));
  EditorXmlElement tx_body = named(pml_name(prefixes, "txBody"));
  tx_body.children.push_back(node(std::move(body_pr)));
  tx_body.children.push_back(node(named(dml_name(prefixes, "lstStyle"))));
  // A text body needs at least one paragraph, so the box is valid even when no text is set
  // afterwards.
  tx_body.children.push_back(node(named(dml_name(prefixes, "p"))));

  EditorXmlElement sp = named(pml_name(prefixes, "sp"));
  sp.children.push_back(node(non_visual(prefixes, "nvSpPr", id, name, "", std::move(c_nv_sp_pr))));
  sp.children.push_back(node(std::move(sp_pr)));
  sp.children.push_back(node(std::move(tx_body)));
  return sp;
}

EditorXmlElement pptx_new_shape_xml(const NsPrefixes& prefixes, std::uint32_t id, std::string_view name,
                                    std::string_view preset, const ShapeFrame& frame) {
  EditorXmlElement sp_pr = named(pml_name(prefixes, "spPr"));
  sp_pr.children.push_back(node(pptx_new_xfrm(prefixes, frame)));
  sp_pr.children.push_back(node(pptx_new_prst_geom(prefixes, preset)));

  // The style block takes line, fill and font from the theme, so a new shape follows the deck's
  // colours: accent1 for the body and lt1 for the text. An effectRef of 0 means no theme effect. A
  // fill or line set later in spPr takes precedence over these references.
  EditorXmlElement style = named(pml_name(prefixes, "style"));
  style.children.push_back(node(pptx_new_style_ref(prefixes, "lnRef", "1", "accent1")));
  style.children.push_back(node(pptx_new_style_ref(prefixes, "fillRef", "3", "accent1")));
  style.children.push_back(node(pptx_new_style_ref(prefixes, "effectRef", "0", "accent1")));
  style.children.push_back(node(pptx_new_style_ref(prefixes, "fontRef", "minor", "lt1")));

  EditorXmlElement body_pr = named(dml_name(prefixes, "bodyPr"));
  body_pr.set_attr("rtlCol", "0");
  body_pr.set_attr("anchor", "ctr");
  EditorXmlElement p_pr = named(dml_name(prefixes, "pPr"));
  p_pr.set_attr("algn", "ctr");
  EditorXmlElement paragraph = named(dml_name(prefixes, "p"));
  paragraph.children.push_back(node(std::move(p_pr)));
  EditorXmlElement tx_body = named(pml_name(prefixes, "txBody"));
  tx_body.children.push_back(node(std::move(body_pr)));
  tx_body.children.push_back(node(named(dml_name(prefixes, "lstStyle"))));
  tx_body.children.push_back(node(std::move(paragraph)));

  EditorXmlElement sp = named(pml_name(prefixes, "sp"));
  sp.children.push_back(node(non_visual(prefixes, "nvSpPr", id, name, "", named(pml_name(prefixes, "cNvSpPr")))));
  sp.children.push_back(node(std::move(sp_pr)));
  sp.children.push_back(node(std::move(style)));
  sp.children.push_back(node(std::move(tx_body)));
  return sp;
}

base::Result<EditorXmlElement> pptx_fill_from_color(const base::json::Json& value, std::string_view a_prefix,
                                                    std::string_view argument) {
  const auto name = [&](std::string_view local) {
    return a_prefix.empty() ? std::string(local) : fmt::format("{}:{}", a_prefix, local);
  };
  if (!value.is_string()) return base::fail(fmt::format("{} must be a hex color like \"#1B7A6E\" or \"none\".", argument));
  const std::string& text = value.get_ref<const std::string&>();
  // The match is case-sensitive, so "None" goes on to the hex colour reader. The type test above
  // has to come first, because get_ref needs a value that really is a string.
  if (text == "none") return EditorXmlElement(name("noFill"));
  auto hex = mcp::arg_hex_color(text);
  if (!hex) return base::fail(std::move(hex.error()));
  EditorXmlElement solid(name("solidFill"));
  EditorXmlElement rgb(name("srgbClr"));
  rgb.set_attr("val", *hex);
  solid.children.push_back(node(std::move(rgb)));
  return solid;
}

// The format is told by the leading bytes, not by a file name. Sizes are returned as the header
// states them, zero included, and each branch checks the length before it reads.
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_pixel_size(std::string_view b) {
  const std::size_t n = b.size();
  // In a PNG the IHDR chunk comes first: 8 signature bytes, 4 of length and 4 of type put the
  // width at 16 and the height at 20, which is why 24 bytes are needed.
  if (n >= 24 && byte(b, 0) == 0x89 && b.substr(1, 3) == "PNG") return std::pair{be32(b, 16), be32(b, 20)};
  // "GIF87a" and "GIF89a" share these four characters; the two sizes follow the six-byte
  // signature.
  if (n >= 10 && b.substr(0, 4) == "GIF8") return std::pair{le16(b, 6), le16(b, 8)};
  if (n >= 12 && byte(b, 0) == 0xFF && byte(b, 1) == 0xD8) {
    std::size_t i = 2;
    // Reads below go as far as i + 8, which this bound keeps inside the data.
    while (i + 9 < n) {
      if (byte(b, i) != 0xFF) {
        ++i;
        continue;
      }
      const unsigned char marker = byte(b, i + 1);
      // Start-of-frame markers carry the size. C4, C8 and CC lie in the same range but are the
      // Huffman tables, a reserved code and the arithmetic coding conditions.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        // After the marker come two bytes of length and one of precision, then the height at i + 5
        // and the width at i + 7. The pair is width first, the reverse of the file's order.
        return std::pair{be16(b, i + 7), be16(b, i + 5)};
      }
      // The segment length counts its own two bytes but not the marker's two. A segment at 2 with
      // length 16 is followed by one at 2 + 2 + 16 = 20. The step is at least 2, so the loop ends.
      i += 2 + be16(b, i + 2);
    }
  }
  return std::nullopt;
}

std::string_view png_one_pixel() {
  // Signature, IHDR (1 × 1, 8-bit RGBA), one IDAT holding the zlib stream of the row "00 00 00
  // 00 00" (filter byte and four zero bytes), IEND; every CRC computed over type and data.
  static constexpr unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
      0x89, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x00, 0x02, 0x00,
      0x00, 0x05, 0x00, 0x01, 0xE9, 0xFA, 0xDC, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
      0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the data contains zero bytes, where a C string would
  // end. The array is static, so the view stays valid.
  return {reinterpret_cast<const char*>(kPng), sizeof(kPng)};
}

}  // namespace pelnor::office
