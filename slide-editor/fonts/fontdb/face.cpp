/*
 * Turns font bytes into face descriptors, and a descriptor's values into a finished face record.
 * font_faces_in_data lists the faces and named instances with their names; make_face_record then
 * builds the HarfBuzz objects for one of them and settles its style and metrics, replacing absent
 * or implausible values. The HarfBuzz blobs only point at the font bytes, so each record keeps its
 * FontData for as long as it lives. Character coverage and colour are worked out later, on first
 * request, behind once-flags because records are shared between threads.
 */
#include "slide-editor/fonts/fontdb/face.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "slide-editor/fonts/fontdb/glyph_tables.h"

namespace quarvelin::fonts {
namespace {

// Ids form half of the outline cache key, so two records must not share one.
std::atomic<std::uint32_t> g_face_counter{1};

// The first word found wins, so compounds must stand before the words they contain. With "light"
// ahead of "extralight", the style "Extra Light" would weigh 300 instead of 200.
constexpr std::pair<std::string_view, float> kWeightKeywords[] = {
    {"extralight", 200}, {"ultralight", 200}, {"semibold", 600}, {"demibold", 600}, {"extrabold", 800},
    {"ultrabold", 800},  {"hairline", 100},   {"thin", 100},     {"light", 300},    {"medium", 500},
    {"bold", 700},       {"black", 900},      {"heavy", 900}};

// Letters are judged by the Unicode Alphabetic property, and numbers by category, which also
// admits characters such as Roman numerals and superscript digits.
bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto cat = u_charType(static_cast<UChar32>(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

// A transient engine face over bytes that outlive it.
struct EngineFace {
  hb_face_t* face = nullptr;
  EngineFace(std::string_view bytes, std::uint32_t index) {
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    face = hb_face_create(blob, index);
    // The face holds its own reference to the blob, so this gives up only the local one.
    hb_blob_destroy(blob);
  }
  ~EngineFace() { hb_face_destroy(face); }
  // A copy would destroy the same face twice.
  EngineFace(const EngineFace&) = delete;
  EngineFace& operator=(const EngineFace&) = delete;
};

bool same_ascii_case_insensitive(const std::vector<std::string>& seen, std::string_view name) {
  for (const auto& s : seen) {
    if (base::equals_ignore_ascii_case(s, name)) return true;
  }
  return false;
}

}  // namespace

// Relaxed order is enough: the increment alone makes the numbers distinct, and no other data is
// published through it.
std::uint32_t next_face_id() { return g_face_counter.fetch_add(1, std::memory_order_relaxed); }

// The members, `data` among them, are destroyed after this body, so the font bytes still exist
// while HarfBuzz lets go of them. Both pointers are null in a face without engine data.
FontFace::~FontFace() {
  if (hb_font_) hb_font_destroy(hb_font_);
  if (hb_face_) hb_face_destroy(hb_face_);
}

// One bit per code point below U+10000, in 1024 words of 64. U+0041 is bit 1 of word 1, as 0x41 >>
// 6 is 1 and 0x41 & 63 is 1. A face without engine data is read through its own character map; if
// that cannot be opened, the bits stay zero and it is not tried again.
const std::array<std::uint64_t, 1024>& FontFace::bmp_coverage() const {
  std::call_once(coverage_once_, [this] {
    if (!hb_face_) {
      const auto font = FontRef::parse(data.bytes, index);
      const auto map = font ? CharMap::open(*font) : std::nullopt;
      if (!map) return;
      map->for_each([this](char32_t c, std::uint32_t) {
        if (c < 0x10000) coverage_[c >> 6] |= std::uint64_t{1} << (c & 63);
      });
      return;
    }
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(hb_face_, set);
    hb_codepoint_t first = HB_SET_VALUE_INVALID;
    hb_codepoint_t last = HB_SET_VALUE_INVALID;
    // Starting from the invalid value yields the first range. Ranges come in ascending order, so
    // the walk can stop at the first one that begins beyond the BMP.
    while (hb_set_next_range(set, &first, &last) && first < 0x10000) {
      // A range may straddle the limit: for U+FFF0..U+1000F only the part up to U+FFFF is marked,
      // which keeps the word index below 1024.
      const hb_codepoint_t end = std::min<hb_codepoint_t>(last, 0xFFFF);
      for (hb_codepoint_t c = first; c <= end; ++c) coverage_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    hb_set_destroy(set);
  });
  return coverage_;
}

// Reads the tables directly rather than through HarfBuzz, so it also answers for a face without
// engine data.
bool FontFace::has_color_glyphs() const {
  std::call_once(color_once_, [this] {
    auto font = FontRef::parse(data.bytes, index);
    color_ = font && has_color_tables(*font);
  });
  return color_;
}

// Reduces a style to its lower-cased letters and digits, so "Semi-Bold Italic" and "SemiBold
// italic" both become "semibolditalic".
std::string style_key(std::string_view style) {
  std::string key;
  key.reserve(style.size());
  base::for_each_scalar(style, [&](char32_t c) {
    if (!is_alphanumeric(c)) return;
    if (c < 0x80) {
      key.push_back(base::ascii_lower(static_cast<char>(c)));
      return;
    }
    // Each character alone: no final-sigma or other context.
    icu::UnicodeString u(static_cast<UChar32>(c));
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(key);
  });
  return key;
}

float style_weight(std::string_view style) {
  const std::string key = style_key(style);
  for (const auto& [word, weight] : kWeightKeywords) {
    if (key.find(word) != std::string::npos) return weight;
  }
  // A style that names no known weight counts as regular.
  return 400;
}

bool style_is_italic(std::string_view style) {
  const std::string key = style_key(style);
  // "it" has to be the whole key, since as a substring it would also match a style such as
  // "Titling".
  return key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos || key == "it";
}

// The ids are tried in order of preference. Within one id, US English wins over other English,
// then a record without a language, then whichever record comes first.
std::optional<std::string> font_name_string(const FontRef& font, const std::vector<std::uint16_t>& name_ids) {
  for (auto id : name_ids) {
    const auto records = name_records(font, id);
    if (records.empty()) continue;
    const NameRecord* chosen = nullptr;
    for (auto wanted : {NameLanguage::kEnUs, NameLanguage::kEnglish, NameLanguage::kNone}) {
      for (const auto& r : records) {
        if (name_language(r) == wanted) {
          chosen = &r;
          break;
        }
      }
      if (chosen) break;
    }
    if (!chosen) chosen = &records.front();
    auto text = decode_name(*chosen);
    // If the chosen record does not decode or is empty, the search goes on to the next id, not to
    // another record of the same id.
    if (text && !text->empty()) return text;
  }
  return std::nullopt;
}

std::optional<std::string> font_name_string(const FontRef& font, std::initializer_list<std::uint16_t> name_ids) {
  return font_name_string(font, std::vector<std::uint16_t>(name_ids));
}

// IDs 16 and 17 are the typographic family and style, which are preferred over the older IDs 1 and
// 2. A face without any family name gives nothing, while a missing style becomes "Regular".
std::optional<std::pair<std::string, std::string>> font_face_names(const FontRef& font) {
  auto family = font_name_string(font, {16, 1});
  if (!family) return std::nullopt;
  auto style = font_name_string(font, {17, 2});
  return std::pair{std::move(*family), style.value_or("Regular")};
}

// Gives a second name pair only when name ID 1 differs from `family`. A face filed under "Ubuntu"
// whose ID 1 is "Ubuntu Light" gets one; if ID 1 were "ubuntu", it would not.
std::optional<std::pair<std::string, std::string>> font_legacy_names(const FontRef& font, std::string_view family) {
  auto n = font_name_string(font, {1});
  if (!n || base::equals_ignore_ascii_case(*n, family)) return std::nullopt;
  auto style = font_name_string(font, {2});
  return std::pair{std::move(*n), style.value_or("Regular")};
}

std::vector<FaceDescriptor> font_faces_in_data(std::string_view bytes) {
  std::vector<FaceDescriptor> out;
  const std::uint32_t count = font_face_count(bytes);
  for (std::uint32_t index = 0; index < count; ++index) {
    auto font = FontRef::parse(bytes, index);
    // Faces that do not parse or have no family are skipped, but `index` remains the position in
    // the file, so the returned indexes may have gaps.
    if (!font) continue;
    auto names = font_face_names(*font);
    if (!names) continue;
    std::vector<FaceDescriptor> instances;
    std::vector<std::string> taken;
    if (font->has_table(make_tag("fvar"))) {
      EngineFace engine(bytes, index);
      const unsigned axis_count = hb_ot_var_get_axis_count(engine.face);
      std::vector<hb_ot_var_axis_info_t> axes(axis_count);
      unsigned axes_len = axis_count;
      hb_ot_var_get_axis_infos(engine.face, 0, &axes_len, axes.data());
      // HarfBuzz sets the length to the number of axes it wrote, so any surplus entries are cut
      // off.
      axes.resize(axes_len);
      const unsigned instance_count = hb_ot_var_get_named_instance_count(engine.face);
      for (unsigned i = 0; i < instance_count; ++i) {
        const auto name_id = hb_ot_var_named_instance_get_subfamily_name_id(engine.face, i);
        auto name = font_name_string(*font, {static_cast<std::uint16_t>(name_id)});
        // Instances are told apart by name alone: of "Bold" and "bold" the first is kept, and one
        // without a usable name is dropped.
        if (!name || name->empty() || same_ascii_case_insensitive(taken, *name)) continue;
        std::vector<float> design(axes.size());
        unsigned design_len = static_cast<unsigned>(design.size());
        hb_ot_var_named_instance_get_design_coords(engine.face, i, &design_len, design.data());
        // The family is copied, not moved, because later instances of this face need it too.
        FaceDescriptor d{names->first, *name, index, {}};
        for (std::size_t a = 0; a < axes.size() && a < design_len; ++a) d.coords.push_back({axes[a].tag, design[a]});
        taken.push_back(*name);
        instances.push_back(std::move(d));
      }
    }
    // Named instances take the place of the plain face. It is listed under its own names, without
    // coordinates, only when no instance was usable.
    if (instances.empty()) {
      out.push_back({std::move(names->first), std::move(names->second), index, {}});
    } else {
      for (auto& d : instances) out.push_back(std::move(d));
    }
  }
  return out;
}

std::optional<std::shared_ptr<FontFace>> make_face_record(const FontData& data, std::uint32_t index,
                                                          std::string family, std::string style, Coordinates coords) {
  auto font = FontRef::parse(data.bytes, index);
  if (!font) return std::nullopt;
  // The coordinates feed the variation and may become the weight, so an infinity or NaN rejects
  // the whole face.
  for (const auto& c : coords) {
    if (!std::isfinite(c.value)) return std::nullopt;
  }
  // The constructor is private, which puts it out of reach of std::make_shared.
  std::shared_ptr<FontFace> face(new FontFace());
  {
    hb_blob_t* blob = hb_blob_create(data.bytes.data(), static_cast<unsigned>(data.bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hb_face_ = hb_face_create(blob, index);
    hb_blob_destroy(blob);
  }
  if (hb_face_get_glyph_count(face->hb_face_) == 0) {
    // The engine sees no glyphs (no maxp table, or one that counts none): the face is still
    // drawn through its own character map, metrics and outlines when it has a character map.
    hb_face_destroy(face->hb_face_);
    face->hb_face_ = nullptr;
    if (!CharMap::open(*font)) return std::nullopt;
  } else {
    hb_face_make_immutable(face->hb_face_);
    face->hb_font_ = hb_font_create(face->hb_face_);
  }
  if (face->hb_font_ && !coords.empty()) {
    std::vector<hb_variation_t> vars;
    for (const auto& c : coords) vars.push_back({c.tag, c.value});
    hb_font_set_variations(face->hb_font_, vars.data(), static_cast<unsigned>(vars.size()));
    unsigned len = 0;
    const int* normalized = hb_font_get_var_coords_normalized(face->hb_font_, &len);
    const unsigned axes = hb_ot_var_get_axis_count(face->hb_face_);
    face->location.assign(axes, 0);
    // Axes for which HarfBuzz reports no coordinate keep 0, the normalised default.
    for (unsigned i = 0; i < axes && i < len; ++i) face->location[i] = normalized[i];
  }
  // This must come after the variations are set, since HarfBuzz ignores changes to an immutable
  // font.
  if (face->hb_font_) hb_font_make_immutable(face->hb_font_);

  const RawFontValues raw = read_raw_values(*font);
  // fs_selection stands for the whole OS/2 group: the typographic, Windows and weight values are
  // dereferenced below on the strength of it alone.
  const bool has_os2 = raw.fs_selection.has_value();
  // Ascent and descent as the font states them (descent negative below the baseline).
  double asc = 0;
  double desc = 0;
  // Bit 7 of fsSelection asks for the typographic metrics. Otherwise the hhea values are used, and
  // if both are zero, the typographic ones and finally the Windows ones. The Windows descent is
  // stored as a positive distance, so 200 is turned into -200 to match the others.
  if (has_os2 && (*raw.fs_selection & 0x80)) {
    asc = *raw.typo_ascender;
    desc = *raw.typo_descender;
  } else {
    asc = raw.hhea_ascender.value_or(0);
    desc = raw.hhea_descender.value_or(0);
    if (asc == 0 && desc == 0 && has_os2) {
      if (*raw.typo_ascender != 0 || *raw.typo_descender != 0) {
        asc = *raw.typo_ascender;
        desc = *raw.typo_descender;
      } else {
        asc = *raw.win_ascent;
        desc = -static_cast<double>(*raw.win_descent);
      }
    }
  }
  // Absent values stay 0, which the defaults below replace like any value not above 0.
  const bool has_cap = raw.cap_height.has_value();
  const bool has_xh = raw.x_height.has_value();
  double cap = raw.cap_height.value_or(0);
  double xh = raw.x_height.value_or(0);
  std::optional<std::pair<double, double>> underline;
  if (raw.underline_position) underline = std::pair<double, double>{*raw.underline_position, *raw.underline_thickness};
  std::optional<std::pair<double, double>> strikeout;
  if (raw.strikeout_position) strikeout = std::pair<double, double>{*raw.strikeout_position, *raw.strikeout_size};
  // A location is filled in only when there is an engine font, so the lambda can rely on one.
  // Deltas are added just to optional values the font states: a delta of 12 on an absent cap
  // height would otherwise pass for a real height of 12 and block the default.
  if (!face->location.empty()) {
    auto delta = [&](hb_ot_metrics_tag_t tag) {
      return static_cast<double>(hb_ot_metrics_get_variation(face->hb_font_, tag));
    };
    asc += delta(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    desc += delta(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    if (has_cap) cap += delta(HB_OT_METRICS_TAG_CAP_HEIGHT);
    if (has_xh) xh += delta(HB_OT_METRICS_TAG_X_HEIGHT);
    if (underline) {
      underline->first += delta(HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
      underline->second += delta(HB_OT_METRICS_TAG_UNDERLINE_SIZE);
    }
    if (strikeout) {
      strikeout->first += delta(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
      strikeout->second += delta(HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
    }
  }

  StyleClass style_class = StyleClass::kNormal;
  float weight_class = 400;
  if (has_os2) {
    // Bit 0 is italic and bit 9 oblique; with both set, italic wins. Without OS/2 values, the bold
    // and italic bits of macStyle decide.
    if (*raw.fs_selection & 0x0001) {
      style_class = StyleClass::kItalic;
    } else if (*raw.fs_selection & 0x0200) {
      style_class = StyleClass::kOblique;
    }
    weight_class = *raw.weight_class;
  } else {
    if (raw.mac_style & 0x0002) style_class = StyleClass::kItalic;
    weight_class = (raw.mac_style & 0x0001) ? 700 : 400;
  }

  const Coordinate* wght = nullptr;
  const Coordinate* ital = nullptr;
  const Coordinate* slnt = nullptr;
  // If a tag is repeated, its first coordinate counts.
  for (const auto& c : coords) {
    if (c.tag == make_tag("wght") && !wght) wght = &c;
    if (c.tag == make_tag("ital") && !ital) ital = &c;
    if (c.tag == make_tag("slnt") && !slnt) slnt = &c;
  }
  // The font's weight class describes its default design, so an instance without a weight axis is
  // judged by its style name instead.
  if (wght) {
    face->weight = wght->value;
  } else if (!coords.empty()) {
    face->weight = style_weight(style);
  } else {
    face->weight = weight_class;
  }
  // An `ital` coordinate overrules a slant: ital 0 with slnt -10 is upright, while slnt -10 alone
  // is italic. Without either, the style name is consulted only if the flags say normal.
  if (ital) {
    face->italic = ital->value >= 0.5f;
  } else if (slnt) {
    face->italic = std::fabs(slnt->value) > 0.1f;
  } else if (style_class == StyleClass::kNormal) {
    face->italic = style_is_italic(style);
  } else {
    face->italic = true;
  }
  // Name IDs 1 and 2 describe the face at its defaults, so an instance gets no legacy pair from
  // them.
  if (coords.empty()) face->legacy = font_legacy_names(*font, family);
  face->id = next_face_id();

  // Zero units per em would collapse the bounds and defaults below, which are multiples of it.
  const double upm = raw.units_per_em == 0 ? 1.0 : raw.units_per_em;
  face->units_per_em = upm;
  face->ascent = asc;
  face->descent = -desc;
  // The defaults follow the final ascent, deltas included: an ascent of 900 gives a cap height of
  // 648 and an x-height of 450.
  face->cap_height = cap > 0 ? cap : 0.72 * face->ascent;
  face->x_height = xh > 0 ? xh : 0.5 * face->ascent;

  double a = face->ascent;
  double d = face->descent;
  // The Windows values take precedence here and are used as stated, without variation deltas.
  if (raw.win_ascent && *raw.win_ascent != 0) {
    a = *raw.win_ascent;
    d = *raw.win_descent;
  }
  const double s = a + d;
  // The fraction of the line height above the baseline. With 1000 units per em, 900 up and 300
  // down give 900 / 1200 = 0.75. Negative, zero or non-finite extents are caught before the
  // division, and a height above 1.5 em takes a fixed share.
  if (d < 0 || a < 0 || s == 0 || !std::isfinite(s)) {
    face->ascent_share = 0.8;
  } else if (s > 1.5 * upm) {
    face->ascent_share = 0.81;
  } else {
    face->ascent_share = std::clamp(a / s, 0.5, 1.0);
  }

  // Accepted only if the thickness is between 0 and 0.3 em and the offset within half an em. The
  // sign is flipped, so a stated offset of -100 becomes 100 below the baseline; at 1000 units per
  // em the defaults are 100 and 50.
  if (underline && underline->second > 0 && underline->second < 0.3 * upm &&
      std::fabs(underline->first) < 0.5 * upm) {
    face->underline_position = -underline->first;
    face->underline_thickness = underline->second;
  } else {
    face->underline_position = 0.1 * upm;
    face->underline_thickness = 0.05 * upm;
  }
  // Unlike the underline, the offset keeps its sign and must lie above the baseline, by less than
  // one em.
  if (strikeout && strikeout->second > 0 && strikeout->second < 0.3 * upm && strikeout->first > 0 &&
      strikeout->first < upm) {
    face->strikeout_position = strikeout->first;
    face->strikeout_thickness = strikeout->second;
  } else {
    face->strikeout_position = 0.26 * upm;
    face->strikeout_thickness = 0.05 * upm;
  }

  face->raw = raw;
  if (has_cap) face->stated.cap_height = cap;
  if (has_xh) face->stated.x_height = xh;
  // Pairs rejected by the bounds above are still kept here as the font gave them.
  face->stated.underline = underline;
  face->stated.strikeout = strikeout;
  // The names and coordinates are moved out last because the weight, italic and legacy steps above
  // still read them.
  face->family = std::move(family);
  face->style = std::move(style);
  face->coords = std::move(coords);
  // This copy shares ownership of an owned buffer, which keeps the bytes under the HarfBuzz blob
  // alive once the caller's FontData is gone.
  face->data = data;
  face->index = index;
  return face;
}

// Returns the record as const, finished for sharing. Code that still has to adjust one, such as
// setting `legacy` for the built-in font, calls make_face_record itself.
std::optional<FaceHandle> font_face_from_data(const FontData& data, std::uint32_t index, std::string family,
                                              std::string style, Coordinates coords) {
  auto face = make_face_record(data, index, std::move(family), std::move(style), std::move(coords));
  if (!face) return std::nullopt;
  return FaceHandle(std::move(*face));
}

}  // namespace quarvelin::fonts
