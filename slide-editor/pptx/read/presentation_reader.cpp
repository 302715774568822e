/*
 * Turns an opened PowerPoint package into a presentation model: the whole deck, one slide, some
 * slides, or the deck without picture bytes. A reader lists the slides, plans which parts it
 * needs, parses them to find where new ids may start, and then builds masters with their layouts
 * before the slides that refer to them. One context runs through all of this, handing out ids and
 * collecting media, so the order of the steps decides both. Slides outside a partial read are
 * still listed, without content, so positions hold. The finishing passes then run over the built
 * objects, and the public functions at the end differ in how they open the package and what they
 * ask for.
 */
#include "slide-editor/pptx/read/presentation_reader.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "base/fs.h"
#include "base/log.h"
#include "base/num.h"
#include "base/text.h"
#include "slide-editor/model/default_master.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/model/vocabulary.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_list_style.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/read/finishing.h"
#include "slide-editor/pptx/read/markup.h"
#include "slide-editor/pptx/read/raw_parts.h"
#include "slide-editor/pptx/read/tags.h"
#include "slide-editor/pptx/read/timing/animation.h"
#include "slide-editor/pptx/read/timing/transition.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/read/theme_reader.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

constexpr std::string_view kPresentationReaderTag = "quarvelin_pptx::read";
// Larger shape ids in the file do not move the starting point of new ids, so one huge value cannot
// use up the 32-bit range.
constexpr uint32_t kKeepBelow = 1u << 30;
constexpr size_t kMaxLayoutsPerMaster = 1'000;
// A width of 12,192,000 units, for example, is 12,192,000 / 12,700 = 960 points.
constexpr double kEmuPerPoint = 12'700;
// This is 32 MiB, or 33,554,432 bytes.
constexpr size_t kMaxFontFace = 32u << 20;

PptxError not_pptx(std::string message) { return PptxError{PptxErrorKind::NotPptx, std::move(message)}; }


// A listed slide: its part's name points into the list of slide references the read holds.
struct SlideEntry {
  // A view and not a copy, so the reference list must stay unchanged for as long as the entries
  // are in use.
  std::string_view name;
  uint32_t number = 0;
  uint32_t id = 0;
};

// The largest cNvPr id below 2^30 in a tree.
void max_shape_id(const PptxXmlElement& root, uint32_t& largest) {
  std::vector<const PptxXmlElement*> found;
  pptx_xml_find_all(root, "cNvPr", 0, found);
  for (const PptxXmlElement* e : found) {
    const auto id = pptx_xml_attr_i64(*e, "id");
    if (!id) continue;
    const uint32_t v = clamp_u32(*id);
    if (v < kKeepBelow) largest = std::max(largest, v);
  }
}

// The targets that an id list (sldMasterIdLst, sldLayoutIdLst) names through `part`.
std::vector<std::string> id_list_targets(const PptxXmlElement& root, std::string_view list, std::string_view item,
                                         const PartContext& part) {
  // A missing list gives no targets, which lets the caller fall back on the part's relationships.
  const PptxXmlElement* e = pptx_xml_child(root, list);
  if (!e) return {};
  return rel_targets_by_id(e->children, item, part);
}

model::ColorMap color_map_of(const PptxXmlElement* e) {
  return e ? color_map_read_attrs(*e) : model::ColorMap{};
}

// An override exists only where overrideClrMapping is present; a clrMapOvr with another child
// gives none.
std::optional<model::ColorMap> color_map_override(const PptxXmlElement& root) {
  const PptxXmlElement* ovr = pptx_xml_child(root, "clrMapOvr");
  const PptxXmlElement* map = ovr ? pptx_xml_child(*ovr, "overrideClrMapping") : nullptr;
  if (!map) return std::nullopt;
  return color_map_read_attrs(*map);
}

// Shapes of a cSld's first spTree, with a fresh tree state.
std::vector<model::Shape> read_tree(ReadContext& ctx, const PartContext& part, const PptxXmlElement* c_sld,
                                    ShapeTreeState& state) {
  const PptxXmlElement* tree = c_sld ? pptx_xml_child(*c_sld, "spTree") : nullptr;
  if (!tree) return {};
  return pptx_read_shape_tree(ctx, part, state, *tree, 0);
}

// What reads of one slide at a time keep for the next: the parsed trees of the parts slides
// share, and the contexts built on them (part name as asked -> context).
struct SharedParts {
  PartCache trees;
  std::unordered_map<std::string, std::shared_ptr<const PartContext>> contexts;
  // Theme parts by key: the part parsed as theme_for_master parses it, and its context.
  std::unordered_map<std::string, std::pair<std::shared_ptr<const PptxXmlElement>, std::shared_ptr<const PartContext>>>
      themes;
  // The themes read from them that took no id and registered no media: such a read gives the same
  // theme to every slide's read, as every read reaches its master's theme in the same state.
  std::unordered_map<std::string, model::Theme> theme_models;
  // The presentation part's list of slides, and each one's part key.
  std::optional<std::vector<SlideRef>> slide_refs;
  // Built once together with slide_refs, one key per reference, so both share the same positions.
  std::vector<std::string> slide_keys;
  // Whether the package holds each of them, as of the package's presence_changes() count.
  std::vector<char> slide_present;
  uint64_t present_as_of = 0;
  // The places of the slides found among the listed ones (SlideIds), as the reads found them
  // when the package's presence_changes() count was `places_as_of`.
  std::shared_ptr<const SlideIds::Places> slide_places;
  uint64_t places_as_of = 0;
  // The slides listed without being read, by position: one no longer held by the read that
  // gave it is given again by the next, with that read's id, number and layout.
  std::vector<std::shared_ptr<model::Slide>> listed;
};

// Serves a single run: at the end the outcome and the collected media are moved out of it. The
// package, the set of slide keys and the shared parts are held by reference or pointer, so their
// owner must keep them alive for the whole run.
class Reader {
 public:
  // With `only_slide`, reads what that slide needs (pptx_read_presentation_slide). Without
  // `picture_bytes`, pictures are registered without their bytes (pptx_read_presentation_text).
  // The package must outlive the reader.
  // With `shared`, the parsed trees and contexts of the parts other than the slide's own are
  // taken from it and kept in it, for the reads of other slides of the package.
  Reader(const OpcPackage& package, std::optional<uint64_t> only_slide = std::nullopt, bool picture_bytes = true,
         SharedParts* shared = nullptr)
      : package_(package), only_slide_(only_slide), shared_(shared) {
    ctx_.picture_bytes = picture_bytes;
  }
  // Reads the slides of these part keys with what they need, the others listed empty
  // (pptx_read_presentation_slides_text).
  Reader(const OpcPackage& package, const std::unordered_set<std::string>& slide_keys, bool picture_bytes)
      : package_(package), some_keys_(&slide_keys) {
    ctx_.picture_bytes = picture_bytes;
  }

  std::expected<ReadOutcome, PptxError> run();

  // After a read of one slide: the parts inflated for that slide alone (its part and what its
  // shapes reached), where the presentation part, masters, layouts and themes are shared.
  const std::vector<std::string>& slide_only_parts() const { return slide_only_; }

 private:
  // What a read parses before it reads anything, and the masters it reads (of those listed, in
  // their order).
  struct ReadPlan {
    std::vector<std::string> parts;
    std::vector<std::string> masters;
  };
  // Every master, its layouts and every listed slide.
  ReadPlan plan_whole(const std::vector<std::string>& masters);
  // The one slide's part, its layout's and its master's (into one_); the master read is the
  // slide's layout's when the presentation lists it, else the first.
  ReadPlan plan_one_slide(const std::vector<std::string>& masters);
  // Of a read of some slides: their parts, their layouts (into some_layouts_) and the masters they name
  // among `masters` (the first when one names none listed).
  ReadPlan plan_some_slides(const std::vector<std::string>& masters);
  // Parses the plan's parts, each once, and starts the read's ids after the largest shape id in them.
  void pre_read(const std::vector<std::string>& parts);
  // The listed slides, into slides_.
  void list_slides(const PptxXmlElement& root, const PartContext& main_part);
  // Gives each listed slide the read finds its id, and leaves the others out of slides_ (each
  // logged as skipped).
  void set_slide_ids();
  // What the presentation part itself gives: custom show names, sizes, the first slide's number,
  // the default text style and the table styles.
  void read_presentation_part(const PptxXmlElement& root, const PartContext& main_part);
  void read_masters(const std::vector<std::string>& masters);
  std::optional<model::SlideLayout> read_layout(const std::string& name);
  // The slides; of a read of one slide, noting the parts inflated for that slide alone.
  void read_planned_slides(const PartContext& presentation_part);
  void read_slides(const PartContext& presentation_part);
  void read_presentation_lists(const PptxXmlElement& root, const PartContext& main_part,
                               const std::vector<Relationship>& package_rels);
  model::SlideMasterPtr read_side_master(const std::string& name, bool handout);
  std::vector<model::EmbeddedFont> read_embedded_fonts(const PptxXmlElement& root, const PartContext& main_part);
  std::optional<model::TextBody> read_notes(const PartContext& slide_part);
  std::vector<model::Comment> read_comments(const PartContext& slide_part, const PartContext& presentation_part);

  // The one slide's part, its layout's and its master's (keys; empty: none).
  struct OneSlide {
    std::string slide, layout, master;
  };
  // Whether slide part `key` is one a read of some slides leaves unread.
  bool left_unread(const std::string& key) const { return some_keys_ && !some_keys_->contains(key); }
  // A read of one slide or of some: the slides not read are listed, and lists and notes are not read.
  bool partial() const { return only_slide_ || some_keys_; }
  // The part parsed (pptx_read_part_resolved), or null.
  std::shared_ptr<const PptxXmlElement> parsed(const std::string& name);
  // The context of part `name` parsed into `root` (part_context_build).
  std::shared_ptr<const PartContext> context(const std::string& name, const PptxXmlElement& root);
  // Whether the package holds the part of each slide of slides_ (OpcPackage::has); kept in the
  // shared parts when there are some, else in the reader.
  const std::vector<char>& slides_present();
  // Whether the shared parts hold a part key for each slide of slides_, in its order.
  bool shares_slide_keys() const { return shared_ && shared_->slide_keys.size() == slides_.size(); }
  // theme_for_master, its parsed part kept in `shared_` when there is one.
  model::Theme master_theme(const PartContext& master_part);

  const OpcPackage& package_;
  std::optional<uint64_t> only_slide_;
  // Of a read of some slides: their part keys, and their layouts' keys.
  const std::unordered_set<std::string>* some_keys_ = nullptr;
  // Filled while planning and used again in read_masters to pick each master's layouts.
  std::unordered_set<std::string> some_layouts_;
  std::vector<std::string> slide_only_;
  SharedParts* shared_ = nullptr;
  OneSlide one_;
  // Trees by part key, filled by pre_read. A part that is absent here counts as missing or
  // unreadable in the later steps.
  PartCache cache_;
  // Passed to the part readers; its id counter and media list grow as they run, so a change in the
  // order of reads changes the ids given.
  ReadContext ctx_;
  ReadOutcome out_;
  std::vector<SlideRef> own_refs_;  // the slide list, when no shared parts keep it
  std::vector<SlideEntry> slides_;
  std::vector<char> present_;  // slides_present of a read without shared parts
  // Layout part key to model id, across all masters. It links slides to their layouts and keeps a
  // layout named by two masters from being read twice.
  std::unordered_map<std::string, uint32_t> layout_ids_;
  // The number a slide has in the file's list to the id given here; sections are resolved through
  // it after the slides are read.
  std::unordered_map<uint32_t, uint32_t> slide_ids_by_number_;
  BuildingParts building_;  // the masters and slides above, changeable until the read ends
};

// The order matters. Slides are listed before planning, which walks them; planning sets one_,
// which parsed() needs so as not to share the slide's own tree; pre_read sets the id counter
// before the first id is taken; masters fill layout_ids_ before slides look there; and the lists
// come after the slides because sections need their ids.
std::expected<ReadOutcome, PptxError> Reader::run() {
  const std::vector<Relationship> package_rels = opc_read_part_rels(package_, "");
  const Relationship* office = relationship_by_kind(package_rels, "officeDocument");
  // A package that does not name its main part is tried at the usual path.
  const std::string main_name = office ? office->resolved : "ppt/presentation.xml";
  const auto root = parsed(main_name);
  if (!root) return std::unexpected(not_pptx("missing or unreadable " + main_name));
  // The local name is compared, so the prefix the file uses for the namespace does not matter.
  if (pptx_xml_local_name(*root) != "presentation") {
    return std::unexpected(not_pptx(main_name + " is not a presentation part"));
  }
  const auto main_context = context(main_name, *root);
  const PartContext& main_part = *main_context;

  std::vector<std::string> masters = id_list_targets(*root, "sldMasterIdLst", "sldMasterId", main_part);
  // A presentation without a usable master list still gets the masters its relationships lead to.
  if (masters.empty()) rels_targets_by_type(main_part.rels(), "slideMaster", masters);
  list_slides(*root, main_part);
  const ReadPlan plan =
      only_slide_ ? plan_one_slide(masters) : some_keys_ ? plan_some_slides(masters) : plan_whole(masters);
  pre_read(plan.parts);
  set_slide_ids();
  read_presentation_part(*root, main_part);
  read_masters(plan.masters);
  read_planned_slides(main_part);
  model::Presentation& p = out_.presentation;
  if (!partial()) read_presentation_lists(*root, main_part, package_rels);
  pptx_finish_presentation(p, building_);
  // Reading fonts may register media, so it has to happen before the media list is moved out
  // below.
  p.embedded_fonts = read_embedded_fonts(*root, main_part);

  p.media = std::move(ctx_.media);
  p.last_id = ctx_.next_id;
  model::presentation_max_shape_id(p);
  return std::move(out_);
}

// With shared parts the reference list is read by the first read and reused by later ones. Without
// a sldIdLst the presentation simply has no slides.
void Reader::list_slides(const PptxXmlElement& root, const PartContext& main_part) {
  const PptxXmlElement* list = pptx_xml_child(root, "sldIdLst");
  if (!list) return;
  const std::vector<SlideRef>* refs = shared_ && shared_->slide_refs ? &*shared_->slide_refs : nullptr;
  if (!refs) {
    std::vector<SlideRef> read = presentation_read_slide_refs(list->children, main_part);
    // Both branches store the list before pointing at it, since slides_ keeps views of its names
    // until the run ends.
    refs = shared_ ? &shared_->slide_refs.emplace(std::move(read)) : &(own_refs_ = std::move(read));
    if (shared_) {
      for (const SlideRef& ref : *refs) shared_->slide_keys.push_back(opc_part_key(ref.target));
    }
  }
  slides_.reserve(refs->size());
  // The reference's id becomes the entry's number; the entry's own id stays 0 until set_slide_ids
  // gives it one.
  for (const SlideRef& ref : *refs) slides_.push_back({ref.target, ref.id, 0});
}

void Reader::pre_read(const std::vector<std::string>& parts) {
  uint32_t largest = 0;
  for (const std::string& name : parts) {
    std::string key = opc_part_key(name);
    // A part named twice, such as a slide listed twice, is parsed and scanned once.
    if (cache_.contains(key)) continue;
    auto part = parsed(name);
    // An unreadable part is no error here. It stays out of cache_, and the step that wants it
    // skips it or uses a substitute.
    if (!part) continue;
    max_shape_id(*part, largest);
    cache_.emplace(std::move(key), std::move(part));
  }
  ctx_.package = &package_;
  // If the largest id found is 57 the counter is set to 57; if no part gives one it is set to 1.
  ctx_.next_id = largest == 0 ? 1 : largest;
  ctx_.keep_chart_parts = !partial();
}

// Drops the slides that cannot be given and numbers the rest, compacting slides_ in place. For A,
// B, C with B missing, A stays at place 0, C moves to place 1, B goes into skipped_slides, and the
// places become A to 0 and C to 1.
void Reader::set_slide_ids() {
  // The slides found: of a read of one slide or of some, a slide listed and not read is found
  // where the package holds its part; a slide read, where its part was parsed.
  static const std::vector<char> kNone;
  // A partial read does not parse its unread slides, so it asks the package whether they exist. A
  // whole read has tried each slide and needs no such list.
  const std::vector<char>& in_package = partial() ? slides_present() : kNone;
  const bool reuse = shares_slide_keys();
  // With the slide's own part parsed, the slides found are those the package holds, and the
  // places the read before found for them serve while it holds the same slides.
  const bool as_held = reuse && only_slide_ && !one_.slide.empty() && cache_.contains(one_.slide);
  std::shared_ptr<const SlideIds::Places> places;
  // slides_present() has just brought present_as_of up to date, so equal counts mean that the
  // package holds the same slides as when the places were made.
  if (as_held && shared_->slide_places && shared_->places_as_of == shared_->present_as_of) {
    places = shared_->slide_places;
  }
  SlideIds::Places found;
  // The slides found are kept in place, in their order.
  size_t kept = 0;
  std::string own_key;
  for (size_t i = 0; i < slides_.size(); ++i) {
    const SlideEntry& s = slides_[i];
    bool present = true;
    if (as_held) {
      present = in_package[i] != 0;
    } else {
      // This branch fills own_key whenever there are no shared keys. The other branch implies
      // shared keys, so the map below always has a valid key to use.
      const std::string& key = reuse ? shared_->slide_keys[i] : (own_key = opc_part_key(s.name));
      const bool listed_only = (only_slide_ && key != one_.slide) || left_unread(key);
      present = listed_only ? in_package[i] != 0 : cache_.contains(key);
    }
    if (!present) {
      base::logf(kPresentationReaderTag, "pptx: slide {} is missing or unreadable; skipped", s.name);
      out_.skipped_slides.emplace_back(s.name);
      continue;
    }
    // If a slide is listed twice, the later place replaces the earlier one under the same key.
    if (!places) found[reuse ? shared_->slide_keys[i] : own_key] = static_cast<uint32_t>(kept);
    // kept never passes i, so this overwrites only entries that were already looked at, or the
    // entry itself.
    slides_[kept] = s;
    slides_[kept++].id = ctx_.take_id();
  }
  slides_.resize(kept);
  if (!places) {
    places = std::make_shared<const SlideIds::Places>(std::move(found));
    if (as_held) {
      shared_->slide_places = places;
      shared_->places_as_of = shared_->present_as_of;
    }
  }
  // Nothing else takes an id inside the loop above, so the kept slides get theirs back to back.
  // The first of them goes along with the places, or 0 when there are no slides.
  ctx_.slide_ids = {std::move(places), slides_.empty() ? 0 : slides_.front().id};
}

// Runs before masters and slides, since it starts the presentation afresh and fills parts of ctx_,
// the custom show names and table style ids, that the context carries into later reads.
void Reader::read_presentation_part(const PptxXmlElement& root, const PartContext& main_part) {
  if (const PptxXmlElement* shows = pptx_xml_child(root, "custShowLst")) {
    for (const PptxXmlNode& n : shows->children) {
      const PptxXmlElement* show = n.element();
      if (!show || !pptx_xml_is_named(*show, "custShow")) continue;
      const auto id = pptx_xml_attr(*show, "id");
      const auto name = pptx_xml_attr(*show, "name");
      // The names are kept by id because the show settings refer to a custom show by its id.
      if (id && name) ctx_.custom_show_names[std::string(*id)] = std::string(*name);
    }
  }

  model::Presentation& p = out_.presentation;
  // A new presentation's defaults; the file gives the masters, media and text style.
  p = model::Presentation{};

  auto size_of = [&](std::string_view element, double& w, double& h, double dw, double dh) {
    const PptxXmlElement* e = pptx_xml_child(root, element);
    // Without the element the new presentation's own sizes stay; the fallback values serve an
    // element whose attribute is missing or out of range.
    if (!e) return;
    auto read = [&](std::string_view attr, double fallback) {
      const auto v = pptx_xml_attr_i64(*e, attr);
      if (!v) return fallback;
      const double pt = static_cast<double>(*v) / kEmuPerPoint;
      // Width and height are judged separately. With cx 9,144,000 and cy 0, the width is 720
      // points and the height takes its fallback, because 0 is below 1 point.
      return std::isfinite(pt) && pt >= 1 && pt <= 20'000 ? pt : fallback;
    };
    w = read("cx", dw);
    h = read("cy", dh);
  };
  size_of("sldSz", p.slide_width, p.slide_height, 960, 540);
  size_of("notesSz", p.notes_width, p.notes_height, 540, 720);
  const auto first = pptx_xml_attr_i64(root, "firstSlideNum");
  // Out-of-range numbers are pulled to the nearest limit: -3 becomes 0 and 12,000 becomes 9,999. A
  // missing attribute means 1.
  p.first_slide_number = first ? static_cast<uint32_t>(std::clamp<int64_t>(*first, 0, 9'999)) : 1;
  if (const PptxXmlElement* style = pptx_xml_child(root, "defaultTextStyle")) {
    p.default_text_style = dml_read_list_style(ctx_, main_part, *style);
  }
  if (const Relationship* rel = relationship_by_kind(main_part.rels(), "tableStyles")) {
    if (const auto styles = parsed(rel->resolved)) {
      const auto styles_context = context(rel->resolved, *styles);
      const PartContext& part = *styles_context;
      p.table_styles = table_styles_read_list(styles->children, ctx_, part);
      // The ids are replaced and not added to, so after a readable style part the context lists
      // exactly the styles in the model.
      ctx_.table_style_ids.clear();
      for (const model::TableStyle& style : p.table_styles) ctx_.table_style_ids.push_back(style.id);
    }
  }
}

void Reader::read_planned_slides(const PartContext& presentation_part) {
  if (!only_slide_) {
    read_slides(presentation_part);
    return;
  }
  // The parts inflated from here on are the slide's alone: the masters and layouts were read.
  package_.note_inflated();
  read_slides(presentation_part);
  slide_only_ = package_.take_inflated();
  if (!one_.slide.empty()) {
    // The slide's part and its relationships were already inflated during planning and parsing,
    // before the noting began, so they are added by hand.
    slide_only_.push_back(one_.slide);
    slide_only_.push_back(opc_part_key(opc_rels_part_name(one_.slide)));
  }
}

// The shared answer is rebuilt when its length differs from the slide list or when the package's
// count of presence changes has moved on. Without shared keys each call asks the package again.
const std::vector<char>& Reader::slides_present() {
  const bool reuse = shares_slide_keys();
  if (!reuse) {
    present_.clear();
    present_.reserve(slides_.size());
    for (const SlideEntry& s : slides_) present_.push_back(package_.has(s.name));
    return present_;
  }
  if (shared_->slide_present.size() != slides_.size() || shared_->present_as_of != package_.presence_changes()) {
    shared_->slide_present.clear();
    for (const std::string& key : shared_->slide_keys) shared_->slide_present.push_back(package_.has_key(key));
    shared_->present_as_of = package_.presence_changes();
  }
  return shared_->slide_present;
}

// The single slide's own tree is never put among the shared ones, since later reads are for other
// slides. A failed read is not remembered, so asking again tries the part again.
std::shared_ptr<const PptxXmlElement> Reader::parsed(const std::string& name) {
  std::string key = opc_part_key(name);
  if (shared_) {
    if (const auto it = shared_->trees.find(key); it != shared_->trees.end()) return it->second;
  }
  auto part = pptx_read_part_resolved(package_, name);
  if (!part) return nullptr;
  auto tree = std::make_shared<const PptxXmlElement>(std::move(*part));
  if (shared_ && key != one_.slide) shared_->trees.emplace(std::move(key), tree);
  return tree;
}

// Kept under the name as given, not under its part key, so two spellings of one name build two
// contexts. On a hit, root is not used.
std::shared_ptr<const PartContext> Reader::context(const std::string& name, const PptxXmlElement& root) {
  const bool share = shared_ && opc_part_key(name) != one_.slide;
  if (share) {
    if (const auto it = shared_->contexts.find(name); it != shared_->contexts.end()) return it->second;
  }
  auto built = std::make_shared<const PartContext>(part_context_build(package_, name, root));
  if (share) shared_->contexts.emplace(name, built);
  return built;
}

model::Theme Reader::master_theme(const PartContext& master_part) {
  // Without shared parts there is nothing to keep, so the common theme function does the work.
  if (!shared_) return theme_for_master(ctx_, master_part);
  const Relationship* rel = relationship_by_kind(master_part.rels(), "theme");
  if (!rel) return model::theme_default();
  const std::string key = opc_part_key(rel->resolved);
  auto it = shared_->themes.find(key);
  if (it == shared_->themes.end()) {
    auto root = opc_read_xml_part(package_, rel->resolved);
    // A missing or unreadable theme gives the default one, and nothing is stored for it.
    if (!root) return model::theme_default();
    auto tree = std::make_shared<const PptxXmlElement>(std::move(*root));
    auto part = std::make_shared<const PartContext>(part_context_build(package_, rel->resolved, *tree));
    // The tree and the context built on it are stored as a pair, so both live as long as the
    // entry.
    it = shared_->themes.emplace(key, std::pair{std::move(tree), std::move(part)}).first;
  }
  if (const auto read = shared_->theme_models.find(key); read != shared_->theme_models.end()) return read->second;
  const size_t media = ctx_.media.size();
  const uint32_t next_id = ctx_.next_id;
  model::Theme theme = theme_read(ctx_, *it->second.second, *it->second.first);
  // A theme is kept only if its read took no id and added no media. A copy of one that did would
  // point to ids and media that belong to another presentation.
  if (ctx_.media.size() == media && ctx_.next_id == next_id) shared_->theme_models.emplace(key, theme);
  return theme;
}

// Parts are the masters, then their layouts by relationship, then the slides. All of them are
// parsed before building starts, so the largest shape id takes account of each one.
Reader::ReadPlan Reader::plan_whole(const std::vector<std::string>& masters) {
  ReadPlan plan{masters, masters};
  for (const std::string& master : masters) {
    rels_targets_by_type(opc_read_part_rels(package_, master), "slideLayout", plan.parts);
  }
  for (const SlideEntry& s : slides_) plan.parts.emplace_back(s.name);
  return plan;
}

// Follows the relationships from slide to layout to master without parsing any of the three. An
// index past the last slide leaves one_.slide empty, and then each slide is merely listed.
Reader::ReadPlan Reader::plan_one_slide(const std::vector<std::string>& masters) {
  OneSlide& one = one_;
  uint64_t n = 0;
  const std::vector<char>& present = slides_present();
  for (size_t i = 0; i < slides_.size(); ++i) {
    if (!present[i]) continue;
    // Only slides the package holds are counted. With A missing from A, B, C, index 1 means C,
    // which agrees with the positions left after set_slide_ids drops A.
    if (n++ == *only_slide_) {
      one.slide = opc_part_key(slides_[i].name);
      break;
    }
  }
  if (!one.slide.empty()) {
    const std::vector<Relationship> rels = opc_read_part_rels(package_, one.slide);
    // An external target is not a part of the package and counts as no layout.
    if (const Relationship* rel = relationship_by_kind(rels, "slideLayout"); rel && !rel->external) {
      one.layout = opc_part_key(rel->resolved);
    }
  }
  if (!one.layout.empty()) {
    const std::vector<Relationship> rels = opc_read_part_rels(package_, one.layout);
    if (const Relationship* rel = relationship_by_kind(rels, "slideMaster"); rel && !rel->external) {
      one.master = opc_part_key(rel->resolved);
    }
  }
  const bool listed = std::any_of(masters.begin(), masters.end(),
                                  [&](const std::string& m) { return opc_part_key(m) == one.master; });
  // A layout whose master the presentation does not list, or a slide without a layout, falls back
  // on the first listed master.
  if (!listed) one.master = masters.empty() ? std::string() : opc_part_key(masters.front());
  ReadPlan plan;
  for (const std::string* key : {&one.master, &one.layout, &one.slide}) {
    if (!key->empty()) plan.parts.push_back(*key);
  }
  for (const std::string& m : masters) {
    if (opc_part_key(m) == one.master) plan.masters = {m};
  }
  if (plan.masters.empty() && !masters.empty()) plan.masters = {masters.front()};
  return plan;
}

// Does for several slides what plan_one_slide does for one, gathering layouts and masters in sets
// so that slides that share them add them once.
Reader::ReadPlan Reader::plan_some_slides(const std::vector<std::string>& masters) {
  std::vector<std::string> names;
  std::unordered_set<std::string> wanted_masters;
  bool unlisted = false;  // a slide whose layout names no listed master takes the first
  const std::vector<char>& present = slides_present();
  for (size_t i = 0; i < slides_.size(); ++i) {
    std::string key = opc_part_key(slides_[i].name);
    // Slides that are absent or not asked for add no layout and no master.
    if (!present[i] || left_unread(key)) continue;
    std::string layout, master;
    const std::vector<Relationship> rels = opc_read_part_rels(package_, key);
    if (const Relationship* rel = relationship_by_kind(rels, "slideLayout"); rel && !rel->external) {
      layout = opc_part_key(rel->resolved);
    }
    if (!layout.empty()) {
      const std::vector<Relationship> layout_rels = opc_read_part_rels(package_, layout);
      if (const Relationship* rel = relationship_by_kind(layout_rels, "slideMaster"); rel && !rel->external) {
        master = opc_part_key(rel->resolved);
      }
      some_layouts_.insert(layout);
    }
    const bool listed = std::any_of(masters.begin(), masters.end(),
                                    [&](const std::string& m) { return opc_part_key(m) == master; });
    if (listed) {
      wanted_masters.insert(std::move(master));
    } else {
      unlisted = true;
    }
    names.push_back(std::move(key));
  }
  ReadPlan plan;
  for (size_t i = 0; i < masters.size(); ++i) {
    // The presentation's order of masters is kept. If the slides use only the third of three, the
    // plan holds that one; if another slide names no listed master, it holds the first and the
    // third.
    if ((i == 0 && (unlisted || wanted_masters.empty())) || wanted_masters.contains(opc_part_key(masters[i]))) {
      plan.masters.push_back(masters[i]);
    }
  }
  plan.parts = plan.masters;
  // The set has no fixed order, which does no harm: pre_read only parses these parts and takes the
  // largest id among them.
  plan.parts.insert(plan.parts.end(), some_layouts_.begin(), some_layouts_.end());
  plan.parts.insert(plan.parts.end(), names.begin(), names.end());
  return plan;
}

// Builds each master from its parsed tree and adds its layouts. On return there is at least one
// master and each has at least one layout, which read_slides relies on.
void Reader::read_masters(const std::vector<std::string>& masters) {
  model::Presentation& p = out_.presentation;
  for (const std::string& name : masters) {
    const auto it = cache_.find(opc_part_key(name));
    // A master that could not be parsed is passed over, and the others still load.
    if (it == cache_.end()) {
      base::logf(kPresentationReaderTag, "pptx: master {} missing; skipped", name);
      continue;
    }
    const PptxXmlElement& root = *it->second;
    const auto master_context = context(name, root);
    const PartContext& part = *master_context;
    auto master = std::make_shared<model::SlideMaster>();
    master->preserve = pptx_xml_attr_bool(root, "preserve") == kTrue;
    master->theme = master_theme(part);
    master->id = ctx_.take_id();
    master->color_map = color_map_of(pptx_xml_child(root, "clrMap"));
    if (const PptxXmlElement* c_sld = pptx_xml_child(root, "cSld")) {
      master->name = std::string(pptx_xml_attr(*c_sld, "name").value_or(""));
      if (auto bg = pptx_read_background(ctx_, part, c_sld->children)) master->background = std::move(*bg);
      ShapeTreeState state;
      master->shapes = read_tree(ctx_, part, c_sld, state);
    }
    // An unnamed master takes its theme's name.
    if (master->name.empty()) master->name = master->theme.name;
    if (const PptxXmlElement* styles = pptx_xml_child(root, "txStyles")) {
      if (const PptxXmlElement* e = pptx_xml_child(*styles, "titleStyle")) master->title_style = dml_read_list_style(ctx_, part, *e);
      if (const PptxXmlElement* e = pptx_xml_child(*styles, "bodyStyle")) master->body_style = dml_read_list_style(ctx_, part, *e);
      if (const PptxXmlElement* e = pptx_xml_child(*styles, "otherStyle")) master->other_style = dml_read_list_style(ctx_, part, *e);
    }
    std::vector<std::string> layouts = id_list_targets(root, "sldLayoutIdLst", "sldLayoutId", part);
    {
      std::unordered_set<std::string> listed;
      for (const std::string& l : layouts) listed.insert(opc_part_key(l));
      for (const Relationship& r : part.rels()) {
        // Layouts known only by relationship go after the listed ones. insert() reports whether
        // the key is new, which also drops repeats among the relationships.
        if (r.kind == "slideLayout" && listed.insert(opc_part_key(r.resolved)).second) layouts.push_back(r.resolved);
      }
    }
    if (layouts.size() > kMaxLayoutsPerMaster) layouts.resize(kMaxLayoutsPerMaster);
    if (only_slide_ && !layouts.empty()) {
      // The slide's layout when this master has it, else the first (which the slide then takes).
      std::string chosen = layouts.front();
      for (const std::string& l : layouts) {
        if (opc_part_key(l) == one_.layout) chosen = l;
      }
      // Other layouts of this master are left out, since one slide can use only one of them.
      layouts = {chosen};
      // Planning parsed the slide's own layout. When the first layout stands in for it, that one
      // may not have been parsed yet and would otherwise be skipped as missing.
      if (opc_part_key(chosen) != one_.layout && !cache_.contains(opc_part_key(chosen))) {
        if (auto tree = parsed(chosen)) cache_.emplace(opc_part_key(chosen), std::move(tree));
      }
    } else if (some_keys_ && !layouts.empty()) {
      // The slides' layouts that this master has, else its first (which a slide without one takes).
      std::vector<std::string> chosen;
      for (const std::string& l : layouts) {
        if (some_layouts_.contains(opc_part_key(l))) chosen.push_back(l);
      }
      // A master without a wanted layout still keeps one, so that it has something real to offer
      // before a blank is made up.
      if (chosen.empty()) chosen = {layouts.front()};
      for (const std::string& l : chosen) {
        if (cache_.contains(opc_part_key(l))) continue;
        if (auto tree = parsed(l)) cache_.emplace(opc_part_key(l), std::move(tree));
      }
      layouts = std::move(chosen);
    }
    for (const std::string& layout_name : layouts) {
      // A layout named by more than one master stays with the first that reads it.
      if (layout_ids_.contains(opc_part_key(layout_name))) continue;
      auto layout = read_layout(layout_name);
      if (!layout) continue;
      // Slides find their layout through this entry, by part key.
      layout_ids_[opc_part_key(layout_name)] = layout->id;
      master->layouts.push_back(std::move(*layout));
    }
    // Happens when no layout is named, when none can be read, or when all were taken by an earlier
    // master.
    if (master->layouts.empty()) {
      model::SlideLayout blank;
      blank.id = ctx_.take_id();
      blank.name = "Blank";
      blank.kind = model::LayoutType::kBlank;
      master->layouts.push_back(std::move(blank));
    }
    master->extension_xml = pptx_keep_ext_list(root, part);
    // The same object goes into both lists; the finishing passes change it through building_ while
    // the presentation refers to it.
    building_.masters.push_back(master);
    p.masters.push_back(std::move(master));
  }
  if (p.masters.empty()) {
    base::log(kPresentationReaderTag, "pptx: no readable slide master; using a default one");
    model::MasterBuild built = model::master_default_build(p.slide_width, p.slide_height, model::theme_default(), ctx_.next_id);
    // 200 ids are set aside after the built master. Close to the top of the range the counter
    // stops at UINT32_MAX, where adding would wrap round to small ids already in use.
    ctx_.next_id = ctx_.next_id >= UINT32_MAX - 200 ? UINT32_MAX : ctx_.next_id + 200;
    auto master = std::make_shared<model::SlideMaster>(std::move(built.master));
    building_.masters.push_back(master);
    p.masters.push_back(std::move(master));
  }
}

// Gives none when the layout was not parsed, and takes an id only after that check, so a missing
// layout uses none up.
std::optional<model::SlideLayout> Reader::read_layout(const std::string& name) {
  const auto it = cache_.find(opc_part_key(name));
  if (it == cache_.end()) return std::nullopt;
  const PptxXmlElement& root = *it->second;
  const auto layout_context = context(name, root);
  const PartContext& part = *layout_context;
  model::SlideLayout layout;
  layout.id = ctx_.take_id();
  // A layout without a type attribute is treated as a custom one.
  layout.kind = model::layout_type_parse(pptx_xml_attr(root, "type").value_or("cust"));
  // Comparing with kFalse makes a missing attribute mean yes, while comparing with kTrue, as for
  // preserve below, makes it mean no.
  layout.show_master_shapes = pptx_xml_attr_bool(root, "showMasterSp") != kFalse;
  layout.preserve = pptx_xml_attr_bool(root, "preserve") == kTrue;
  if (const PptxXmlElement* c_sld = pptx_xml_child(root, "cSld")) {
    layout.name = std::string(pptx_xml_attr(*c_sld, "name").value_or(""));
    if (auto bg = pptx_read_background(ctx_, part, c_sld->children)) layout.background = std::move(*bg);
    ShapeTreeState state;
    layout.shapes = read_tree(ctx_, part, c_sld, state);
  }
  layout.color_map_override = color_map_override(root);
  layout.extension_xml = pptx_keep_ext_list(root, part);
  return layout;
}

// Puts one slide in both lists for each entry of slides_, read or merely listed, so positions
// match the file's list less the skipped slides.
void Reader::read_slides(const PartContext& presentation_part) {
  model::Presentation& p = out_.presentation;
  // read_masters guarantees that both front() calls have something to return. Slides without a
  // known layout get this one.
  const uint32_t first_layout = p.masters.front()->layouts.front().id;
  // Each slide tree is released after its last reading (a slide may be listed twice).
  std::unordered_map<std::string, size_t> uses;
  if (!only_slide_) {
    for (const SlideEntry& entry : slides_) ++uses[opc_part_key(entry.name)];
  }
  p.slides.reserve(slides_.size());
  building_.slides.reserve(slides_.size());
  uint64_t position = 0;
  for (const SlideEntry& entry : slides_) {
    // position advances only in a read of one slide, as part of this test. It must run once per
    // entry, and the shared list below depends on it.
    const bool listed_only =
        (only_slide_ && position++ != *only_slide_) || (some_keys_ && left_unread(opc_part_key(entry.name)));
    const std::string key = listed_only ? std::string() : opc_part_key(entry.name);
    // The second test covers a wanted slide that could not be parsed. If B of A, B, C is asked for
    // and dropped, C moves to B's position without a tree; it is listed, where cache_.at() would
    // throw.
    if (listed_only || (partial() && !cache_.contains(key))) {
      // Listed, not read (the numbers' table serves only whole reads).
      std::shared_ptr<model::Slide> slide;
      if (shared_) {
        if (shared_->listed.size() < slides_.size()) shared_->listed.resize(slides_.size());
        // Shared parts occur only in reads of one slide, where position was already advanced, so
        // position - 1 is this entry's place.
        std::shared_ptr<model::Slide>& kept = shared_->listed[position - 1];
        // A count of 1 means that no earlier presentation holds the slide any more, so it may be
        // given new values. Otherwise a new one is made and the held one stays unchanged.
        if (!kept || kept.use_count() != 1) kept = std::make_shared<model::Slide>();
        slide = kept;
      } else {
        slide = std::make_shared<model::Slide>();
      }
      slide->id = entry.id;
      slide->number = entry.number;
      slide->layout_id = first_layout;
      if (!only_slide_) slide_ids_by_number_[entry.number] = entry.id;
      building_.slides.push_back(slide);
      p.slides.push_back(std::move(slide));
      continue;
    }
    // Entries that reach this line have a tree: set_slide_ids dropped the unparsed slides of a
    // whole read, and the test above caught those of a partial one.
    const PptxXmlElement& root = *cache_.at(key);
    const PartContext part = part_context_build(package_, entry.name, root);
    // One state serves the shape tree, the controls and the timing of this slide, so they must be
    // read in that order: the timing is read against what the shapes left in it.
    ShapeTreeState state;
    auto slide = std::make_shared<model::Slide>();
    slide->id = entry.id;
    slide->number = entry.number;
    slide->layout_id = first_layout;
    if (const Relationship* rel = relationship_by_kind(part.rels(), "slideLayout")) {
      // A layout that was not read has no entry here, and the slide keeps the first layout.
      if (const auto it = layout_ids_.find(opc_part_key(rel->resolved)); it != layout_ids_.end()) {
        slide->layout_id = it->second;
      }
    }
    slide->hidden = pptx_xml_attr_bool(root, "show") == kFalse;
    slide->show_master_shapes = pptx_xml_attr_bool(root, "showMasterSp") != kFalse;
    slide->color_map_override = color_map_override(root);
    if (const PptxXmlElement* c_sld = pptx_xml_child(root, "cSld")) {
      slide->name = std::string(pptx_xml_attr(*c_sld, "name").value_or(""));
      slide->tags = pptx_read_cust_data_tags(ctx_, part, *c_sld);
      if (auto bg = pptx_read_background(ctx_, part, c_sld->children)) slide->background = std::move(*bg);
      slide->shapes = read_tree(ctx_, part, c_sld, state);
      if (const PptxXmlElement* controls = pptx_xml_child(*c_sld, "controls")) {
        // Controls go after the tree's shapes, in the same list.
        for (model::Shape& s : pptx_read_controls(ctx_, part, state, *controls)) slide->shapes.push_back(std::move(s));
      }
    }
    slide->extension_xml = pptx_keep_ext_list(root, part);
    if (const PptxXmlElement* tr = pptx_xml_child(root, "transition")) slide->transition = pptx_read_transition(ctx_, part, *tr);
    if (const PptxXmlElement* timing = pptx_xml_child(root, "timing")) slide->animations = pptx_read_timing(*timing, state);
    if (!partial()) {
      if (auto notes = read_notes(part)) slide->notes = std::move(*notes);
      slide->comments = read_comments(part, presentation_part);
    }
    if (!only_slide_) slide_ids_by_number_[entry.number] = entry.id;
    building_.slides.push_back(slide);
    p.slides.push_back(std::move(slide));
    // For a slide listed twice the count goes from 2 to 1 and the tree stays, then to 0 and it
    // goes. root refers into that tree, so it must not be used after this line.
    if (only_slide_ || --uses[key] == 0) cache_.erase(key);
  }
}

// Reads what belongs to the deck as a whole, and runs in whole reads only. Most of it is optional:
// a missing part or element leaves the model's default in place.
void Reader::read_presentation_lists(const PptxXmlElement& root, const PartContext& main_part,
                                     const std::vector<Relationship>& package_rels) {
  model::Presentation& p = out_.presentation;
  // Sections and the presentation's own extensions.
  if (const PptxXmlElement* ext = pptx_xml_child(root, "extLst")) {
    if (const PptxXmlElement* sections = pptx_xml_find_descendant(*ext, "sectionLst")) {
      size_t seen = 0;
      for (const PptxXmlNode& n : sections->children) {
        const PptxXmlElement* e = n.element();
        if (!e || !pptx_xml_is_named(*e, "section")) continue;
        // Sections beyond the first 10,000 are ignored.
        if (++seen > 10'000) break;
        model::Section section;
        section.name = std::string(pptx_xml_attr(*e, "name").value_or(""));
        if (const PptxXmlElement* ids = pptx_xml_child(*e, "sldIdLst")) {
          // The section lists slides by their numbers in the file, which the table filled by
          // read_slides turns into model ids.
          section.slide_ids = section_read_slides(ids->children, slide_ids_by_number_);
        }
        p.sections.push_back(std::move(section));
      }
    }
    std::string kept = ext_list_keep_xml(ext->children, "ext", main_part.root_ns);
    if (!kept.empty()) p.extension_xml = std::move(kept);
  }
  p.tags = pptx_read_cust_data_tags(ctx_, main_part, root);
  // Custom shows.
  if (const PptxXmlElement* shows = pptx_xml_child(root, "custShowLst")) {
    for (const PptxXmlNode& n : shows->children) {
      const PptxXmlElement* e = n.element();
      if (!e || !pptx_xml_is_named(*e, "custShow")) continue;
      model::CustomShow show;
      show.name = std::string(pptx_xml_attr(*e, "name").value_or(""));
      if (const PptxXmlElement* list = pptx_xml_child(*e, "sldLst")) {
        // Custom shows reach slides through the presentation's relationships, so they use the
        // places by part key from set_slide_ids and not the table of numbers.
        show.slide_ids = custom_show_read_slides(list->children, main_part, ctx_.slide_ids);
      }
      p.custom_shows.push_back(std::move(show));
    }
  }
  // Guides.
  if (const Relationship* rel = relationship_by_kind(main_part.rels(), "viewProps")) {
    if (auto view = opc_read_xml_part(package_, rel->resolved)) {
      if (const PptxXmlElement* slide_view = pptx_xml_find_descendant(*view, "slideViewPr")) {
        if (const PptxXmlElement* guides = pptx_xml_find_descendant(*slide_view, "guideLst")) {
          p.guides = view_read_guides(guides->children);
        }
      }
    }
  }
  // Show settings.
  if (const Relationship* rel = relationship_by_kind(main_part.rels(), "presProps")) {
    const auto props = opc_read_xml_part(package_, rel->resolved);
    const PptxXmlElement* show = props ? pptx_xml_child(*props, "showPr") : nullptr;
    if (show) {
      model::ShowSettings settings;
      settings.loop = pptx_xml_attr_bool(*show, "loop") == kTrue;
      // Narration and animation are hidden only when the file says no outright. Timings are used
      // unless it says no, while looping needs an explicit yes.
      settings.hide_narration = pptx_xml_attr_bool(*show, "showNarration") == kFalse;
      settings.hide_animation = pptx_xml_attr_bool(*show, "showAnimation") == kFalse;
      settings.use_timings = pptx_xml_attr_bool(*show, "useTimings") != kFalse;
      // browse is looked at before kiosk. With neither, show_type keeps the model's default.
      if (pptx_xml_child(*show, "browse")) {
        settings.show_type = "browsed";
      } else if (pptx_xml_child(*show, "kiosk")) {
        settings.show_type = "kiosk";
      }
      if (const PptxXmlElement* range = pptx_xml_child(*show, "sldRg")) {
        auto at_least_one = [&](std::string_view a) {
          // A missing or zero bound becomes 1, so st 0 and end 5 give the range 1 to 5.
          return std::max<uint32_t>(1, clamp_u32(pptx_xml_attr_i64(*range, a).value_or(1)));
        };
        settings.slide_range = std::pair(at_least_one("st"), at_least_one("end"));
      }
      if (const PptxXmlElement* custom = pptx_xml_child(*show, "custShow")) {
        const std::string id(pptx_xml_attr(*custom, "id").value_or(""));
        const auto it = ctx_.custom_show_names.find(id);
        // An id that matches no custom show is kept as it stands.
        settings.custom_show = it == ctx_.custom_show_names.end() ? id : it->second;
      }
      if (const PptxXmlElement* pen = pptx_xml_child(*show, "penClr")) {
        for (const PptxXmlNode& n : pen->children) {
          const PptxXmlElement* c = n.element();
          if (!c) continue;
          const auto color = dml_read_color(*c);
          if (!color) continue;
          // The first child that reads as a colour ends the search, even when it is not an sRGB
          // colour, in which case no pen colour is set.
          if (const auto* srgb = std::get_if<model::SrgbColor>(&color->base)) settings.pen_color = srgb->value;
          break;
        }
      }
      p.show_settings = std::move(settings);
    }
  }
  // Notes and handout masters.
  if (const Relationship* rel = relationship_by_kind(main_part.rels(), "notesMaster")) {
    // An unreadable part gives null, and the presentation's own value is then left alone. These
    // masters are not added to building_, so the finishing passes do not touch them.
    if (auto master = read_side_master(rel->resolved, false)) p.notes_master = std::move(master);
  }
  if (const Relationship* rel = relationship_by_kind(main_part.rels(), "handoutMaster")) {
    if (auto master = read_side_master(rel->resolved, true)) p.handout_master = std::move(master);
  }
  // Document properties.
  if (const Relationship* rel = relationship_by_kind(package_rels, "core-properties")) {
    if (auto core = opc_read_xml_part(package_, rel->resolved)) {
      model::DocumentProperties& d = p.properties;
      for (const PptxXmlNode& n : core->children) {
        const PptxXmlElement* e = n.element();
        if (!e) continue;
        std::string text;
        // Elements are told apart by local name alone; if one occurs twice, the later text
        // replaces the earlier.
        pptx_xml_collect_text(*e, text);
        const std::string_view name = pptx_xml_local_name(*e);
        if (name == "title") d.title = std::move(text);
        else if (name == "subject") d.subject = std::move(text);
        else if (name == "creator") d.creator = std::move(text);
        else if (name == "created") d.created = std::move(text);
        else if (name == "keywords") d.keywords = std::move(text);
        else if (name == "category") d.category = std::move(text);
        else if (name == "description") d.description = std::move(text);
        else if (name == "modified") d.modified = std::move(text);
        else if (name == "lastModifiedBy") d.last_modified_by = std::move(text);
        else if (name == "revision") {
          // Surrounding space and one plus sign are allowed: "+12" gives 12. "1.5" is not all
          // digits and 4294967296 exceeds 32 bits, so both give 0.
          std::string_view t = base::trim(text);
          if (t.starts_with('+')) t.remove_prefix(1);
          const bool digits = !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
          const auto v = digits ? base::parse_u64(t) : std::nullopt;
          d.revision = v && *v <= UINT32_MAX ? static_cast<uint32_t>(*v) : 0;
        }
      }
    }
  }
  if (const Relationship* rel = relationship_by_kind(package_rels, "extended-properties")) {
    if (auto app = opc_read_xml_part(package_, rel->resolved)) {
      const PptxXmlElement* company = pptx_xml_child(*app, "Company");
      p.properties.company = company ? pptx_xml_text(*company) : std::string();
    }
  }
  p.raw_parts = pptx_collect_raw_parts(package_, main_part.path);
}

// Keeps a font only if it has a typeface name and at least one face whose data could be
// registered.
std::vector<model::EmbeddedFont> Reader::read_embedded_fonts(const PptxXmlElement& root,
                                                             const PartContext& main_part) {
  std::vector<model::EmbeddedFont> out;
  const PptxXmlElement* list = pptx_xml_child(root, "embeddedFontLst");
  if (!list) return out;
  size_t seen = 0;
  for (const PptxXmlNode& n : list->children) {
    const PptxXmlElement* e = n.element();
    if (!e || !pptx_xml_is_named(*e, "embeddedFont")) continue;
    // Counts each embeddedFont element, including those skipped below, so at most the first 64 are
    // looked at.
    if (++seen > 64) break;
    const PptxXmlElement* font = pptx_xml_child(*e, "font");
    if (!font) continue;
    const std::string_view typeface = base::trim(pptx_xml_attr(*font, "typeface").value_or(""));
    if (typeface.empty()) continue;
    model::EmbeddedFont f;
    f.typeface = std::string(base::take_scalars(typeface, 255));
    f.regular = pptx_read_embedded_font_face(ctx_, main_part, e->children, "regular");
    f.bold = pptx_read_embedded_font_face(ctx_, main_part, e->children, "bold");
    f.italic = pptx_read_embedded_font_face(ctx_, main_part, e->children, "italic");
    f.bold_italic = pptx_read_embedded_font_face(ctx_, main_part, e->children, "boldItalic");
    if (!f.regular && !f.bold && !f.italic && !f.bold_italic) continue;
    const std::string_view panose = base::trim(pptx_xml_attr(*font, "panose").value_or(""));
    // Accepted only as exactly 20 hexadecimal digits, that is 10 bytes; otherwise the field stays
    // unset.
    if (panose.size() == 20 && panose.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos) {
      f.panose = std::string(panose);
    }
    auto small = [&](std::string_view attr) -> std::optional<uint8_t> {
      const auto v = pptx_xml_attr_i64(*font, attr);
      if (!v) return std::nullopt;
      // Negative values become 0 and values above 255 give none: -1 becomes 0, 34 stays 34, and
      // 300 is dropped.
      const int64_t c = std::max<int64_t>(*v, 0);
      return c < 256 ? std::optional<uint8_t>(static_cast<uint8_t>(c)) : std::nullopt;
    };
    f.pitch_family = small("pitchFamily");
    f.charset = small("charset");
    out.push_back(std::move(f));
  }
  return out;
}

// Serves both the notes and the handout master. Neither has layouts here, and the two differ in
// name, in theme fallback and in the notes text style.
model::SlideMasterPtr Reader::read_side_master(const std::string& name, bool handout) {
  auto root = pptx_read_part_resolved(package_, name);
  if (!root) return nullptr;
  const PartContext part = part_context_build(package_, name, *root);
  auto master = std::make_shared<model::SlideMaster>();
  master->id = ctx_.take_id();
  master->name = handout ? "Handout Master" : "Notes Master";
  const Relationship* theme_rel = relationship_by_kind(part.rels(), "theme");
  const bool theme_readable = theme_rel && opc_part_bytes(package_, theme_rel->resolved);
  // A handout master whose theme cannot be read borrows the first slide master's. A notes master
  // goes through the usual theme function in any case.
  if (handout && !theme_readable && !out_.presentation.masters.empty()) {
    master->theme = out_.presentation.masters.front()->theme;
  } else {
    master->theme = theme_for_master(ctx_, part);
  }
  if (const PptxXmlElement* c_sld = pptx_xml_child(*root, "cSld")) {
    // Only the handout master takes a name from the file; the notes master keeps the fixed one.
    if (handout) {
      const auto cname = pptx_xml_attr(*c_sld, "name");
      if (cname && !cname->empty()) master->name = std::string(*cname);
    }
    if (auto bg = pptx_read_background(ctx_, part, c_sld->children)) master->background = std::move(*bg);
    ShapeTreeState state;
    master->shapes = read_tree(ctx_, part, c_sld, state);
  }
  master->color_map = color_map_of(pptx_xml_child(*root, "clrMap"));
  if (!handout) {
    if (const PptxXmlElement* style = pptx_xml_child(*root, "notesStyle")) {
      // The notes style is stored as the body style, as a notes master has no style field of its
      // own here.
      master->body_style = dml_read_list_style(ctx_, part, *style);
    }
  }
  return master;
}

// Looks through the top-level shapes of the notes slide for the first body placeholder that has
// text markup, and gives its text.
std::optional<model::TextBody> Reader::read_notes(const PartContext& slide_part) {
  const Relationship* rel = relationship_by_kind(slide_part.rels(), "notesSlide");
  if (!rel) return std::nullopt;
  auto root = pptx_read_part_resolved(package_, rel->resolved);
  if (!root) return std::nullopt;
  const PartContext part = part_context_build(package_, rel->resolved, *root);
  const PptxXmlElement* c_sld = pptx_xml_child(*root, "cSld");
  const PptxXmlElement* tree = c_sld ? pptx_xml_child(*c_sld, "spTree") : nullptr;
  if (!tree) return std::nullopt;
  for (const PptxXmlNode& n : tree->children) {
    const PptxXmlElement* sp = n.element();
    if (!sp || !pptx_xml_is_named(*sp, "sp")) continue;
    const PptxXmlElement* nv = pptx_xml_child(*sp, "nvSpPr");
    const PptxXmlElement* nv_pr = nv ? pptx_xml_child(*nv, "nvPr") : nullptr;
    const PptxXmlElement* ph = nv_pr ? pptx_xml_child(*nv_pr, "ph") : nullptr;
    if (!ph) continue;
    const auto type = pptx_xml_attr(*ph, "type");
    // A placeholder without a type counts as a body too; those of other types are passed over.
    if (type && *type != "body") continue;
    const PptxXmlElement* tx = pptx_xml_child(*sp, "txBody");
    if (!tx) continue;
    model::TextBody body = dml_read_text_body(ctx_, part, *tx);
    // The text is kept without the list style that came with its shape.
    body.list_style = {};
    // The first match settles the result: an empty body means no notes, and later placeholders are
    // not tried.
    if (model::text_body_is_empty(body)) return std::nullopt;
    return body;
  }
  return std::nullopt;
}

// Two kinds of comment part can hang on one slide. The parts are parsed and classed first, because
// the choice of which to use depends on all of them.
std::vector<model::Comment> Reader::read_comments(const PartContext& slide_part, const PartContext& presentation_part) {
  struct Found {
    PptxXmlElement root;
    bool modern;
  };
  std::vector<Found> parts;
  for (const Relationship& r : slide_part.rels()) {
    if (r.kind != "comments") continue;
    auto root = opc_read_xml_part(package_, r.resolved);
    if (!root) continue;
    const std::string_view qname = root->name();
    // The content type decides, or else the prefix of the root element: p188:cmLst is cut at the
    // colon to p188. The name is a view into root, so it is used before root is moved.
    const bool modern = opc_content_type(package_, r.resolved) == "application/vnd.ms-powerpoint.comments+xml" ||
                        qname.substr(0, qname.find(':')) == "p188";
    parts.push_back({std::move(*root), modern});
  }
  const bool any_modern = std::any_of(parts.begin(), parts.end(), [](const Found& f) { return f.modern; });
  std::vector<model::Comment> out;
  for (const Found& f : parts) {
    // Once one modern part is found, the parts of the other kind are left out altogether.
    if (any_modern && !f.modern) continue;
    CommentAuthors authors;
    // Both author lists go into one map by id; if an id is in both, the entry from the second
    // replaces that from the first.
    for (std::string_view kind : {"commentAuthors", "authors"}) {
      const Relationship* rel = relationship_by_kind(presentation_part.rels(), kind);
      if (!rel) continue;
      auto root = opc_read_xml_part(package_, rel->resolved);
      if (!root) continue;
      for (const PptxXmlNode& n : root->children) {
        const PptxXmlElement* a = n.element();
        if (!a) continue;
        const auto id = pptx_xml_attr(*a, "id");
        if (!id) continue;
        authors[std::string(*id)] = {std::string(pptx_xml_attr(*a, "name").value_or("")),
                                     std::string(pptx_xml_attr(*a, "initials").value_or(""))};
      }
    }
    for (model::Comment& c : comments_read_list(f.root.children, authors, f.modern ? kEmuPerPoint : 8)) {
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

// Uses the first bg element. An explicit bgPr goes before a bgRef, and a bg with neither gives
// none, just like no bg at all.
std::optional<model::Background> pptx_read_background(ReadContext& ctx, const PartContext& part,
                                                      std::span<const PptxXmlNode> c_sld_children) {
  const PptxXmlElement* bg = nullptr;
  for (const PptxXmlNode& n : c_sld_children) {
    if (const PptxXmlElement* e = n.element(); e && pptx_xml_is_named(*e, "bg")) {
      bg = e;
      break;
    }
  }
  if (!bg) return std::nullopt;
  if (const PptxXmlElement* pr = pptx_xml_child(*bg, "bgPr")) {
    auto fill = dml_read_fill_in(ctx, part, *pr);
    // Properties without a readable fill still give a background, with no fill, so the caller can
    // tell this from a slide that sets none.
    return model::Background(model::BackgroundFill{fill ? std::move(*fill) : model::Fill(model::NoFill{})});
  }
  if (const PptxXmlElement* ref = pptx_xml_child(*bg, "bgRef")) {
    model::BackgroundRef out;
    const auto idx = pptx_xml_attr_i64(*ref, "idx");
    out.index = idx ? clamp_u32(*idx) : 1001;
    // The reference starts with the scheme's first background colour, and the first child that
    // reads as a colour replaces it.
    out.color = model::Color::scheme(model::SchemeSlot::kBg1);
    for (const PptxXmlNode& n : ref->children) {
      if (const PptxXmlElement* c = n.element()) {
        if (auto color = dml_read_color(*c)) {
          out.color = std::move(*color);
          break;
        }
      }
    }
    return model::Background(std::move(out));
  }
  return std::nullopt;
}

// Goes from the named face element through its r:id to the font part, and gives none as soon as a
// link in that chain is missing.
std::optional<uint32_t> pptx_read_embedded_font_face(ReadContext& ctx, const PartContext& part,
                                                     std::span<const PptxXmlNode> nodes, std::string_view face) {
  const PptxXmlElement* e = nullptr;
  for (const PptxXmlNode& n : nodes) {
    if (const PptxXmlElement* c = n.element(); c && pptx_xml_is_named(*c, face)) {
      e = c;
      break;
    }
  }
  if (!e || !ctx.package) return std::nullopt;
  const auto id = pptx_xml_attr(*e, "r:id");
  if (!id) return std::nullopt;
  const Relationship* rel = part.rel_by_id(*id);
  if (!rel) return std::nullopt;
  const auto bytes = opc_part_bytes(*ctx.package, rel->resolved);
  if (!bytes) return std::nullopt;
  // The size is checked before media_intern, so a refused font leaves no entry in the media list.
  if (bytes->empty() || bytes->size() > kMaxFontFace) {
    base::logf(kPresentationReaderTag, "pptx: embedded font {} skipped ({} bytes)", rel->resolved, bytes->size());
    return std::nullopt;
  }
  return media_intern(ctx, rel->resolved);
}

std::optional<std::string> pptx_keep_ext_list(const PptxXmlElement& root, const PartContext& part) {
  const PptxXmlElement* ext = pptx_xml_child(root, "extLst");
  // Relationship ids mean something only beside the part's own relationship list, so an extension
  // list that uses them is dropped whole.
  if (!ext || pptx_xml_has_rel_refs(*ext)) return std::nullopt;
  std::string out;
  for (const PptxXmlNode& n : ext->children) {
    if (const PptxXmlElement* e = n.element()) out += pptx_xml_subtree_to_string(*e, part.root_ns);
  }
  // An extLst without elements gives an empty string and not none.
  return out;
}

std::expected<ReadOutcome, PptxError> pptx_read_package_with(std::span<const uint8_t> bytes, const OpcBudgets& budgets) {
  auto package = opc_open_package(bytes, budgets);
  if (!package) return std::unexpected(not_pptx(std::move(package).error()));
  // The reader holds a reference to the local package; the outcome is moved out of the reader
  // before either goes.
  Reader reader(*package);
  return reader.run();
}

namespace {

// The presentation a read on demand gives: of one slide, or (without pictures' bytes) for its text.
// The presentation `reader` reads, or its error.
std::expected<model::Presentation, PptxError> presentation_of(Reader& reader) {
  auto outcome = reader.run();
  if (!outcome) return std::unexpected(std::move(outcome).error());
  // Only the presentation is passed on. The names of skipped slides in the outcome are dropped,
  // though each was logged.
  return std::move(outcome->presentation);
}

std::expected<model::Presentation, PptxError> read_on_demand(base::Result<OpcPackage> package,
                                                             std::optional<uint64_t> only_slide, bool picture_bytes) {
  if (!package) return std::unexpected(not_pptx(std::move(package).error()));
  Reader reader(*package, only_slide, picture_bytes);
  return presentation_of(reader);
}

// The package of a deck kept in its file, opened on demand. A read of the file that failed while
// it opened (a read error of the disk) is a failed read, not a file that is no deck.
std::expected<OpcPackage, PptxError> open_kept(std::shared_ptr<const base::ZipSource> source) {
  // The source is moved into the package below, so a second pointer is kept to ask it about
  // failures afterwards.
  const std::shared_ptr<const base::ZipSource> read_from = source;
  const uint64_t failed_before = read_from->read_failures();
  auto package = opc_open_package_on_demand(std::move(source));
  if (package) return std::move(*package);
  // Failures that the source had before this opening are not counted: if the count was 2 and is
  // still 2, the bytes were read and the file is simply not a deck.
  if (read_from->read_failures() != failed_before) {
    return std::unexpected(PptxError{PptxErrorKind::Unreadable, base::errno_text(read_from->last_read_failure())});
  }
  return std::unexpected(not_pptx(std::move(package).error()));
}

std::expected<model::Presentation, PptxError> read_kept(std::shared_ptr<const base::ZipSource> source,
                                                        std::optional<uint64_t> only_slide, bool picture_bytes) {
  auto package = open_kept(std::move(source));
  if (!package) return std::unexpected(std::move(package).error());
  Reader reader(*package, only_slide, picture_bytes);
  return presentation_of(reader);
}

}  // namespace

// The index is 0-based and counts the slides that the package really holds.
std::expected<model::Presentation, PptxError> pptx_read_presentation_slide(std::span<const uint8_t> bytes,
                                                                           uint64_t index) {
  return read_on_demand(opc_open_package_on_demand(bytes), index, true);
}

std::expected<model::Presentation, PptxError> pptx_read_presentation_slide(std::shared_ptr<const base::ZipSource> source,
                                                                           uint64_t index) {
  return read_kept(std::move(source), index, true);
}

// Held through a pointer, so moving a PptxSlideReads leaves the package and the shared parts where
// they are. As the later member, shared is destroyed before package.
struct PptxSlideReads::Opened {
  OpcPackage package;
  SharedParts shared;
};

PptxSlideReads::PptxSlideReads(std::unique_ptr<Opened> opened) : opened_(std::move(opened)) {}
PptxSlideReads::PptxSlideReads(PptxSlideReads&&) noexcept = default;
PptxSlideReads& PptxSlideReads::operator=(PptxSlideReads&&) noexcept = default;
// The destructor and moves are defined here because the unique_ptr needs the complete Opened type
// to delete it.
PptxSlideReads::~PptxSlideReads() = default;

std::expected<PptxSlideReads, PptxError> PptxSlideReads::open(std::shared_ptr<const base::ZipSource> source) {
  auto package = open_kept(std::move(source));
  if (!package) return std::unexpected(std::move(package).error());
  return PptxSlideReads(std::make_unique<Opened>(Opened{std::move(*package), {}}));
}

// Gives one slide with the others listed, reusing what earlier calls parsed. It must not be called
// on a moved-from object, whose opened_ is null.
std::expected<model::Presentation, PptxError> PptxSlideReads::read(uint64_t index) {
  // Each slide's read may inflate what a read of that slide alone from a new opening may.
  opened_->package.restart_inflate_budget();
  Reader reader(opened_->package, index, true, &opened_->shared);
  auto outcome = reader.run();
  // What the slide alone needed goes with its presentation; the shared parts stay for the next.
  for (const std::string& key : reader.slide_only_parts()) opened_->package.release(key);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return std::move(outcome->presentation);
}

// With no slide chosen this is a whole read, lists and notes included; it differs in leaving out
// the pictures' bytes.
std::expected<model::Presentation, PptxError> pptx_read_presentation_text(std::span<const uint8_t> bytes) {
  return read_on_demand(opc_open_package_on_demand(bytes), std::nullopt, false);
}

std::expected<model::Presentation, PptxError> pptx_read_presentation_text(std::shared_ptr<const base::ZipSource> source) {
  return read_kept(std::move(source), std::nullopt, false);
}

std::expected<model::Presentation, PptxError> pptx_read_presentation_slides_text(
    std::shared_ptr<const base::ZipSource> source, std::span<const std::string> slide_parts) {
  auto package = open_kept(std::move(source));
  if (!package) return std::unexpected(std::move(package).error());
  std::unordered_set<std::string> keys;
  // Names are turned into part keys, the form the reader compares. A name that matches no listed
  // slide has no effect.
  for (const std::string& part : slide_parts) keys.insert(opc_part_key(part));
  // The reader keeps a pointer to keys, so the set has to outlive it.
  Reader reader(*package, keys, false);
  return presentation_of(reader);
}

std::expected<ReadOutcome, PptxError> pptx_read_package_inner(std::span<const uint8_t> bytes) {
  return pptx_read_package_with(bytes, OpcBudgets{});
}

std::expected<model::Presentation, PptxError> pptx_read_presentation(std::span<const uint8_t> bytes) {
  // This calls the overload that takes a second argument, with the full package read as that
  // argument, and is not a recursion.
  return pptx_read_presentation(bytes, pptx_read_package_inner);
}

}  // namespace quarvelin::pptx
