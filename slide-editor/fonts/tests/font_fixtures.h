#pragma once
// Font fixtures for the font database tests: the fonts made at build time, the tree of
// installed-font copies, and small font trees made in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/files.h"
#include "testing/temp_home.h"

namespace quarvelin::fonts::testing {

inline std::filesystem::path fixture_dir() { return FONTS_FIXTURE_DIR; }
// A font made by fixtures/make_fonts.py.
inline std::filesystem::path made_font(std::string_view name) { return fixture_dir() / "made" / name; }
inline std::string made_font_bytes(std::string_view name) { return pelnor::testing::read_bytes(made_font(name)); }
// The folder that plays WINDIR: its Fonts/ holds the installed-font copies.
inline std::filesystem::path fixture_windir() { return fixture_dir() / "tree"; }

// Points the font folders at `windir` (its Fonts/ folder) and nothing else, for the
// process-wide database; set before its first use.
inline void use_font_windir(pelnor::testing::ScopedEnv& env, const std::filesystem::path& windir) {
  env.set("WINDIR", windir.string());
  env.unset("LOCALAPPDATA");
  env.unset("PELNOR_FONT_DIRS");
}

// The scans of these tests keep no catalogue between processes unless a test asks for one.
class NoCatalogueCache : public ::testing::Environment {
 public:
  void SetUp() override { env_.set("PELNOR_FONT_CACHE_DIR", ""); }

 private:
  pelnor::testing::ScopedEnv env_;
};
inline ::testing::Environment* const kNoCatalogueCache = ::testing::AddGlobalTestEnvironment(new NoCatalogueCache);

// Big-endian helpers for hand-made font bytes.
inline void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}
inline void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
  put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
}

// A font of the given tables (tag, bytes) with a correct table directory.
inline std::string sfnt_of(const std::vector<std::pair<std::string, std::string>>& tables,
                           std::uint32_t version = 0x00010000) {
  std::string out;
  put_u32(out, version);
  put_u16(out, static_cast<std::uint16_t>(tables.size()));
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, 0);
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  std::string body;
  for (const auto& [tag, bytes] : tables) {
    out += tag;
    put_u32(out, 0);
    put_u32(out, offset + static_cast<std::uint32_t>(body.size()));
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    body += bytes;
    while (body.size() % 4) body.push_back('\0');
  }
  return out + body;
}

// A name table (format 0) of Windows English records.
inline std::string name_table_of(const std::vector<std::pair<std::uint16_t, std::string>>& names) {
  std::string records;
  std::string strings;
  for (const auto& [id, text] : names) {
    std::string utf16;
    for (unsigned char c : text) put_u16(utf16, c);  // ASCII texts only
    put_u16(records, 3);
    put_u16(records, 1);
    put_u16(records, 0x409);
    put_u16(records, id);
    put_u16(records, static_cast<std::uint16_t>(utf16.size()));
    put_u16(records, static_cast<std::uint16_t>(strings.size()));
    strings += utf16;
  }
  std::string out;
  put_u16(out, 0);
  put_u16(out, static_cast<std::uint16_t>(names.size()));
  put_u16(out, static_cast<std::uint16_t>(6 + records.size()));
  return out + records + strings;
}

// A collection whose header claims `count` faces, every offset pointing at `font`; with
// `cut`, the offset table ends after `cut` entries and nothing follows.
inline std::string collection_of(const std::string& font, std::uint32_t count, std::uint32_t listed) {
  std::string out = "ttcf";
  put_u32(out, 0x00010000);
  put_u32(out, count);
  const std::uint32_t font_at = 12 + 4 * listed;
  for (std::uint32_t i = 0; i < listed; ++i) put_u32(out, font_at);
  if (listed < count) return out;  // offset table cut short
  // Table offsets inside `font` are from its own start: shift them to the file's.
  std::string shifted = font;
  const std::uint16_t n = static_cast<std::uint16_t>((static_cast<unsigned char>(font[4]) << 8) |
                                                     static_cast<unsigned char>(font[5]));
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::size_t at = 12 + 16 * i + 8;
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v = (v << 8) | static_cast<unsigned char>(font[at + b]);
    std::string patched;
    put_u32(patched, v + font_at);
    shifted.replace(at, 4, patched);
  }
  return out + shifted;
}

}  // namespace quarvelin::fonts::testing
