#pragma once
// Bounds-checked readers of the OpenType table directory and of the tables whose exact values
// the records need (name, head, hhea, OS/2, post). Every offset and length in font data comes
// from outside and is checked before use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvelin::fonts {

constexpr std::uint32_t make_tag(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}
constexpr std::uint32_t make_tag(std::string_view s) {
  return s.size() == 4 ? make_tag(s[0], s[1], s[2], s[3]) : 0;
}
std::string tag_text(std::uint32_t tag);

// Big-endian reads; nothing when the read would leave the bytes. Inline: table walks make
// one per field.
inline std::optional<std::uint16_t> read_u16(std::string_view bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[offset]) << 8) |
                                    static_cast<unsigned char>(bytes[offset + 1]));
}
std::optional<std::int16_t> read_i16(std::string_view bytes, std::size_t offset);
inline std::optional<std::uint32_t> read_u32(std::string_view bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The table directory of one face of font data: a single font starting with 0x00010000,
// "OTTO" or "true", or face `index` of a "ttcf" collection. It parses when the directory and
// every table record lie inside the data. Holds a view: the data must outlive it.
class FontRef {
 public:
  static std::optional<FontRef> parse(std::string_view data, std::uint32_t index);

  std::string_view data() const { return data_; }
  std::uint32_t index() const { return index_; }
  const std::vector<TableRecord>& tables() const { return tables_; }
  // The bytes of the first table with the tag, or nothing.
  std::optional<std::string_view> table(std::uint32_t tag) const;
  bool has_table(std::uint32_t tag) const { return table(tag).has_value(); }

 private:
  std::string_view data_;
  std::uint32_t index_ = 0;
  std::vector<TableRecord> tables_;
};

// Faces of a collection that are read: the first 256 entries of its offset table, as the
// system scan catalogues them. A crafted header could otherwise ask for millions of faces.
inline constexpr std::uint32_t kMaxCollectionFaces = 256;

// Faces a font file holds: a collection's count from its header (at most kMaxCollectionFaces
// and never more than its offset array can hold within the data), 1 for any other font whose
// face 0 parses, 0 otherwise.
std::uint32_t font_face_count(std::string_view data);

// Whether the face has a colour table (COLR, CBDT, sbix or "SVG ").
bool has_color_tables(const FontRef& font);
// Whether the face has outlines (glyf, "CFF ", CFF2 or VARC).
bool has_outline_tables(const FontRef& font);

// One record of the name table.
struct NameRecord {
  std::uint16_t platform = 0;
  std::uint16_t encoding = 0;
  std::uint16_t language = 0;
  std::uint16_t name_id = 0;
  std::string_view bytes;
  // Language tag of a format-1 table's language-tag record, when the record refers to one.
  std::optional<std::string> language_tag;
};

// The records of one name ID in table order; empty when the table is absent or malformed.
std::vector<NameRecord> name_records(const FontRef& font, std::uint16_t name_id);

enum class NameLanguage { kEnUs, kEnglish, kNone, kOther };
NameLanguage name_language(const NameRecord& record);
// Platforms 0 and 3 as UTF-16BE (lossy), platform 1 encoding 0 as Mac Roman, others no text.
std::optional<std::string> decode_name(const NameRecord& record);

// The values of head, hhea, OS/2 and post that the face record uses, as the font states them.
struct RawFontValues {
  std::uint16_t units_per_em = 0;        // 0 when head is missing or shorter than 54 bytes
  std::uint16_t mac_style = 0;           // head macStyle (0 without head)
  std::optional<std::int16_t> hhea_ascender, hhea_descender;
  // OS/2, present when the table has at least 78 bytes.
  std::uint32_t os2_length = 0;          // length of the OS/2 table, 0 when absent
  std::optional<std::uint16_t> os2_version;
  std::optional<std::int16_t> avg_char_width;
  std::optional<std::uint16_t> weight_class;
  std::optional<std::uint16_t> fs_selection;
  std::optional<std::int16_t> typo_ascender, typo_descender;
  std::optional<std::uint16_t> win_ascent, win_descent;
  std::optional<std::int16_t> strikeout_size, strikeout_position;
  std::optional<std::int16_t> x_height, cap_height;  // OS/2 version 2 and later
  std::optional<std::int16_t> underline_position, underline_thickness;  // post
};
RawFontValues read_raw_values(const FontRef& font);

}  // namespace quarvelin::fonts
