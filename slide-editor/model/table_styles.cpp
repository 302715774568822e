/*
 * Maps table style part names to compact indices, looks up a part's formatting in a style, and
 * produces the built-in style catalogue with a stable GUID for a built-in id. The functions keep
 * no state: the catalogue is rebuilt on each call, and the same id gives the same GUID on every
 * run.
 */
#include <string_view>

#include <fmt/format.h>

#include "slide-editor/model/table.h"

namespace quarvelin::model {
namespace {

// A name's position is its part index, so reordering or inserting names changes what existing
// indices mean.
constexpr std::string_view kPartNames[] = {
    "wholeTbl", "band1H",  "band2H", "band1V", "band2V", "lastCol", "firstCol",
    "lastRow",  "firstRow", "seCell", "swCell", "neCell", "nwCell",
};

}  // namespace

std::uint8_t table_style_part_index(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kPartNames); ++i) {
    if (kPartNames[i] == name) return static_cast<std::uint8_t>(i);
  }
  return kTableStylePartNone;
}

// The result points into the style's own parts, so it lasts only as long as they stay unchanged;
// the first match wins.
const TableStylePart* table_style_find_part(const TableStyle& style, std::uint8_t part) {
  for (const TableStyleEntry& entry : style.parts) {
    if (entry.part == part) return &entry.format;
  }
  return nullptr;
}

std::vector<TableStyleCatalogEntry> table_styles_builtin() {
  struct Family {
    std::string_view id;
    std::string_view name;
  };
  static constexpr Family kFamilies[] = {
      {"light1", "Light Style 1"},   {"light2", "Light Style 2"}, {"medium2", "Medium Style 2"},
      {"medium4", "Medium Style 4"}, {"dark1", "Dark Style 1"},
  };
  std::vector<TableStyleCatalogEntry> out;
  // 2 plain styles plus 5 families of 7 (tx1 and six accents) make 37.
  out.reserve(37);
  out.push_back({"none", "No Style, No Grid"});
  out.push_back({"grid", "No Style, Table Grid"});
  for (const Family& f : kFamilies) {
    out.push_back({std::string(f.id) + "-tx1", std::string(f.name)});
    for (char n = '1'; n <= '6'; ++n) {
      out.push_back({std::string(f.id) + "-accent" + n, std::string(f.name) + " - Accent " + n});
    }
  }
  return out;
}

std::string table_style_builtin_guid(std::string_view builtin_id) {
  const std::string text = "quarvelin-table-style:" + std::string(builtin_id);
  auto fnv = [&](std::uint64_t h) {
    for (const char c : text) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    return h;
  };
  const std::uint64_t h1 = fnv(kTableStyleGuidBasis1);
  const std::uint64_t h2 = fnv(kTableStyleGuidBasis2);
  // The literal 4 and 8 fill the GUID's version and variant digits, so only three hash digits
  // follow each.
  return fmt::format("{{{:08X}-{:04X}-4{:03X}-8{:03X}-{:012X}}}", h1 >> 32, (h1 >> 16) & 0xFFFF, h1 & 0xFFF,
                     (h2 >> 48) & 0xFFF, h2 & 0xFFFFFFFFFFFFull);
}

}  // namespace quarvelin::model
