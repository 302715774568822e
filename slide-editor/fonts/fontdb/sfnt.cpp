/*
 * Reads fonts in place from a byte view. FontRef::parse checks the table directory and each
 * table's extent once, and the other readers ask the resulting FontRef for tables by tag. They
 * then test table sizes themselves before they dereference any field. Name records are collected
 * first, and their language and text are worked out separately, so a caller can choose a record
 * before decoding it. Table views and record bytes point into the caller's data.
 */
#include "slide-editor/fonts/fontdb/sfnt.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace quarvelin::fonts {
namespace {

constexpr std::uint32_t kTagTtcf = make_tag('t', 't', 'c', 'f');
constexpr std::uint32_t kTagOtto = make_tag('O', 'T', 'T', 'O');
constexpr std::uint32_t kTagTrue = make_tag('t', 'r', 'u', 'e');
constexpr std::uint32_t kVersionTrueType = 0x00010000;

// Subtracts instead of adding, so a huge offset plus count cannot wrap round. With 100 bytes,
// offset 96 and count 8 fail because only 4 remain; offset 100 with count 0 fits.
bool fits(std::string_view bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Mac Roman bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Surrogate halves stay separate units here; pairing them is left to the UTF-16 conversion.
std::u16string utf16be_units(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                          static_cast<unsigned char>(bytes[i + 1])));
  }
  if (bytes.size() % 2 != 0) units.push_back(0xFFFD);  // a cut unit decodes as a replacement
  return units;
}

}  // namespace

// The inverse of make_tag: the highest byte becomes the first character.
std::string tag_text(std::uint32_t tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return s;
}

std::optional<std::int16_t> read_i16(std::string_view bytes, std::size_t offset) {
  auto v = read_u16(bytes, offset);
  if (!v) return std::nullopt;
  // Reinterprets the bits as two's complement, so 0xFFFF reads as -1.
  return static_cast<std::int16_t>(*v);
}

std::optional<FontRef> FontRef::parse(std::string_view data, std::uint32_t index) {
  auto version = read_u32(data, 0);
  if (!version) return std::nullopt;
  std::uint64_t dir = 0;
  if (*version == kTagTtcf) {
    auto count = read_u32(data, 8);
    if (!count || index >= *count) return std::nullopt;
    // The offset array starts at byte 12 with four bytes per face, so face 2 has its entry at byte
    // 20. The sum is 64-bit because a large index would overflow 32 bits.
    auto offset = read_u32(data, 12 + 4ull * index);
    if (!offset) return std::nullopt;
    dir = *offset;
    auto inner = read_u32(data, dir);
    // The same three versions as for a single font, which also refuses a collection nested in a
    // collection.
    if (!inner || (*inner != kVersionTrueType && *inner != kTagOtto && *inner != kTagTrue)) return std::nullopt;
  } else if (*version == kVersionTrueType || *version == kTagOtto || *version == kTagTrue) {
    if (index != 0) return std::nullopt;
  } else {
    return std::nullopt;
  }
  auto num_tables = read_u16(data, dir + 4);
  // The directory takes 12 bytes plus 16 per table, 172 bytes for 10 tables. Once that fits, the
  // reads in the loop cannot fail and are dereferenced untested.
  if (!num_tables || !fits(data, dir + 12, 16ull * *num_tables)) return std::nullopt;
  FontRef font;
  font.data_ = data;
  font.index_ = index;
  font.tables_.reserve(*num_tables);
  for (std::uint32_t i = 0; i < *num_tables; ++i) {
    const std::uint64_t rec = dir + 12 + 16ull * i;
    TableRecord r{*read_u32(data, rec), *read_u32(data, rec + 8), *read_u32(data, rec + 12)};
    // One table outside the data rejects the whole face, which lets table() cut its view without
    // another check. Table offsets count from the start of the data, in a collection too, not from
    // the face's directory.
    if (!fits(data, r.offset, r.length)) return std::nullopt;
    font.tables_.push_back(r);
  }
  return font;
}

std::optional<std::string_view> FontRef::table(std::uint32_t tag) const {
  for (const auto& r : tables_) {
    // A table of length zero gives an empty view rather than nothing, so callers still have to
    // test the size.
    if (r.tag == tag) return data_.substr(r.offset, r.length);
  }
  return std::nullopt;
}

std::uint32_t font_face_count(std::string_view data) {
  auto version = read_u32(data, 0);
  if (!version) return 0;
  if (*version == kTagTtcf) {
    auto count = read_u32(data, 8);
    if (!count) return 0;
    // Indexes whose offset entry lies outside the data can never parse.
    const std::uint64_t room = data.size() >= 12 ? (data.size() - 12) / 4 : 0;
    // A header claiming 1000 faces in 52 bytes yields 10, since (52 - 12) / 4 entries fit. The
    // faces themselves are not parsed, so a counted index may still fail in FontRef::parse.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>({*count, room, kMaxCollectionFaces}));
  }
  return FontRef::parse(data, 0) ? 1 : 0;
}

bool has_color_tables(const FontRef& font) {
  for (auto tag : {make_tag("COLR"), make_tag("CBDT"), make_tag("sbix"), make_tag("SVG ")}) {
    if (font.has_table(tag)) return true;
  }
  return false;
}

bool has_outline_tables(const FontRef& font) {
  // The trailing space in "CFF " is part of the tag: make_tag returns 0 for text that is not four
  // characters long.
  for (auto tag : {make_tag("glyf"), make_tag("CFF "), make_tag("CFF2"), make_tag("VARC")}) {
    if (font.has_table(tag)) return true;
  }
  return false;
}

std::vector<NameRecord> name_records(const FontRef& font, std::uint16_t name_id) {
  std::vector<NameRecord> out;
  auto table = font.table(make_tag("name"));
  if (!table) return out;
  const std::string_view t = *table;
  auto format = read_u16(t, 0);
  auto count = read_u16(t, 2);
  auto storage = read_u16(t, 4);
  if (!format || !count || !storage || *format > 1) return out;
  if (!fits(t, 6, 12ull * *count)) return out;
  // A storage offset beyond the table leaves no string bytes, so only empty strings at offset 0
  // can still pass.
  const std::string_view strings = *storage <= t.size() ? t.substr(*storage) : std::string_view{};
  // Language-tag records of format 1 follow the name records.
  std::vector<std::string> lang_tags;
  if (*format == 1) {
    const std::size_t tags_at = 6 + 12ull * *count;
    // A cut-off tag list is ignored as a whole; the names are still returned, just without
    // language tags.
    if (auto tag_count = read_u16(t, tags_at); tag_count && fits(t, tags_at + 2, 4ull * *tag_count)) {
      for (std::uint32_t i = 0; i < *tag_count; ++i) {
        const auto len = *read_u16(t, tags_at + 2 + 4 * i);
        const auto off = *read_u16(t, tags_at + 4 + 4 * i);
        // A bad entry adds an empty string instead of being skipped, because records refer to tags
        // by position.
        lang_tags.push_back(fits(strings, off, len) ? base::from_utf16(utf16be_units(strings.substr(off, len)))
                                                    : std::string{});
      }
    }
  }
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::size_t rec = 6 + 12ull * i;
    // Most records carry other names: their id alone is read.
    if (*read_u16(t, rec + 6) != name_id) continue;
    NameRecord r;
    r.platform = *read_u16(t, rec);
    r.encoding = *read_u16(t, rec + 2);
    r.language = *read_u16(t, rec + 4);
    r.name_id = name_id;
    const auto len = *read_u16(t, rec + 8);
    const auto off = *read_u16(t, rec + 10);
    // A string outside the storage drops this record alone; the rest are still collected.
    if (!fits(strings, off, len)) continue;
    r.bytes = strings.substr(off, len);
    // Language values from 0x8000 up index the tag list: 0x8002 takes the third tag.
    if (*format == 1 && r.language >= 0x8000 && r.language - 0x8000u < lang_tags.size()) {
      r.language_tag = lang_tags[r.language - 0x8000u];
    }
    out.push_back(std::move(r));
  }
  return out;
}

NameLanguage name_language(const NameRecord& record) {
  if (record.platform == 0) return NameLanguage::kNone;
  // An explicit tag outranks the numeric language, which for such a record is just an index. The
  // comparison is case-sensitive, so "en-us" counts as English but not as US English.
  if (record.language_tag) {
    const std::string& tag = *record.language_tag;
    if (tag == "en-US") return NameLanguage::kEnUs;
    if (tag == "en" || tag.starts_with("en-")) return NameLanguage::kEnglish;
    return NameLanguage::kOther;
  }
  if (record.platform == 3) {
    if (record.language == 0x0409) return NameLanguage::kEnUs;
    // The low ten bits hold the primary language and the rest the region: 0x0809, British English,
    // gives 0x09.
    if ((record.language & 0x3FF) == 0x09) return NameLanguage::kEnglish;
    return NameLanguage::kOther;
  }
  if (record.platform == 1 && record.language == 0) return NameLanguage::kEnglish;
  return NameLanguage::kOther;
}

std::optional<std::string> decode_name(const NameRecord& record) {
  if (record.platform == 0 || record.platform == 3) return base::from_utf16(utf16be_units(record.bytes));
  if (record.platform == 1 && record.encoding == 0) {
    std::string out;
    for (char ch : record.bytes) {
      const auto b = static_cast<unsigned char>(ch);
      // Bytes below 0x80 are ASCII; the others index the table from 0x80, so 0x8A takes entry 10,
      // 0x00E4.
      base::append_utf8(out, b < 0x80 ? static_cast<char32_t>(b) : static_cast<char32_t>(kMacRoman[b - 0x80]));
    }
    return out;
  }
  return std::nullopt;
}

RawFontValues read_raw_values(const FontRef& font) {
  RawFontValues v;
  // The size test comes first because the reads below are dereferenced directly; a short table
  // leaves the defaults of 0.
  if (auto head = font.table(make_tag("head")); head && head->size() >= 54) {
    v.units_per_em = *read_u16(*head, 18);
    v.mac_style = *read_u16(*head, 44);
  }
  if (auto hhea = font.table(make_tag("hhea")); hhea && hhea->size() >= 36) {
    v.hhea_ascender = read_i16(*hhea, 4);
    v.hhea_descender = read_i16(*hhea, 6);
  }
  if (auto os2 = font.table(make_tag("OS/2"))) {
    // Recorded even when the table is too short for its fields to be read, so a short table
    // differs from an absent one.
    v.os2_length = static_cast<std::uint32_t>(os2->size());
    if (os2->size() >= 78) {
      const std::string_view t = *os2;
      v.os2_version = read_u16(t, 0);
      v.avg_char_width = read_i16(t, 2);
      v.weight_class = read_u16(t, 4);
      v.strikeout_size = read_i16(t, 26);
      v.strikeout_position = read_i16(t, 28);
      v.fs_selection = read_u16(t, 62);
      v.typo_ascender = read_i16(t, 68);
      v.typo_descender = read_i16(t, 70);
      v.win_ascent = read_u16(t, 74);
      v.win_descent = read_u16(t, 76);
      // Both tests are needed: the version says the heights exist, and cap_height ends at byte 90,
      // beyond the 78 bytes checked so far.
      if (*v.os2_version >= 2 && t.size() >= 90) {
        v.x_height = read_i16(t, 86);
        v.cap_height = read_i16(t, 88);
      }
    }
  }
  if (auto post = font.table(make_tag("post")); post && post->size() >= 32) {
    v.underline_position = read_i16(*post, 8);
    v.underline_thickness = read_i16(*post, 10);
  }
  return v;
}

}  // namespace quarvelin::fonts
