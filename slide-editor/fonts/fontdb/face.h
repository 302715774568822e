#pragma once
// Font faces: the shared, immutable record of one face of one font, and how records and
// their names are made from font bytes.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/fonts/fontdb/sfnt.h"

struct hb_face_t;
struct hb_font_t;

namespace quarvelin::fonts {

// The bytes of a font file (single font or collection) behind faces: either the compiled-in
// font (static bytes) or a shared buffer that lives as long as its last face.
struct FontData {
  std::shared_ptr<const std::string> owned;  // null for the compiled-in font
  std::string_view bytes;

  static FontData from_static(std::string_view bytes) { return FontData{nullptr, bytes}; }
  static FontData from_buffer(std::string buffer) {
    auto owned = std::make_shared<const std::string>(std::move(buffer));
    std::string_view view = *owned;
    return FontData{std::move(owned), view};
  }
};

// A user-space variation coordinate: (axis tag, value).
struct Coordinate {
  std::uint32_t tag = 0;
  float value = 0;
  bool operator==(const Coordinate&) const = default;
};
using Coordinates = std::vector<Coordinate>;

// One face found in font data before its record is made.
struct FaceDescriptor {
  std::string family;
  std::string style;
  std::uint32_t index = 0;
  Coordinates coords;
  bool operator==(const FaceDescriptor&) const = default;
};

enum class StyleClass { kNormal, kItalic, kOblique };

class FontFace;
using FaceHandle = std::shared_ptr<const FontFace>;

class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Normalised variation coordinates (2.14 fixed point), one per axis; empty at the defaults.
  std::vector<int> location;
  std::string family;
  std::string style;
  Coordinates coords;
  std::optional<std::pair<std::string, std::string>> legacy;  // (name ID 1, name ID 2)
  FontData data;
  std::uint32_t index = 0;
  std::uint32_t id = 0;
  float weight = 400;
  bool italic = false;

  // Metrics in font units; descent is a positive distance below the baseline.
  double units_per_em = 1;
  double ascent = 0;
  double descent = 0;
  double cap_height = 0;
  double x_height = 0;
  double ascent_share = 0.8;
  double underline_position = 0;
  double underline_thickness = 0;
  double strikeout_position = 0;
  double strikeout_thickness = 0;

  // What the font states, before fallbacks: metafile text and colour glyphs read these.
  RawFontValues raw;
  // The optional metrics as stated at the face's location (variation deltas applied), before
  // the defaults above replace absent or out-of-bounds values.
  struct StatedMetrics {
    std::optional<double> cap_height;
    std::optional<double> x_height;
    std::optional<std::pair<double, double>> underline;  // (offset, thickness)
    std::optional<std::pair<double, double>> strikeout;  // (offset, thickness)
  } stated;

  // The shaping engine's prepared face, and the variation instance when `coords` is set; both
  // null for a face the engine sees no glyphs in.
  hb_face_t* shaping_data() const { return hb_face_; }
  hb_font_t* shaping_instance() const { return coords.empty() ? nullptr : hb_font_; }
  // The engine's font at this face's location (the instance, or the face at its defaults).
  hb_font_t* engine_font() const { return hb_font_; }

  // Computed at most once, on first use (see the face queries).
  const std::array<std::uint64_t, 1024>& bmp_coverage() const;
  bool has_color_glyphs() const;

 private:
  friend std::optional<std::shared_ptr<FontFace>> make_face_record(const FontData&, std::uint32_t, std::string,
                                                                    std::string, Coordinates);
  FontFace() = default;
  hb_face_t* hb_face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  mutable std::once_flag coverage_once_;
  mutable std::array<std::uint64_t, 1024> coverage_{};
  mutable std::once_flag color_once_;
  mutable bool color_ = false;
};

// Style texts.
std::string style_key(std::string_view style);
float style_weight(std::string_view style);
bool style_is_italic(std::string_view style);

// Names of a parsed face.
std::optional<std::string> font_name_string(const FontRef& font, std::initializer_list<std::uint16_t> name_ids);
std::optional<std::string> font_name_string(const FontRef& font, const std::vector<std::uint16_t>& name_ids);
std::optional<std::pair<std::string, std::string>> font_face_names(const FontRef& font);
std::optional<std::pair<std::string, std::string>> font_legacy_names(const FontRef& font, std::string_view family);

// Every face of the bytes, named instances of variable fonts included; empty when not a font.
std::vector<FaceDescriptor> font_faces_in_data(std::string_view bytes);

// Makes the record of face `index`, or nothing when the face does not parse. A face in which
// the shaping engine sees no glyphs is kept when it has a character map: it has no engine
// data and is shaped, measured and drawn through our own table readers.
std::optional<std::shared_ptr<FontFace>> make_face_record(const FontData& data, std::uint32_t index,
                                                          std::string family, std::string style, Coordinates coords);
std::optional<FaceHandle> font_face_from_data(const FontData& data, std::uint32_t index, std::string family,
                                              std::string style, Coordinates coords);

// The number the next record gets (process-wide, from 1).
std::uint32_t next_face_id();

}  // namespace quarvelin::fonts
