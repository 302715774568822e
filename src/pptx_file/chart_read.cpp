/*
 * Finds the pictures on a deck's slides and gathers the chart data they carry. One walk over a
 * slide's XML yields its pictures with byte positions and relationship ids, and the slide's
 * relationships then turn those ids into part names. With the names known, the shape tags are read
 * first and the picture's bytes second, and data from the tags wins over data from the PNG.
 * Looking up one picture and scanning a whole deck run these same steps, but a slide whose text
 * cannot be read fails the lookup and is passed over by the scan.
 */
#include "pptx_file/chart_read.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/encode.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "pptx_file/xml_events.h"

namespace pelnor::pptx_file {

using base::xml::TokenKind;

namespace {

bool is_tag(const XmlEvent& e) { return e.kind == TokenKind::StartTag || e.kind == TokenKind::EmptyTag; }

// The tags the picture reader cares about while a picture is open.
void read_picture_tag(SlidePicture& pic, const XmlEvent& e, std::string_view local, std::string_view parent,
                      std::string_view grandparent) {
  const bool empty = e.kind == TokenKind::EmptyTag;
  const auto token = e.token();
  if (local == "cNvPr" && parent == "nvPicPr") {
    const auto id = xml_event_attribute(token, "id");
    // An id too large for 32 bits, such as 4294967296, also becomes 0, so several pictures of a
    // slide can share the id 0.
    pic.id = id ? parse_u32(*id).value_or(0) : 0;
    pic.name = xml_event_attribute(token, "name").value_or("");
    pic.descr = xml_event_attribute(token, "descr").value_or("");
    pic.c_nv_pr = ByteRange{e.start, e.end};
  } else if (local == "blip" && parent == "blipFill") {
    // Matched by suffix because the namespace prefix is the document's choice; the colon keeps a
    // plain "embed" attribute from matching.
    pic.embed = xml_event_attribute_suffix(token, ":embed");
    pic.blip = ByteRange{e.start, e.end};
  } else if (local == "srcRect" && parent == "blipFill") {
    if (empty) pic.src_rect = ByteRange{e.start, e.end};
  } else if ((local == "off" || local == "ext") && parent == "xfrm" && grandparent == "spPr") {
    // Extension entries are named "ext" too, hence the test of both parent and grandparent. The
    // point is set only when both numbers parse; otherwise the field stays as it was.
    const char* a = local == "off" ? "x" : "cx";
    const char* b = local == "off" ? "y" : "cy";
    const auto x = xml_event_attribute(token, a);
    const auto y = xml_event_attribute(token, b);
    const auto px = x ? parse_i64(*x) : std::nullopt;
    const auto py = y ? parse_i64(*y) : std::nullopt;
    if (px && py) (local == "off" ? pic.offset : pic.extent) = EmuPoint{*px, *py};
  } else if (local == "nvPr" && parent == "nvPicPr") {
    if (empty) pic.nv_pr_empty = ByteRange{e.start, e.end};
  } else if (local == "custDataLst" && parent == "nvPr") {
    if (empty) pic.cust_data_empty = ByteRange{e.start, e.end};
  } else if (local == "tags" && parent == "custDataLst") {
    pic.tags_rid = xml_event_attribute_suffix(token, ":id");
  } else if (local == "extLst" && parent == "nvPr") {
    if (!pic.ext_lst) pic.ext_lst = e.start;
  }
}

// The pointer leads into `rels` and lasts no longer than that vector. External relationships are
// passed over because their targets are not parts of the package.
const EditorRelationship* internal_rel(const std::vector<EditorRelationship>& rels, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& r : rels)
    if (r.id == *id && !r.external) return &r;
  return nullptr;
}

// The hex escape ends at "P", which is no hex digit, so the literal is four bytes long.
bool png_signature(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG"; }

// Reads through unsigned char, since a plain char of 0x80 or more may be negative and would spoil
// the sum. Bytes 00 00 01 02 give 258. The 64-bit result lets callers add offsets to a full 32-bit
// length without wrapping.
std::uint64_t big_endian32(const char* b) {
  const auto* u = reinterpret_cast<const unsigned char*>(b);
  return std::uint64_t{u[0]} << 24 | std::uint64_t{u[1]} << 16 | std::uint64_t{u[2]} << 8 | u[3];
}

// The chart data chunk of a PNG that nothing has read yet, found in its file the way
// documents::png_priv_payload walks a picture's bytes (every chunk's length checked, the first
// "prIv" chunk taken) while holding only the chunks' headers and that chunk (a part that is no
// PNG, a JPEG say, holds none: of it only its first bytes are read). Of a stored PNG only those
// are read. A deflated one is inflated, a block at a time, only as far as its chart chunk or the
// start of its image data, whichever comes first: the Hub writes the chart chunk right after the
// header, and inflating the pixels to walk past them would cost what reading the picture costs.
// Nothing for a part that is not as read: its bytes are read.
std::optional<base::Result<std::optional<std::string>>> png_chart_chunk_in_file(const PptxPart& part) {
  const base::ZipEntryPlace* place = part.place();
  // An empty outer result sends the caller to read the part whole; when its bytes are already
  // held, that costs no file access.
  if (!place || (part.file && part.file->held_bytes() > 0)) return std::nullopt;
  using Found = base::Result<std::optional<std::string>>;
  const auto damaged = [&](std::string_view why) { return Found(base::fail(fmt::format("{}: {}", part.name, why))); };
  const std::uint64_t size = place->deflated ? place->size : place->packed_size;
  // Bytes at `at` in order: a stored picture is read where it lies; a deflated one in turn.
  std::optional<base::ZipPlaceStream> stream;
  if (place->deflated) stream.emplace(*place);
  const auto read = [&](std::uint64_t at, std::size_t n, char* out) {
    if (!stream) return place->source->read(place->offset + at, n, out);
    // The stream only moves forward, so offsets must never decrease between calls. A chunk header
    // read at p leaves it at p + 8; going on to the next chunk then skips length + 4 bytes, the
    // data and its checksum.
    return stream->skip(at - stream->at()) && stream->read(n, out);
  };
  const auto stream_error = [&]() -> std::string {
    auto finished = stream->finish();
    return finished ? std::string("cannot read its packed bytes") : std::move(finished.error().reason);
  };
  char head[8];
  if (size < 8) return Found(std::optional<std::string>());
  if (!read(0, 8, head)) return stream ? damaged(stream_error()) : std::nullopt;
  // Not a PNG: no chart data, and nothing more to read.
  if (std::string_view(head, 4) != "\x89PNG") return Found(std::optional<std::string>());
  // The 8-byte signature and the smallest chunk (length, type and checksum, 12 bytes) need 20
  // bytes; a shorter PNG counts as one without chart data.
  if (size < 20) return Found(std::optional<std::string>());
  std::optional<std::string> first;
  for (std::uint64_t p = 8;;) {
    if (!read(p, 8, head)) return stream ? damaged(stream_error()) : Found(base::fail("cannot read its packed bytes"));
    const std::uint64_t length = big_endian32(head);
    // A chunk takes 12 bytes besides its data: at p = 8 a length of 13 ends at 33, so a size of 32
    // fails. Checking this first also keeps the allocation below within the part's size.
    if (p + length + 12 > size) return Found(base::fail("png chunk length exceeds file size"));
    if (!first && std::string_view(head + 4, 4) == "prIv") {
      first.emplace(static_cast<std::size_t>(length), '\0');
      if (!read(p + 8, first->size(), first->data())) {
        return stream ? damaged(stream_error()) : Found(base::fail("cannot read its packed bytes"));
      }
    }
    // A stored picture is walked on past its chart chunk, so a bad length in a later chunk still
    // fails it.
    if (stream && (first || std::string_view(head + 4, 4) == "IDAT")) break;
    // The next chunk begins at p + length + 12 and needs 12 bytes of its own. Fewer bytes left
    // over at the end are ignored.
    if (p + length + 24 > size) break;
    p += length + 12;
  }
  return Found(std::move(first));
}

}  // namespace

base::Result<std::vector<SlidePicture>> pptx_slide_pictures(std::string_view slide_xml) {
  std::vector<SlidePicture> out;
  std::vector<std::string_view> stack;
  std::optional<SlidePicture> open;
  // The stack size just before the p:pic was pushed. With three elements around it this is 3, and
  // the end tag that brings the stack back to 3 closes the picture.
  std::size_t open_depth = 0;
  XmlEventReader reader(slide_xml, package_xml_options());
  // Start tags are looked at before their push and end tags after their pop, so in both cases
  // at(0) is the parent and at(1) the grandparent. Empty when the stack is not that deep.
  const auto at = [&](std::size_t from_top) -> std::string_view {
    return stack.size() > from_top ? stack[stack.size() - 1 - from_top] : std::string_view();
  };
  for (;;) {
    auto event = reader.next();
    if (!event) return base::fail("slide XML: " + event.error());
    const XmlEvent& e = **event;
    if (e.kind == TokenKind::End) return out;
    if (is_tag(e)) {
      const std::string_view local = xml_local_name(e.name);
      if (local == "pic" && !open) {
        // A Fallback at any depth above hides the picture: it holds a substitute for the Choice
        // beside it, and reading both could list one picture twice.
        if (std::ranges::find(stack, std::string_view("Fallback")) == stack.end()) {
          open.emplace();
          const auto colon = e.name.find(':');
          open->prefix = colon == std::string_view::npos ? "" : std::string(e.name.substr(0, colon));
          open_depth = stack.size();
          // A self-closing tag brings no end event, so the picture is complete here.
          if (e.kind == TokenKind::EmptyTag) {
            out.push_back(std::move(*open));
            open.reset();
          }
        }
      } else if (open) {
        read_picture_tag(*open, e, local, at(0), at(1));
      }
      if (e.kind == TokenKind::StartTag) stack.push_back(local);
    } else if (e.kind == TokenKind::EndTag) {
      if (!stack.empty()) stack.pop_back();
      if (!open) continue;
      const std::string_view local = xml_local_name(e.name);
      if (local == "pic" && stack.size() == open_depth) {
        out.push_back(std::move(*open));
        open.reset();
      } else if (local == "nvPr" && at(0) == "nvPicPr") {
        open->nv_pr_end = e.start;
      } else if (local == "custDataLst" && at(0) == "nvPr") {
        open->cust_data_end = e.start;
      }
    }
  }
}

// An id that is missing, unknown or external leaves `media` or `tags_part` unset rather than
// failing.
SlideChartPicture slide_chart_picture_build(const SlideEntry& slide, const std::vector<EditorRelationship>& rels,
                                            const SlidePicture& picture) {
  SlideChartPicture out;
  out.slide_part = slide.part;
  out.slide_number = slide.number;
  out.slide_id = slide.id;
  out.shape_id = picture.id;
  out.name = picture.name;
  out.descr = picture.descr;
  if (const auto* media = internal_rel(rels, picture.embed)) out.media = media->target;
  if (const auto* tags = internal_rel(rels, picture.tags_rid)) out.tags_part = tags->target;
  // A frame needs a size, while a missing offset counts as 0, 0.
  if (picture.extent) {
    const EmuPoint off = picture.offset.value_or(EmuPoint{});
    out.frame = EmuFrame{off.x, off.y, picture.extent->x, picture.extent->y};
  }
  return out;
}

std::vector<ShapeTag> pptx_read_tags(std::string_view xml) {
  std::vector<ShapeTag> tags;
  auto elements = xml_collect_elements(xml, "tag");
  if (!elements) return tags;
  for (const auto& attributes : *elements) {
    const std::string* name = xml_attribute_of(attributes, "name");
    // A tag without a name is dropped, one without a value keeps an empty string. Repeated names
    // all stay, in document order, and the caller picks among them.
    if (!name) continue;
    const std::string* val = xml_attribute_of(attributes, "val");
    tags.push_back({*name, val ? *val : std::string()});
  }
  return tags;
}

base::Result<nlohmann::json> chart_payload_decode_base64(std::string_view payload) {
  auto bytes = base::base64_decode_explained(base::trim(payload));
  if (!bytes) return base::fail("payload is not base64: " + bytes.error());
  return documents::chart_payload_decode(*bytes);
}

ChartPictureData pptx_picture_chart_data(const PptxPackage& package, const SlideChartPicture& picture) {
  ChartPictureData out;
  out.picture = picture;
  if (picture.tags_part) {
    const auto bytes = pptx_package_bytes(package, *picture.tags_part);
    // A tags part that is absent, unreadable or not UTF-8 sets no error; the picture's own bytes
    // are still tried.
    if (bytes && base::is_valid_utf8(*bytes)) {
      const auto tags = pptx_read_tags(*bytes);
      bool payload_seen = false;
      for (const auto& tag : tags) {
        if (base::equals_ignore_ascii_case(tag.name, "HALVESTROM")) out.marked = true;
        if (!out.chart_id && base::equals_ignore_ascii_case(tag.name, "HALVESTROMID")) out.chart_id = tag.val;
        if (!payload_seen && base::equals_ignore_ascii_case(tag.name, "HALVESTROMPAYLOAD")) {
          // Set before decoding, so only the first payload tag counts even when it fails to
          // decode.
          payload_seen = true;
          auto data = chart_payload_decode_base64(tag.val);
          if (data) {
            out.data = std::move(*data);
            out.source = "tags";
            out.tags_payload = true;
          } else {
            // The PNG can still supply `data` after this, so a result may hold both data and an
            // error.
            out.error = "shape tags: " + data.error();
          }
        }
      }
    }
  }
  // A picture's own chart data: a PNG as read is walked in its file, anything else read.
  const PptxPart* media = picture.media ? pptx_package_part(package, *picture.media) : nullptr;
  // Three levels: unset when there is no picture part or it is no PNG read here, a failure when
  // reading or decoding failed, and an empty inner value for a PNG without chart data.
  std::optional<base::Result<std::optional<nlohmann::json>>> data;
  if (auto chunk = media ? png_chart_chunk_in_file(*media) : std::nullopt) {
    if (!*chunk) {
      data = base::fail(chunk->error());
    } else if (!**chunk) {
      data = std::optional<nlohmann::json>();
    } else if (auto decoded = documents::chart_payload_decode(***chunk)) {
      data = std::optional<nlohmann::json>(std::move(*decoded));
    } else {
      data = base::fail(decoded.error());
    }
  } else if (media) {
    const auto bytes = media->read();
    if (!bytes) {
      data = base::fail(bytes.error());
    } else if (png_signature(*bytes)) {
      data = documents::png_chart_data(*bytes);
    }
  }
  if (data && !*data) {
    // An error from the shape tags is kept over one from the picture.
    if (!out.error) out.error = "picture: " + data->error();
  } else if (data && (*data)->has_value()) {
    // Set even when the tags' data is kept, so both payload flags can be true while `source` says
    // "tags".
    out.png_payload = true;
    if (!out.data) {
      out.data = std::move(***data);
      out.source = "png";
    }
  }
  return out;
}

base::Result<ChartPictureData> pptx_find_picture(const PptxPackage& package, std::uint32_t slide_id,
                                                 std::uint32_t shape_id) {
  auto slides = BASE_TRY(pptx_slide_id_list(package));
  const auto slide = std::ranges::find_if(slides, [&](const SlideEntry& s) { return s.id == slide_id; });
  if (slide == slides.end())
    return base::fail(fmt::format("the presentation has no slide with id {} (it may have been deleted).", slide_id));
  auto rels = BASE_TRY(pptx_part_rels(package, slide->part));
  auto text = BASE_TRY(pptx_package_text(package, slide->part));
  auto pictures = BASE_TRY(pptx_slide_pictures(text));
  // The first picture with the id wins, and chart data is read for that one alone.
  for (const auto& pic : pictures)
    if (pic.id == shape_id) return pptx_picture_chart_data(package, slide_chart_picture_build(*slide, rels, pic));
  return base::fail(fmt::format("slide {} has no picture with shape id {}.", slide->number, shape_id));
}

base::Result<std::vector<ChartPictureData>> pptx_scan_slides(const PptxPackage& package) {
  // The overload called below opens its own scope, which finds this one and shares its index
  // instead of building another. The index holds positions in `parts`, so the package must not
  // change while it lives.
  const PptxPartIndexScope index(package);
  return pptx_scan_slides(package, BASE_TRY(pptx_slide_id_list(package)));
}

base::Result<std::vector<ChartPictureData>> pptx_scan_slides(const PptxPackage& package,
                                                             const std::vector<SlideEntry>& slides) {
  const PptxPartIndexScope index(package);
  std::vector<SlideChartPicture> found;
  for (const auto& slide : slides) {
    auto rels = BASE_TRY(pptx_part_rels(package, slide.part));
    auto text = pptx_package_text(package, slide.part);
    // Text that is missing, unreadable or not UTF-8 skips the slide, whereas malformed slide XML
    // ends the whole scan.
    if (!text) continue;
    auto pictures = BASE_TRY(pptx_slide_pictures(*text));
    for (const auto& pic : pictures) found.push_back(slide_chart_picture_build(slide, rels, pic));
  }
  // Chart data is read only after every slide was walked, so a slide that ends the scan does so
  // before any picture is read.
  std::vector<ChartPictureData> out;
  out.reserve(found.size());
  for (const auto& pic : found) out.push_back(pptx_picture_chart_data(package, pic));
  return out;
}

}  // namespace pelnor::pptx_file
