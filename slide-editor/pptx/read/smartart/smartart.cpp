/*
 * Reads a diagram's data model into an outline of text nodes, and sorts its layout, quick style
 * and colour identifiers into short kind names. Texts and parent links are gathered first and the
 * outline is walked afterwards from the doc point, so connections may name points in whatever
 * order the file lists them. The picture lookup repeats that walk, which makes its indices agree
 * with the node order of the finished record. The record reader joins the outline, the kinds and
 * the raw text of the related parts, and gives nothing when the outline is empty.
 */
#include "slide-editor/pptx/read/smartart/smartart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// folder and layout are the parts of a built-in identifier that vary; smartart_layout_urn puts
// "/layout/" between them. The views point at string literals, so a kind can be returned without
// copying.
struct LayoutKind {
  std::string_view kind;
  std::string_view folder;  // date folder of the built-in identifier
  std::string_view layout;
};

// The list row must stay last, because smartart_layout_urn falls back to the final row. A new row
// needs the size raised here and in kKindNames; a size larger than the number of rows would leave
// blank entries at the end, and the fallback would pick one of them.
constexpr std::array<LayoutKind, 45> kLayouts{{
    {"blockList", "2005/8", "default"},
    {"hBulletList", "2005/8", "hList1"},
    {"process", "2005/8", "process1"},
    {"chevron", "2005/8", "chevron1"},
    {"verticalProcess", "2005/8", "process2"},
    {"stepUp", "2009/3", "StepUpProcess"},
    {"cycle", "2005/8", "cycle2"},
    {"blockCycle", "2005/8", "cycle5"},
    {"radial", "2005/8", "radial1"},
    {"hierarchy", "2005/8", "hierarchy1"},
    {"pyramid", "2005/8", "pyramid1"},
    {"invertedPyramid", "2005/8", "pyramid3"},
    {"matrix", "2005/8", "matrix3"},
    {"titledMatrix", "2005/8", "matrix1"},
    {"pictureList", "2005/8", "vList4"},
    {"pictureCaption", "2005/8", "pList1"},
    {"pictureProcess", "2005/8", "hProcess10"},
    {"pictureHList", "2005/8", "pList2"},
    {"timeline", "2005/8", "hProcess11"},
    {"venn", "2005/8", "venn1"},
    {"target", "2005/8", "target1"},
    {"textCycle", "2005/8", "cycle1"},
    {"continuousCycle", "2005/8", "cycle3"},
    {"horizontalHierarchy", "2005/8", "hierarchy2"},
    {"gridMatrix", "2005/8", "matrix2"},
    {"gear", "2005/8", "gear1"},
    {"funnel", "2005/8", "funnel1"},
    {"segmentedCycle", "2005/8", "cycle8"},
    {"multidirectionalCycle", "2005/8", "cycle7"},
    {"orgChart", "2005/8", "orgChart1"},
    {"halfCircleOrgChart", "2008", "HalfCircleOrganizationChart"},
    {"nameTitleOrgChart", "2008", "NameandTitleOrganizationalChart"},
    {"verticalBoxList", "2005/8", "list1"},
    {"trapezoidList", "2005/8", "hList6"},
    {"tableList", "2005/8", "hList3"},
    {"accentProcess", "2005/8", "process3"},
    {"continuousBlockProcess", "2005/8", "hProcess9"},
    {"bendingProcess", "2005/8", "process5"},
    {"linearVenn", "2005/8", "venn3"},
    {"stackedVenn", "2005/8", "venn2"},
    {"nestedTarget", "2005/8", "target2"},
    {"cycleMatrix", "2005/8", "cycle4"},
    {"segmentedPyramid", "2005/8", "pyramid4"},
    {"pie", "2005/8", "chart3"},
    {"list", "2005/8", "vList2"},
}};

// Filled from the table at compile time, so names and rows keep the same order, and the span
// handed out by smartart_layout_kinds refers to static storage.
constexpr std::array<std::string_view, 45> kKindNames = [] {
  std::array<std::string_view, 45> out{};
  for (size_t i = 0; i < kLayouts.size(); ++i) out[i] = kLayouts[i].kind;
  return out;
}();

// The prefix of the built-in layout definitions' identifiers.
constexpr std::string_view kLayoutUrnPrefix = "urn:microsoft.com/office/officeart/";

// Substrings of "<last segment> <category>" in the order they are tried.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kLayoutHints{{
    {"gear", "gear"},
    {"funnel", "funnel"},
    {"venn", "venn"},
    {"target", "target"},
    {"timeline", "timeline"},
    {"nameandtitle", "nameTitleOrgChart"},
    {"orgchart", "orgChart"},
    {"organizationchart", "orgChart"},
    {"organizationalchart", "orgChart"},
    {"hierarchy", "hierarchy"},
    {"radial", "radial"},
    {"cycle", "cycle"},
    {"pyramid", "pyramid"},
    {"matrix", "matrix"},
    {"chevron", "chevron"},
    {"process", "process"},
    {"arrow", "process"},
}};

// Without a slash the whole identifier is the segment; after a trailing slash the segment is
// empty.
std::string_view smartart_last_segment(std::string_view id) {
  const size_t slash = id.rfind('/');
  return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An optional '+' then decimal digits, within 0..255; none otherwise.
std::optional<uint8_t> parse_u8(std::string_view s) {
  // from_chars accepts no plus sign, so one is removed by hand; a second one makes the parse fail.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint8_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Values above 255 come back as an error instead of wrapping, and the end check refuses trailing
  // characters such as "2x".
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A null element, a missing attribute and an empty value all read as "", which lets callers pass
// the result of a failed lookup straight in.
std::string attr_text(const PptxXmlElement* e, std::string_view name) {
  if (!e) return {};
  return std::string(pptx_xml_attr(*e, name).value_or(""));
}

// The first child of `e` named `name` whose attribute `attr` equals `value`.
const PptxXmlElement* child_with_attr(const PptxXmlElement& e, std::string_view name, std::string_view attr,
                                      std::string_view value) {
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* c = n.element();
    // A missing attribute compares unequal to every value, even an empty one.
    if (c && pptx_xml_is_named(*c, name) && pptx_xml_attr(*c, attr) == value) return c;
  }
  return nullptr;
}

}  // namespace

// Runs of one paragraph are joined with nothing between them, since a word may be split across
// runs. Blank paragraphs are dropped without leaving a space: "A", " " and "B" give "A B". A kept
// paragraph retains its own outer spaces.
std::string smartart_point_text(std::span<const PptxXmlNode> t_children) {
  std::string out;
  bool first = true;
  for (const PptxXmlNode& n : t_children) {
    const PptxXmlElement* p = n.element();
    if (!p || !pptx_xml_is_named(*p, "p")) continue;
    std::vector<const PptxXmlElement*> runs;
    pptx_xml_find_all(*p, "t", 0, runs);
    std::string text;
    for (const PptxXmlElement* t : runs) pptx_xml_collect_text(*t, text);
    if (xml_trim(text).empty()) continue;
    if (!first) out += ' ';
    out += text;
    first = false;
  }
  return out;
}

std::vector<SmartArtPoint> smartart_read_points(const PptxXmlElement& data_model) {
  const PptxXmlElement* pt_lst = pptx_xml_child(data_model, "ptLst");
  if (!pt_lst) return {};
  // texts also serves as the set of points that may become nodes, so a point without text still
  // gets an empty entry. For a repeated modelId the later text replaces the earlier.
  std::unordered_map<std::string, std::string> texts, titles;
  std::unordered_set<std::string> assistants;
  std::optional<std::string> doc;
  size_t read = 0;
  for (const PptxXmlNode& n : pt_lst->children) {
    const PptxXmlElement* pt = n.element();
    if (!pt || !pptx_xml_is_named(*pt, "pt")) continue;
    // Counts each pt of whatever type, so presentation points use up the same allowance as text
    // points.
    if (read++ >= kMaxDiagramPoints) break;
    const auto id = pptx_xml_attr(*pt, "modelId");
    if (!id) continue;
    // A pt without a type is an ordinary node.
    const std::string_view type = pptx_xml_attr(*pt, "type").value_or("node");
    if (type == "node" || type == "asst") {
      const PptxXmlElement* t = pptx_xml_child(*pt, "t");
      texts[std::string(*id)] = t ? smartart_point_text(t->children) : std::string();
      if (type == "asst") assistants.emplace(*id);
    } else if (type == "pres") {
      const PptxXmlElement* pr = pptx_xml_child(*pt, "prSet");
      const std::string_view name = pr ? pptx_xml_attr(*pr, "presName").value_or("") : std::string_view();
      const auto assoc = pr ? pptx_xml_attr(*pr, "presAssocID") : std::nullopt;
      // A presentation point whose name starts with titleText holds the title of the point named
      // by presAssocID. Blank titles are ignored, and of several the last one read wins.
      if (name.size() > 8 && name.starts_with("titleText") && assoc) {
        if (const PptxXmlElement* t = pptx_xml_child(*pt, "t")) {
          std::string text = smartart_point_text(t->children);
          if (!text.empty()) titles[std::string(*assoc)] = std::move(text);
        }
      }
    } else if (type == "doc") {
      // The first doc point is the root of the outline; later ones are ignored.
      if (!doc) doc = std::string(*id);
    }
  }
  if (!doc) return {};

  struct Child {
    int64_t order;
    std::string id;
  };
  std::unordered_map<std::string, std::vector<Child>> children;
  if (const PptxXmlElement* cxn_lst = pptx_xml_child(data_model, "cxnLst")) {
    size_t seen = 0;
    for (const PptxXmlNode& n : cxn_lst->children) {
      const PptxXmlElement* cxn = n.element();
      if (!cxn || !pptx_xml_is_named(*cxn, "cxn")) continue;
      if (seen++ >= kMaxDiagramConnections) break;
      const auto type = pptx_xml_attr(*cxn, "type");
      // A connection without a type counts as parent-of; other types say nothing about the outline
      // and are skipped.
      if (type && *type != "parOf") continue;
      const auto src = pptx_xml_attr(*cxn, "srcId");
      const auto dest = pptx_xml_attr(*cxn, "destId");
      // Requires the finished texts map: links to presentation points or to unknown ids end here.
      // The source is not checked, as a list under an id the walk does not reach is simply left
      // unused.
      if (!src || !dest || !texts.contains(std::string(*dest))) continue;
      children[std::string(*src)].push_back({pptx_xml_attr_i64(*cxn, "srcOrd").value_or(0), std::string(*dest)});
    }
  }
  // The sort is stable so that children with equal srcOrd, or with none and thus 0, keep their
  // file order.
  for (auto& [_, list] : children) {
    std::stable_sort(list.begin(), list.end(), [](const Child& a, const Child& b) { return a.order < b.order; });
  }

  struct Entry {
    std::string id;
    uint8_t level;  // stays at 255 once there
  };
  // An explicit stack replaces recursion, so a deeply nested data model cannot exhaust the call
  // stack.
  std::vector<Entry> stack;
  auto push_children = [&](const std::string& id, uint8_t level) {
    const auto it = children.find(id);
    if (it == children.end()) return;
    // Pushed in reverse so that the first child is popped first. If the doc has children A and B,
    // and A has child C, the walk yields A, C, B at levels 0, 1, 0.
    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) stack.push_back({c->id, level});
  };
  push_children(*doc, 0);
  std::vector<SmartArtPoint> out;
  std::unordered_set<std::string> taken;
  while (!stack.empty()) {
    Entry entry = std::move(stack.back());
    stack.pop_back();
    // Marking an id on its first visit ends loops and keeps a point with two parents only where it
    // was first reached. Once the node limit is hit, the rest of the stack is drained without
    // adding children.
    if (out.size() >= kMaxDiagramNodes || !taken.insert(entry.id).second) continue;
    SmartArtPoint point;
    point.model_id = entry.id;
    if (const auto t = texts.find(entry.id); t != texts.end()) point.node.text = t->second;
    if (const auto t = titles.find(entry.id); t != titles.end()) point.node.title = t->second;
    point.node.assistant = assistants.contains(entry.id);
    // Only the stored level is capped: a point twelve levels down is recorded as level 8, while
    // the entry goes on counting.
    point.node.level = std::min(entry.level, kMaxDiagramLevel);
    out.push_back(std::move(point));
    // Holding at 255 keeps the 8-bit level from wrapping to 0, which would make a very deep point
    // look like a top-level one.
    push_children(entry.id, entry.level == 255 ? 255 : static_cast<uint8_t>(entry.level + 1));
  }
  return out;
}

std::vector<std::pair<size_t, std::string>> smartart_picture_refs(const PptxXmlElement& data_model) {
  // The outline is read again from the same data model, so the indices returned here fit the nodes
  // built by pptx_read_smartart.
  const std::vector<SmartArtPoint> points = smartart_read_points(data_model);
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < points.size(); ++i) index.emplace(points[i].model_id, i);
  std::vector<std::pair<size_t, std::string>> out;
  const PptxXmlElement* pt_lst = pptx_xml_child(data_model, "ptLst");
  if (!pt_lst || index.empty()) return out;
  std::unordered_set<size_t> done;
  size_t scanned = 0;
  for (const PptxXmlNode& n : pt_lst->children) {
    const PptxXmlElement* pt = n.element();
    if (!pt || !pptx_xml_is_named(*pt, "pt")) continue;
    if (scanned++ >= kMaxDiagramPictureScan) break;
    if (pptx_xml_attr(*pt, "type") != "pres") continue;
    const PptxXmlElement* pr = pptx_xml_child(*pt, "prSet");
    const auto assoc = pr ? pptx_xml_attr(*pr, "presAssocID") : std::nullopt;
    if (!assoc) continue;
    const auto it = index.find(std::string(*assoc));
    if (it == index.end()) continue;
    const PptxXmlElement* blip = pptx_xml_child_path(*pt, {"spPr", "blipFill", "blip"});
    const auto embed = blip ? pptx_xml_attr(*blip, "r:embed") : std::nullopt;
    // The embed test comes first, so a presentation point without an image does not use up its
    // node's turn and a later one can still supply the picture.
    if (!embed || !done.insert(it->second).second) continue;
    out.emplace_back(it->second, std::string(*embed));
  }
  return out;
}

std::span<const std::string_view> smartart_layout_kinds() { return kKindNames; }

std::string smartart_layout_urn(std::string_view kind) {
  // Stands unless the loop finds the kind, so an unknown name yields the list layout.
  const LayoutKind* row = &kLayouts.back();  // vList2
  for (const LayoutKind& k : kLayouts) {
    if (k.kind == kind) {
      row = &k;
      break;
    }
  }
  std::string out(kLayoutUrnPrefix);
  out.append(row->folder).append("/layout/").append(row->layout);
  return out;
}

// Goes from the most specific test to the least: one special pair, the exact built-in identifiers,
// word hints, two name patterns, and finally list.
std::string_view smartart_layout_kind(std::string_view layout_id, std::string_view category) {
  const std::string segment = ascii_lower(smartart_last_segment(layout_id));
  const std::string cat = ascii_lower(category);
  // pList2 serves two kinds, told apart by category. This has to precede the table search, which
  // would answer pictureHList for the built-in identifier.
  if (segment == "plist2" && cat == "process") return "pictureProcess";
  for (const LayoutKind& k : kLayouts) {
    // Compares the identifier in its original case; only the hints below work on lower-case text.
    if (layout_id == smartart_layout_urn(k.kind)) return k.kind;
  }
  // Segment and category are searched together and the first hint in list order wins: segment
  // orgChart3 with category hierarchy gives orgChart, because that hint is tried before hierarchy.
  const std::string hay = segment + " " + cat;
  for (const auto& [needle, kind] : kLayoutHints) {
    if (hay.find(needle) != std::string::npos) return kind;
  }
  if (segment == "default") return "blockList";
  if (segment.size() >= 5 && segment.starts_with("hlist")) return "hBulletList";
  return "list";
}

// The empty result covers both a missing id and the plain simple1. Names not listed, simple5 for
// instance, end up as intense.
std::string_view smartart_style_kind(std::string_view quick_style_id) {
  const std::string_view s = smartart_last_segment(quick_style_id);
  if (s.empty() || s == "simple1") return "";
  if (s == "3d1") return "polished";
  if (s == "3d2") return "inset";
  if (s == "3d3") return "cartoon";
  if (s == "3d4") return "powder";
  if (s == "3d5") return "brick";
  if (s == "simple2" || s == "simple3") return "subtle";
  if (s == "simple4") return "outline";
  return "intense";
}

// colorful3 gives range34, accent2_4 gives accent2Grad and accent2_1 gives plain accent2. A number
// outside 2..5 after colorful, or outside 1..6 after accent, gives the empty string.
std::string smartart_color_kind(std::string_view color_id) {
  const std::string_view s = smartart_last_segment(color_id);
  if (s.size() > 8 && s.starts_with("colorful")) {
    if (const auto n = parse_u8(s.substr(8)); n && *n >= 2 && *n <= 5) {
      return "range" + std::to_string(*n) + std::to_string(*n + 1);
    }
  }
  if (!s.starts_with("accent")) return "";
  const std::string_view rest = s.substr(6);
  const size_t cut = rest.find('_');
  // With no underscore cut is npos, and substr then takes the whole remainder as the number.
  const auto n = parse_u8(rest.substr(0, cut));
  if (!n || *n < 1 || *n > 6) return "";
  if (cut != std::string_view::npos) {
    const std::string_view second = rest.substr(cut + 1);
    if (second == "3" || second == "4" || second == "5") return "accent" + std::to_string(*n) + "Grad";
  }
  return "accent" + std::to_string(*n);
}

std::optional<std::string> pptx_read_related_text_part(const PartContext& part, const PptxXmlElement& rel_ids,
                                                       const OpcPackage& package, std::string_view attr) {
  const auto id = pptx_xml_attr(rel_ids, attr);
  if (!id) return std::nullopt;
  const Relationship* rel = part.rel_by_id(*id);
  if (!rel) return std::nullopt;
  const auto bytes = opc_part_bytes(package, rel->resolved);
  // The size is tested before the copy below, so an oversized part is never duplicated in memory.
  if (!bytes || bytes->size() > kMaxDiagramPartText) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<model::SmartArt> pptx_read_smartart(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& rel_ids, const PptxXmlElement& data_model) {
  std::vector<SmartArtPoint> points = smartart_read_points(data_model);
  if (points.empty()) return std::nullopt;
  model::SmartArt out;
  out.nodes.reserve(points.size());
  // Order is kept while the model ids are dropped; from here on a node is known only by its index.
  for (SmartArtPoint& p : points) out.nodes.push_back(std::move(p.node));

  std::string category, unique_id;
  // Without a package the three texts stay unset, and the kinds rest on the doc point's attributes
  // alone.
  if (ctx.package) {
    out.layout_xml = pptx_read_related_text_part(part, rel_ids, *ctx.package, "r:lo");
    if (out.layout_xml) {
      // Layout text that does not parse is still kept; only its category and unique id are lost.
      if (auto layout = pptx_xml_parse(*out.layout_xml)) {
        if (const PptxXmlElement* cat = pptx_xml_child_path(*layout, {"catLst", "cat"})) category = attr_text(cat, "type");
        unique_id = attr_text(&*layout, "uniqueId");
      }
    }
    out.style_xml = pptx_read_related_text_part(part, rel_ids, *ctx.package, "r:qs");
    out.color_xml = pptx_read_related_text_part(part, rel_ids, *ctx.package, "r:cs");
  }
  const PptxXmlElement* pt_lst = pptx_xml_child(data_model, "ptLst");
  const PptxXmlElement* doc = pt_lst ? child_with_attr(*pt_lst, "pt", "type", "doc") : nullptr;
  const PptxXmlElement* pr = doc ? pptx_xml_child(*doc, "prSet") : nullptr;
  // The layout part's own id takes precedence over the one noted in the data model. If both are
  // missing and there is no category, the layout kind becomes list.
  out.layout_id = !unique_id.empty() ? unique_id : attr_text(pr, "loTypeId");
  out.layout_kind = std::string(smartart_layout_kind(out.layout_id, category));
  out.style_kind = std::string(smartart_style_kind(attr_text(pr, "qsTypeId")));
  out.color_kind = smartart_color_kind(attr_text(pr, "csTypeId"));
  out.from_data_model = true;
  return out;
}

}  // namespace quarvelin::pptx
