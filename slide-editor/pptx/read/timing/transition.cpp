/*
 * Turns a slide's transition element into the model's Transition. The first child element that is
 * neither extLst nor sndAc is taken as the effect; parse_effect maps its name and attributes to a
 * catalogue kind and option, and transition_kind_parse then blanks the option of kinds that offer
 * none. The reader adds advance settings, duration and sounds around that result, using the same
 * catalogue row for the slow speed. An effect that cannot be mapped keeps its own name as kind
 * together with the transition's XML. The catalogue is constant data and no state is kept between
 * calls.
 */
#include "slide-editor/pptx/read/timing/transition.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Option lists the catalogue rows point to. The strings parse_effect builds, such as
// "throughBlack" or "hexL", have to be spelled as they are here, because nothing compares a parsed
// option with its row's list. Lists with the same members in another order stay separate, since
// the order is part of what the catalogue hands out.
constexpr std::string_view kMorph[] = {"objects", "words", "characters"};
constexpr std::string_view kFade[] = {"smoothly", "throughBlack"};
constexpr std::string_view kUdlr[] = {"u", "d", "l", "r"};
constexpr std::string_view kTransitionWipe[] = {"r", "l", "u", "d", "ru", "lu", "rd", "ld"};
constexpr std::string_view kTransitionSplit[] = {"vertOut", "vertIn", "horzOut", "horzIn"};
constexpr std::string_view kReveal[] = {"smoothlyLeft", "smoothlyRight", "blackLeft", "blackRight"};
constexpr std::string_view kCut[] = {"", "throughBlack"};
constexpr std::string_view kVertHorz[] = {"vert", "horz"};
constexpr std::string_view kHorzVert[] = {"horz", "vert"};
constexpr std::string_view kTransitionShape[] = {"circle", "diamond", "plus", "in", "out"};
constexpr std::string_view kEight[] = {"l", "r", "u", "d", "lu", "ru", "ld", "rd"};
constexpr std::string_view kLr[] = {"l", "r"};
constexpr std::string_view kCurl[] = {"l", "r", "singleL", "singleR"};
constexpr std::string_view kClock[] = {"clockwise", "counterClockwise", "wedge"};
constexpr std::string_view kRipple[] = {"center", "lu", "ru", "ld", "rd"};
constexpr std::string_view kGlitter[] = {"l", "r", "u", "d", "hexL", "hexR", "hexU", "hexD"};
constexpr std::string_view kLrud[] = {"l", "r", "u", "d"};
constexpr std::string_view kShred[] = {"stripsIn", "stripsOut", "particlesIn", "particlesOut"};
constexpr std::string_view kTransitionZoom[] = {"in", "out", "rotate"};
constexpr std::string_view kTransitionFly[] = {"in", "out", "inBounce", "outBounce"};

constexpr std::string_view kSubtle = "Subtle";
constexpr std::string_view kExciting = "Exciting";
constexpr std::string_view kDynamic = "Dynamic Content";

// The columns are kind, label, category, default milliseconds and options. An empty options list
// makes transition_kind_parse drop the option, and the default milliseconds decide how long
// spd="slow" lasts, so changing either column changes what is read from files.
const TransitionKind kTransitionCatalogue[] = {
    {"none", "None", kSubtle, 0, {}},
    {"morph", "Morph", kSubtle, 2'000, kMorph},
    {"fade", "Fade", kSubtle, 700, kFade},
    {"push", "Push", kSubtle, 1'000, kUdlr},
    {"wipe", "Wipe", kSubtle, 1'000, kTransitionWipe},
    {"split", "Split", kSubtle, 1'500, kTransitionSplit},
    {"reveal", "Reveal", kSubtle, 2'000, kReveal},
    {"cut", "Cut", kSubtle, 0, kCut},
    {"randomBar", "Random Bars", kSubtle, 1'000, kVertHorz},
    {"shape", "Shape", kSubtle, 2'000, kTransitionShape},
    {"uncover", "Uncover", kSubtle, 1'000, kEight},
    {"cover", "Cover", kSubtle, 1'000, kEight},
    {"flash", "Flash", kSubtle, 1'000, {}},
    {"fallOver", "Fall Over", kExciting, 2'000, kLr},
    {"drape", "Drape", kExciting, 2'000, kLr},
    {"curtains", "Curtains", kExciting, 2'000, {}},
    {"wind", "Wind", kExciting, 2'000, kLr},
    {"prestige", "Prestige", kExciting, 2'000, {}},
    {"fracture", "Fracture", kExciting, 2'000, {}},
    {"crush", "Crush", kExciting, 2'000, {}},
    {"peelOff", "Peel Off", kExciting, 1'500, kLr},
    {"pageCurlDouble", "Page Curl", kExciting, 1'500, kCurl},
    {"airplane", "Airplane", kExciting, 2'000, kLr},
    {"origami", "Origami", kExciting, 2'000, kLr},
    {"dissolve", "Dissolve", kExciting, 1'200, {}},
    {"checker", "Checkerboard", kExciting, 1'500, kHorzVert},
    {"blinds", "Blinds", kExciting, 1'600, kVertHorz},
    {"clock", "Clock", kExciting, 2'000, kClock},
    {"ripple", "Ripple", kExciting, 1'400, kRipple},
    {"honeycomb", "Honeycomb", kExciting, 3'000, {}},
    {"glitter", "Glitter", kExciting, 2'500, kGlitter},
    {"vortex", "Vortex", kExciting, 3'000, kLrud},
    {"shred", "Shred", kExciting, 2'000, kShred},
    {"switch", "Switch", kExciting, 1'250, kLr},
    {"flip", "Flip", kExciting, 1'250, kLr},
    {"gallery", "Gallery", kExciting, 1'500, kLr},
    {"cube", "Cube", kExciting, 1'250, kLrud},
    {"doors", "Doors", kExciting, 1'400, kVertHorz},
    {"box", "Box", kExciting, 1'250, kLrud},
    {"comb", "Comb", kExciting, 1'000, kHorzVert},
    {"zoom", "Zoom", kExciting, 1'000, kTransitionZoom},
    {"random", "Random", kExciting, 2'000, {}},
    {"pan", "Pan", kDynamic, 1'000, kUdlr},
    {"ferris", "Ferris Wheel", kDynamic, 2'000, kLr},
    {"conveyor", "Conveyor", kDynamic, 2'000, kLr},
    {"rotate", "Rotate", kDynamic, 2'000, kLrud},
    {"window", "Window", kDynamic, 1'250, kVertHorz},
    {"orbit", "Orbit", kDynamic, 2'000, kLrud},
    {"flythrough", "Fly Through", kDynamic, 1'000, kTransitionFly},
};
// Ties the table to the count given in the header; adding or removing a row means changing both.
static_assert(std::size(kTransitionCatalogue) == 49);

// Whatever does not read as kTrue counts as false here, whereas advClick further down is compared
// with kFalse so that it defaults to on.
bool is_true(const PptxXmlElement& e, std::string_view name) { return pptx_xml_attr_bool(e, name) == kTrue; }

// The fallback stands in for a missing attribute only; a value that is present is passed on
// without being checked.
std::string attr_or(const PptxXmlElement& e, std::string_view name, std::string_view fallback) {
  return std::string(pptx_xml_attr(e, name).value_or(fallback));
}

// A millisecond attribute: trimmed, not "indefinite", a finite number clamped to one day.
std::optional<uint32_t> ms_attr(const PptxXmlElement& e, std::string_view name) {
  const auto raw = pptx_xml_attr(e, name);
  if (!raw) return std::nullopt;
  const std::string_view text = base::trim(*raw);
  if (text == "indefinite") return std::nullopt;
  const auto v = base::parse_decimal_f64(text);
  // NaN and infinities have to be gone before the conversion below, as casting them to an integer
  // is undefined.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // Clamping comes before the cast so that the value fits: "-5" gives 0, "1500.9" gives 1500, and
  // anything above a day gives 86400000.
  return static_cast<uint32_t>(std::trunc(std::clamp(*v, 0.0, static_cast<double>(kMaxTransitionMs))));
}

// Matches on the local name, so the namespace prefix plays no part. The result is a (kind, option)
// pair in catalogue spelling, or none for an unknown element. Directions copied from `dir` are not
// validated, and the option may still be one the kind does not offer; the caller clears that.
std::optional<std::pair<std::string, std::string>> parse_effect(const PptxXmlElement& e) {
  using Result = std::pair<std::string, std::string>;
  const std::string_view name = pptx_xml_local_name(e);
  auto dir = [&](std::string_view fallback) { return transition_dir_attr(e, fallback); };
  // A missing `dir` equals neither word, so each use falls to its other branch: split and zoom
  // become out, shred and flythrough become in.
  const bool dir_in = pptx_xml_attr(e, "dir") == "in";
  const bool dir_out = pptx_xml_attr(e, "dir") == "out";
  if (name == "cut") return Result{"cut", is_true(e, "thruBlk") ? "throughBlack" : ""};
  if (name == "fade") return Result{"fade", is_true(e, "thruBlk") ? "throughBlack" : "smoothly"};
  if (name == "push" || name == "wipe" || name == "cover" || name == "vortex" || name == "gallery" ||
      name == "ferris" || name == "conveyor" || name == "pan") {
    return Result{std::string(name), dir("l")};
  }
  if (name == "strips") return Result{"wipe", dir("lu")};
  if (name == "pull") return Result{"uncover", dir("l")};
  // For example orient="vert" with dir="in" gives "vertIn", and an element with neither attribute
  // gives "horzOut".
  if (name == "split") return Result{"split", attr_or(e, "orient", "horz") + (dir_in ? "In" : "Out")};
  if (name == "randomBar" || name == "checker" || name == "blinds" || name == "comb" || name == "doors" ||
      name == "window") {
    return Result{std::string(name), dir("horz")};
  }
  if (name == "circle" || name == "diamond" || name == "plus") return Result{"shape", std::string(name)};
  // The element name and the catalogue kind differ here: a zoom element is the in or out option of
  // "shape", while the kind "zoom" is produced by warp and newsflash below.
  if (name == "zoom") return Result{"shape", dir_in ? "in" : "out"};
  if (name == "warp") return Result{"zoom", dir_in ? "in" : "out"};
  if (name == "newsflash") return Result{"zoom", "rotate"};
  if (name == "wheel") return Result{"clock", "clockwise"};
  if (name == "wheelReverse") return Result{"clock", "counterClockwise"};
  if (name == "wedge") return Result{"clock", "wedge"};
  if (name == "dissolve" || name == "random" || name == "flash" || name == "honeycomb") {
    return Result{std::string(name), ""};
  }
  if (name == "switch" || name == "flip") return Result{std::string(name), dir("r")};
  if (name == "ripple") return Result{"ripple", dir("center")};
  if (name == "glitter") {
    if (pptx_xml_attr(e, "pattern") == "hexagon") {
      // Upper-cases the ASCII letters of the direction to form the hexagon options, so "u" becomes
      // "hexU" and a missing `dir` becomes "hexL".
      std::string d = dir("l");
      for (char& c : d) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
      return Result{"glitter", "hex" + d};
    }
    return Result{"glitter", dir("l")};
  }
  if (name == "shred") {
    const auto pattern = pptx_xml_attr(e, "pattern");
    // Two patterns select particles; every other value, and a missing pattern, selects strips.
    const bool particles = pattern == "crush" || pattern == "rectangle";
    return Result{"shred", std::string(particles ? "particles" : "strips") + (dir_out ? "Out" : "In")};
  }
  if (name == "reveal") {
    return Result{"reveal", std::string(is_true(e, "thruBlk") ? "black" : "smoothly") +
                                (pptx_xml_attr(e, "dir") == "r" ? "Right" : "Left")};
  }
  if (name == "flythrough") {
    return Result{"flythrough", std::string(dir_out ? "out" : "in") + (is_true(e, "hasBounce") ? "Bounce" : "")};
  }
  if (name == "prism") {
    const bool content = is_true(e, "isContent");
    const bool inverted = is_true(e, "isInverted");
    // One element covers four kinds: isContent alone is rotate, both flags are orbit, isInverted
    // alone is box, and neither is cube.
    const char* kind = content && !inverted ? "rotate" : content && inverted ? "orbit" : inverted ? "box" : "cube";
    return Result{kind, dir("l")};
  }
  if (name == "morph") {
    const auto option = pptx_xml_attr(e, "option");
    return Result{"morph", option == "byWord" ? "words" : option == "byChar" ? "characters" : "objects"};
  }
  if (name == "prstTrans") {
    const std::string prst = attr_or(e, "prst", "fallOver");
    const bool inv = is_true(e, "invX");
    // Must precede the catalogue lookup, because pageCurlSingle is not a catalogue kind and would
    // be rejected there; it is stored as two options of pageCurlDouble.
    if (prst == "pageCurlSingle") return Result{"pageCurlDouble", inv ? "singleR" : "singleL"};
    // A preset outside the catalogue is reported as unrecognised, which makes the reader keep its
    // XML.
    if (!transition_catalogue_find(prst)) return std::nullopt;
    const bool reversed = prst == "airplane" || prst == "origami" || prst == "wind";
    // The inequality acts as an exclusive or: three presets run the other way by default. Without
    // invX, fallOver gives "l" and airplane gives "r"; with invX they give "r" and "l".
    return Result{prst, (inv != reversed) ? "r" : "l"};
  }
  return std::nullopt;
}

}  // namespace

std::span<const TransitionKind> transition_catalogue() { return kTransitionCatalogue; }

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// for the whole run; null means no such kind.
const TransitionKind* transition_catalogue_find(std::string_view kind) {
  for (const TransitionKind& row : kTransitionCatalogue) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

std::string transition_dir_attr(const PptxXmlElement& e, std::string_view fallback) { return attr_or(e, "dir", fallback); }

std::optional<std::pair<std::string, std::string>> transition_kind_parse(const PptxXmlElement& effect) {
  auto out = parse_effect(effect);
  if (!out) return out;
  const TransitionKind* row = transition_catalogue_find(out->first);
  // Presets get a direction whether or not they have one: "curtains" arrives as ("curtains", "l")
  // and leaves with an empty option, since its row lists none.
  if (!row || row->options.empty()) out->second.clear();
  return out;
}

std::optional<model::Transition> pptx_read_transition(ReadContext& ctx, const PartContext& part,
                                                      const PptxXmlElement& transition) {
  const PptxXmlElement* effect = nullptr;
  for (const PptxXmlNode& n : transition.children) {
    const PptxXmlElement* c = n.element();
    // Text nodes yield no element and are passed over, as are the extension list and the sound
    // action, which may stand before the effect.
    if (c && !pptx_xml_is_named(*c, "extLst") && !pptx_xml_is_named(*c, "sndAc")) {
      effect = c;
      break;
    }
  }
  model::Transition t = model::transition_default();
  t.advance_on_click = pptx_xml_attr_bool(transition, "advClick") != kFalse;
  t.advance_after_ms = ms_attr(transition, "advTm");
  if (!effect) {
    // Without an effect the element can still carry advance timing or sounds, so reading goes on
    // and the last check decides whether anything is worth keeping.
    t.kind = "none";
  } else if (auto parsed = transition_kind_parse(*effect)) {
    t.kind = std::move(parsed->first);
    t.option = std::move(parsed->second);
  } else {
    t.kind = std::string(pptx_xml_local_name(*effect));
    // Stores the whole transition element, not just the effect, so its attributes and sounds are
    // in the kept text too.
    t.source_xml = pptx_xml_subtree_to_string(transition, part.root_ns);
  }
  const TransitionKind* row = transition_catalogue_find(t.kind);
  // The slow speed is the kind's default but at least one second: honeycomb gives 3000, while fade
  // (700) and kinds outside the catalogue give 1000.
  const uint32_t slow = row ? std::max<uint32_t>(row->default_ms, 1'000) : 1'000;
  // An explicit duration wins over `spd`, even when it is 0. A missing, "indefinite" or unreadable
  // one falls through to the speed, where anything other than slow or med means 500.
  if (const auto dur = ms_attr(transition, "dur")) {
    t.duration_ms = *dur;
  } else {
    const auto spd = pptx_xml_attr(transition, "spd");
    t.duration_ms = spd == "slow" ? slow : spd == "med" ? 750 : 500;
  }
  if (const PptxXmlElement* snd_ac = pptx_xml_child(transition, "sndAc")) {
    if (const PptxXmlElement* st = pptx_xml_child(*snd_ac, "stSnd")) {
      if (const PptxXmlElement* snd = pptx_xml_child(*st, "snd")) t.sound = dml_resolve_blip_media(ctx, part, *snd);
      const auto loop = pptx_xml_attr(*st, "loop");
      t.sound_loop = loop == "true" || loop == "1";
    }
    t.end_sound = pptx_xml_child(*snd_ac, "endSnd") != nullptr;
  }
  // An advance time of 0 still counts as set and keeps the transition. Duration and the loop flag
  // are not consulted, as they mean nothing on their own.
  if (t.kind == "none" && t.advance_on_click && !t.advance_after_ms && !t.end_sound && !t.sound) return std::nullopt;
  return t;
}

}  // namespace quarvelin::pptx
