/*
 * Reads a slide's timing tree into a flat list of animation effects in document order.
 * pptx_read_timing first collects the effect nodes together with the shape that triggers them,
 * then read_effect turns each node into a model effect, using the preset and direction tables for
 * names and state.id_map to translate shape ids. Finally, runs of paragraph effects that belong to
 * a declared build are folded into one effect on the whole shape. The id map must be filled
 * beforehand, since an effect whose target is not in it is dropped.
 */
#include "slide-editor/pptx/read/timing/animation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/dml_color.h"
#include "slide-editor/pptx/shape_lists.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Each row holds a preset class, a preset id and a name. An id has meaning only within its class:
// 10 is "fade" for an entrance but "boldFlash" for an emphasis. Lookups take the first matching
// row, so entrance id 6 gives "shape" and never "circle"; keep that order when adding rows.
constexpr std::array<AnimationPreset, 107> kCatalogue{{
    // entrance
    {0, 1, "appear"}, {0, 10, "fade"}, {0, 2, "fly"}, {0, 42, "float"}, {0, 16, "split"}, {0, 22, "wipe"},
    {0, 6, "shape"}, {0, 21, "wheel"}, {0, 14, "randomBars"}, {0, 31, "grow"}, {0, 53, "zoom"},
    {0, 45, "swivel"}, {0, 26, "bounce"}, {0, 3, "blinds"}, {0, 4, "box"}, {0, 5, "checkerboard"},
    {0, 6, "circle"}, {0, 8, "diamond"}, {0, 9, "dissolve"}, {0, 12, "peek"}, {0, 18, "strips"},
    {0, 55, "expand"}, {0, 37, "rise"}, {0, 49, "spinner"},
    // emphasis
    {1, 26, "pulse"}, {1, 27, "colorPulse"}, {1, 32, "teeter"}, {1, 8, "spin"}, {1, 6, "growShrink"},
    {1, 35, "desaturate"}, {1, 25, "darken"}, {1, 30, "lighten"}, {1, 9, "transparency"},
    {1, 19, "objectColor"}, {1, 21, "complementaryColor"}, {1, 7, "lineColor"}, {1, 1, "fillColor"},
    {1, 3, "fontColor"}, {1, 18, "underline"}, {1, 10, "boldFlash"}, {1, 34, "wave"},
    // exit
    {2, 1, "disappear"}, {2, 10, "fadeOut"}, {2, 2, "flyOut"}, {2, 42, "floatOut"}, {2, 16, "splitOut"},
    {2, 22, "wipeOut"}, {2, 6, "shapeOut"}, {2, 21, "wheelOut"}, {2, 14, "randomBarsOut"},
    {2, 31, "shrinkTurn"}, {2, 53, "zoomOut"}, {2, 45, "swivelOut"}, {2, 26, "bounceOut"},
    {2, 9, "dissolveOut"}, {2, 3, "blindsOut"}, {2, 4, "boxOut"}, {2, 5, "checkerboardOut"},
    {2, 8, "diamondOut"}, {2, 12, "peekOut"}, {2, 18, "stripsOut"}, {2, 37, "sinkDown"},
    {2, 49, "spinnerOut"}, {2, 55, "contract"},
    // motion path
    {3, 64, "lines"}, {3, 37, "arcs"}, {3, 43, "turns"}, {3, 1, "shapes"}, {3, 61, "loops"},
    {3, 49, "diagonalDownRight"}, {3, 56, "diagonalUpRight"}, {3, 38, "zigzag"}, {3, 40, "sineWave"},
    {3, 47, "pathWave"}, {3, 60, "decayingWave"}, {3, 45, "heartbeat"}, {3, 59, "sCurve1"},
    {3, 39, "sCurve2"}, {3, 62, "stairsDown"}, {3, 54, "bounceRight"}, {3, 41, "bounceLeft"},
    {3, 46, "spiralRight"}, {3, 55, "spiralLeft"}, {3, 53, "spring"}, {3, 52, "funnel"}, {3, 30, "swoosh"},
    {3, 16, "star4"}, {3, 5, "star5"}, {3, 11, "star6"}, {3, 17, "star8"}, {3, 9, "heart"},
    {3, 6, "crescentMoon"}, {3, 18, "teardrop"}, {3, 12, "football"}, {3, 32, "plusPath"},
    {3, 2, "rightTriangle"}, {3, 20, "curvedSquare"}, {3, 26, "figure8Horizontal"},
    {3, 22, "figure8Vertical"}, {3, 24, "loopDeLoop"}, {3, 31, "bean"}, {3, 27, "peanut"},
    {3, 29, "neutron"}, {3, 0, "customPath"},
    // media call
    {4, 1, "play"}, {4, 2, "pause"}, {4, 3, "stop"},
}};

// The sides act as bits: 1 is top, 2 right, 4 bottom and 8 left. Corners are their sums, so 12 = 8
// + 4 is "lb" and 3 = 2 + 1 is "rt".
constexpr AnimationDirection kFly[] = {{4, "b"}, {12, "lb"}, {8, "l"}, {9, "lt"},
                                       {1, "t"}, {3, "rt"},  {2, "r"}, {6, "rb"}};
constexpr AnimationDirection kWipe[] = {{4, "b"}, {8, "l"}, {1, "t"}, {2, "r"}};
// The corner numbers are the same as in kFly, but the names use u and d: 9 is "lu" here and "lt"
// there.
constexpr AnimationDirection kStrips[] = {{9, "lu"}, {3, "ru"}, {12, "ld"}, {6, "rd"}};
constexpr AnimationDirection kSplit[] = {{21, "horzIn"}, {42, "horzOut"}, {26, "vertIn"}, {37, "vertOut"}};
constexpr AnimationDirection kZoom[] = {{16, "in"}, {32, "out"}};
constexpr AnimationDirection kBars[] = {{10, "horz"}, {5, "vert"}};
constexpr AnimationDirection kChecker[] = {{10, "across"}, {5, "down"}};
// The direction is the subtype itself as text, for these five values only; a subtype of 5 finds
// nothing and gives an empty direction.
constexpr AnimationDirection kWheel[] = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {8, "8"}};
// Subtype 0 is a real entry here, so an effect without presetSubtype, which is read as 0, gets
// "u".
constexpr AnimationDirection kFloat[] = {{0, "u"}, {4, "d"}};
// The later pairs repeat the subtypes of the first two, so a lookup never reaches them.
constexpr AnimationDirection kShape[] = {{16, "circleIn"}, {32, "circleOut"}, {16, "boxIn"},  {32, "boxOut"},
                                         {16, "diamondIn"}, {32, "diamondOut"}, {16, "plusIn"}, {32, "plusOut"}};
constexpr AnimationDirection kShapeOut[] = {{16, "circleIn"}, {32, "circleOut"}};
// Uses the same side numbers as kWipe but spells the directions out as words.
constexpr AnimationDirection kPath[] = {{4, "down"}, {1, "up"}, {2, "right"}, {8, "left"}};

// Keyed by the names in kCatalogue, so renaming a preset there means renaming its row here. A
// preset without a row, such as "fade", has an empty direction.
constexpr std::array<AnimationDirectionRow, 34> kDirections{{
    {"fly", kFly},           {"flyOut", kFly},
    {"peek", kWipe},         {"wipe", kWipe},
    {"wipeOut", kWipe},      {"strips", kStrips},
    {"split", kSplit},       {"splitOut", kSplit},
    {"zoom", kZoom},         {"zoomOut", kZoom},
    {"box", kZoom},          {"circle", kZoom},
    {"diamond", kZoom},      {"randomBars", kBars},
    {"randomBarsOut", kBars}, {"blinds", kBars},
    {"swivel", kBars},       {"swivelOut", kBars},
    {"blindsOut", kBars},    {"boxOut", kZoom},
    {"checkerboardOut", kChecker}, {"diamondOut", kZoom},
    {"peekOut", kWipe},      {"stripsOut", kStrips},
    {"checkerboard", kChecker}, {"wheel", kWheel},
    {"wheelOut", kWheel},    {"float", kFloat},
    {"floatOut", kFloat},    {"shape", kShape},
    {"shapeOut", kShapeOut}, {"lines", kPath},
    {"arcs", kPath},         {"turns", kPath},
}};

// A trimmed finite decimal number; none otherwise.
std::optional<double> trimmed_number(const PptxXmlElement& e, std::string_view name) {
  const auto text = pptx_xml_attr(e, name);
  if (!text) return std::nullopt;
  const auto v = base::parse_decimal_f64(base::trim(*text));
  // Infinities and NaN are refused here because callers clamp, scale and cast the result, and a
  // NaN would pass through a clamp.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// A trimmed millisecond count clamped to one day and truncated; "indefinite" and unreadable
// texts give none.
std::optional<uint32_t> millis(const PptxXmlElement& e, std::string_view name) {
  const auto text = pptx_xml_attr(e, name);
  if (!text || base::trim(*text) == "indefinite") return std::nullopt;
  const auto v = trimmed_number(e, name);
  if (!v) return std::nullopt;
  // The clamp has to come before the cast, since converting a negative or too large double to
  // uint32_t is undefined. "-5" gives 0 and "1500.9" gives 1500.
  return static_cast<uint32_t>(std::clamp(*v, 0.0, static_cast<double>(kMaxAnimationMs)));
}

// A missing or unreadable count means the effect plays once.
uint32_t repeat_count(const PptxXmlElement& node) {
  const auto text = pptx_xml_attr(node, "repeatCount");
  if (!text) return 1;
  if (*text == "indefinite") return model::kRepeatIndefinite;
  const auto v = base::parse_decimal_f64(*text);  // as written: not trimmed
  if (!v || !std::isfinite(*v)) return 1;
  // Counts are written in thousandths: "3000" is 3 and "2500" rounds up to 3. "400" rounds to 0
  // and is raised to 1 by the clamp.
  const double n = base::round_half_away(*v / 1000.0);
  return static_cast<uint32_t>(std::clamp(n, 1.0, static_cast<double>(kMaxRepeatCount)));
}

// Missing and unknown class texts count as an entrance.
uint8_t preset_class(std::string_view v) {
  if (v == "emph") return model::kEffectEmphasis;
  if (v == "exit") return model::kEffectExit;
  if (v == "path") return model::kEffectPath;
  if (v == "mediacall") return model::kEffectMediaCall;
  return model::kEffectEntrance;
}

// Indexed by preset class, so the names must stay in the order of the class numbers used in
// kCatalogue. Applies when an id has no row in its class; a class out of range gives "fade".
std::string_view fallback_name(uint8_t cls) {
  static constexpr std::array<std::string_view, 5> kNames{"fade", "pulse", "fadeOut", "customPath", "play"};
  return cls < kNames.size() ? kNames[cls] : kNames[0];
}

// Translates a shape id from the file into the model's id. The range test precedes the cast
// because 4294967301 would otherwise wrap to 5 and could hit a different shape.
std::optional<uint32_t> mapped_id(const ShapeTreeState& state, int64_t spid) {
  if (spid < 0 || spid > UINT32_MAX) return std::nullopt;
  const auto it = state.id_map.find(static_cast<uint32_t>(spid));
  if (it == state.id_map.end()) return std::nullopt;
  return it->second;
}

// An effect together with the shape id text and group id from the file. pptx_read_timing needs
// these two to match paragraph builds and discards them at the end.
struct WorkingEffect {
  model::AnimationEffect effect;
  std::string spid;
  std::string group;
};

// Gives none when the target shape is absent, unreadable or unmapped; other missing attributes
// fall back to defaults. The node pointer must not be null.
std::optional<WorkingEffect> read_effect(const EffectNode& en, const ShapeTreeState& state) {
  const PptxXmlElement& node = *en.node;
  WorkingEffect w{model::animation_effect_default(), {}, {}};
  model::AnimationEffect& e = w.effect;
  e.preset_class = preset_class(pptx_xml_attr(node, "presetClass").value_or(""));
  e.preset_id = clamp_u32(pptx_xml_attr_i64(node, "presetID").value_or(0));
  e.preset_subtype = clamp_u32(pptx_xml_attr_i64(node, "presetSubtype").value_or(0));

  const PptxXmlElement* target = pptx_xml_find_descendant(node, "spTgt");
  if (!target || state.id_map.empty()) return std::nullopt;
  const auto spid = pptx_xml_attr_i64(*target, "spid");
  if (!spid) return std::nullopt;
  const auto id = mapped_id(state, *spid);
  if (!id) return std::nullopt;
  e.shape_id = *id;
  // The raw text is kept because builds are matched on spid_text. The dereference holds since the
  // same attribute has just been read as a number.
  w.spid = std::string(*pptx_xml_attr(*target, "spid"));
  if (const PptxXmlElement* range = pptx_xml_child_path(*target, {"txEl", "pRg"})) {
    // Only the start of the paragraph range is used; its end is not read.
    if (const auto st = pptx_xml_attr_i64(*range, "st")) e.paragraph = clamp_u32(*st);
  }

  const auto name = animation_preset_name(e.preset_class, *e.preset_id);
  e.preset = std::string(name.value_or(fallback_name(e.preset_class)));
  // Id 47 has no catalogue row for entrances and exits, so without this branch it would become
  // "fade" or "fadeOut". It is stored as a float going down, whatever its subtype. The class test
  // matters because 47 is "pathWave" among motion paths.
  if (*e.preset_id == 47 && (e.preset_class == model::kEffectEntrance || e.preset_class == model::kEffectExit)) {
    e.preset = e.preset_class == model::kEffectEntrance ? "float" : "floatOut";
    e.direction = "d";
  } else {
    // Must follow the choice of name, since the subtype is looked up under it: "fly" with 12 gives
    // "lb".
    e.direction = std::string(animation_direction(e.preset, *e.preset_subtype));
  }

  const auto node_type = pptx_xml_attr(node, "nodeType");
  // A missing or different node type falls through to with-previous.
  e.node_type = node_type == "clickEffect"   ? model::kNodeOnClick
                : node_type == "afterEffect" ? model::kNodeAfterPrevious
                                             : model::kNodeWithPrevious;
  // The node's own dur is not considered, only those of the time nodes below it; 0 means none was
  // long enough.
  e.duration_ms = timing_longest_duration(node, 0).value_or(0);
  if (const PptxXmlElement* cond = pptx_xml_child_path(node, {"stCondLst", "cond"})) {
    // An "indefinite" delay reads as none and is stored as 0.
    e.delay_ms = millis(*cond, "delay").value_or(0);
  }
  // A trigger that cannot be mapped is left empty and the effect stays, whereas an unmapped target
  // drops the effect.
  if (en.trigger_spid) e.trigger_shape_id = mapped_id(state, *en.trigger_spid);

  e.auto_reverse = pptx_xml_attr_bool(node, "autoRev") == kTrue;
  e.fill_remove = pptx_xml_attr(node, "fill") == "remove";
  // These three attributes are in 100,000ths, so "50000" becomes 0.5. Only bounceEnd is also held
  // to the range 0 to 1.
  e.accel = trimmed_number(node, "accel").value_or(0) / 100'000.0;
  e.decel = trimmed_number(node, "decel").value_or(0) / 100'000.0;
  e.bounce_end = std::clamp(trimmed_number(node, "bounceEnd").value_or(0) / 100'000.0, 0.0, 1.0);
  e.repeat_count = repeat_count(node);

  if (const PptxXmlElement* motion = pptx_xml_find_descendant(node, "animMotion")) {
    if (const auto path = pptx_xml_attr(*motion, "path")) e.motion_path = std::string(*path);
  }
  if (const PptxXmlElement* rot = pptx_xml_find_descendant(node, "animRot")) {
    // Angles are in 60,000ths of a degree: "21600000" gives 360 and "-5400000" gives -90. For
    // "spin" a negative angle also sets the direction, and the amount keeps its sign.
    if (const auto by = trimmed_number(*rot, "by")) e.amount = *by / 60'000.0;
    if (e.preset == "spin" && e.amount && *e.amount < 0) e.direction = "counterClockwise";
  } else if (const PptxXmlElement* scale = pptx_xml_find_descendant(node, "animScale")) {
    if (const PptxXmlElement* by = pptx_xml_child(*scale, "by")) {
      // Only the horizontal factor is kept, so "150000" gives 1.5. Scaling is looked at only when
      // the node has no animRot, because both share the amount field.
      if (const auto x = trimmed_number(*by, "x")) e.amount = *x / 100'000.0;
    }
  }
  if (const PptxXmlElement* clr = pptx_xml_find_descendant(node, "animClr")) {
    if (const PptxXmlElement* to = pptx_xml_child(*clr, "to")) {
      for (const PptxXmlNode& child : to->children) {
        const PptxXmlElement* c = child.element();
        if (!c) continue;
        // Children that do not read as a colour are passed over, and the first that does ends the
        // search.
        if (auto color = dml_read_color(*c)) {
          e.color = std::move(*color);
          break;
        }
      }
    }
  }
  // An effect without a group id counts as group "0" and so matches builds of that group.
  w.group = std::string(pptx_xml_attr(node, "grpId").value_or("0"));
  return w;
}

}  // namespace

// The spans point at constants that live as long as the program, so callers may keep them.
std::span<const AnimationPreset> animation_catalogue() { return kCatalogue; }
std::span<const AnimationDirectionRow> animation_directions() { return kDirections; }

std::optional<std::string_view> animation_preset_name(uint8_t preset_class, uint32_t preset_id) {
  for (const AnimationPreset& row : kCatalogue) {
    if (row.preset_class == preset_class && row.preset_id == preset_id) return row.name;
  }
  return std::nullopt;
}

std::string_view animation_direction(std::string_view name, uint32_t subtype) {
  for (const AnimationDirectionRow& row : kDirections) {
    if (row.name != name) continue;
    for (const AnimationDirection& pair : row.pairs) {
      if (pair.subtype == subtype) return pair.direction;
    }
    // Stops at the first row with this name, so a second row for the same preset would never be
    // used.
    return {};
  }
  return {};
}

// Walks the tree depth first, so nodes come out in document order. The trigger is the shape id
// that starts the enclosing interactive sequence, or none on the main timeline.
void timing_collect_effect_nodes(const PptxXmlElement& e, std::optional<int64_t> trigger,
                                 std::vector<EffectNode>& out, unsigned depth) {
  if (depth > kMaxTimingDepth || out.size() > kMaxEffectNodes) return;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* child = n.element();
    if (!child) continue;
    if (pptx_xml_is_named(*child, "cTn") && pptx_xml_attr(*child, "presetClass")) {
      out.push_back({trigger, child});
      // An effect node is not descended into, so time nodes nested inside it are not listed as
      // effects of their own.
      continue;
    }
    // A copy for each child, so a trigger found in one sequence does not leak into the siblings
    // after it.
    std::optional<int64_t> inherited = trigger;
    if (pptx_xml_is_named(*child, "seq")) {
      const PptxXmlElement* ctn = pptx_xml_child(*child, "cTn");
      if (ctn && pptx_xml_attr(*ctn, "nodeType") == "interactiveSeq") {
        const PptxXmlElement* tgt = pptx_xml_child_path(*ctn, {"stCondLst", "cond", "tgtEl", "spTgt"});
        // An interactive sequence replaces the outer trigger even when it names no shape; its
        // effects then have none.
        inherited = tgt ? pptx_xml_attr_i64(*tgt, "spid") : std::nullopt;
      }
    }
    timing_collect_effect_nodes(*child, inherited, out, depth + 1);
  }
}

// Takes the maximum over all levels, not a sum: a 500 ms node with a 2000 ms node inside gives
// 2000.
std::optional<uint32_t> timing_longest_duration(const PptxXmlElement& e, unsigned depth) {
  if (depth > kMaxTimingDepth) return std::nullopt;
  std::optional<uint32_t> best;
  for (const PptxXmlNode& n : e.children) {
    const PptxXmlElement* child = n.element();
    if (!child) continue;
    if (pptx_xml_is_named(*child, "cTn")) {
      // Durations of 0 and 1 ms are ignored, as are missing and "indefinite" ones; if nothing else
      // is found the result is none.
      if (const auto ms = millis(*child, "dur"); ms && *ms >= 2) best = std::max(best.value_or(0), *ms);
    }
    if (const auto below = timing_longest_duration(*child, depth + 1)) best = std::max(best.value_or(0), *below);
  }
  return best;
}

std::vector<model::AnimationEffect> pptx_read_timing(const PptxXmlElement& timing, const ShapeTreeState& state) {
  const PptxXmlElement* tn_lst = pptx_xml_child(timing, "tnLst");
  if (!tn_lst) return {};
  std::vector<EffectNode> nodes;
  timing_collect_effect_nodes(*tn_lst, std::nullopt, nodes, 0);
  std::vector<ParaBuild> builds;
  if (const PptxXmlElement* bld_lst = pptx_xml_child(timing, "bldLst")) builds = timing_read_para_builds(bld_lst->children);

  std::vector<WorkingEffect> out;
  for (const EffectNode& node : nodes) {
    auto w = read_effect(node, state);
    if (!w) continue;
    if (w->effect.paragraph) {
      // Both the shape and the group must match, since one shape can carry effects from several
      // groups.
      const bool built = std::any_of(builds.begin(), builds.end(), [&](const ParaBuild& b) {
        return b.spid_text == w->spid && b.grp_id == w->group;
      });
      if (built) {
        // A paragraph-by-paragraph build stands as one effect on the whole shape.
        if (!out.empty() && out.back().spid == w->spid && out.back().group == w->group &&
            out.back().effect.by_paragraph) {
          // Only the effect stored last is compared. Paragraphs 0, 1 and 2 of one build in a row
          // give a single effect with the first one's timing; if another shape's effect comes
          // between them, the next paragraph starts a new one.
          continue;
        }
        w->effect.by_paragraph = true;
        // Cleared so that the effect addresses the whole shape; a paragraph effect without a
        // matching build keeps its index and stays separate.
        w->effect.paragraph.reset();
      }
    }
    out.push_back(std::move(*w));
  }
  std::vector<model::AnimationEffect> effects;
  effects.reserve(out.size());
  for (WorkingEffect& w : out) effects.push_back(std::move(w.effect));
  return effects;
}

}  // namespace quarvelin::pptx
