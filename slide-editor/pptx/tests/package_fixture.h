/*
 * Builds presentation archives in memory. Deck::parts() assembles the XML parts by name, zip()
 * packs them into an archive string, and bytes() turns that into the byte vector the package
 * openers take; Deck::build() runs all three. To damage an archive, a test patches the string
 * between zip() and bytes(), adding a field offset to what central_header() returns and writing
 * there with put_u16() or put_u32(). The XML helpers insert their arguments unescaped, so callers
 * must pass text that is already valid XML.
 */
#pragma once
// Packages for the reader's tests: archives written by base/zip's deterministic writer, a
// small deck builder, and byte patches for what a writer never produces (declared sizes,
// checksums, methods, encryption flags).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/zip.h"

namespace quarvelin::pptx::fixture {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string zip(const Parts& parts) {
  std::vector<base::ZipWriteEntry> entries;
  for (const auto& [name, bytes] : parts) entries.push_back({name, bytes});
  auto out = base::zip_write_deterministic(entries);
  // EXPECT is used because ASSERT can't return from a function with a result. If the writer fails,
  // the test is marked failed and goes on with an empty archive.
  EXPECT_TRUE(out) << out.error();
  return out.value_or("");
}

// An archive of `count` empty stored entries "e0", "e1", ..., written by hand: the writer is
// slow for tens of thousands of entries.
inline std::string empty_entries(uint32_t count) {
  // Local headers and the central directory grow side by side, so each central record can hold the
  // offset its local header has just been given.
  std::string local, central;
  // Zip fields are little-endian, so the low byte goes first; the 32-bit writer below puts the low
  // half first in the same way.
  auto u16 = [](std::string& s, uint16_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = "e" + std::to_string(i);
    // Taken before the local header is appended, so it points at the header's first byte.
    const auto offset = static_cast<uint32_t>(local.size());
    local += std::string("PK\x03\x04", 4);
    // Version 2.0, no flags, method 0 (stored), time 0, and the date 0x21, which is 1 January
    // 1980: day 1 plus month 1 shifted left by 5. A date of 0 would have month and day 0.
    u16(local, 20), u16(local, 0), u16(local, 0), u16(local, 0), u16(local, 0x21);
    // Checksum, compressed size and uncompressed size. The CRC-32 of no data is 0, so these
    // entries pass a checksum test.
    u32(local, 0), u32(local, 0), u32(local, 0);
    u16(local, static_cast<uint16_t>(name.size())), u16(local, 0);
    local += name;
    central += std::string("PK\x01\x02", 4);
    u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0x21);
    u32(central, 0), u32(central, 0), u32(central, 0);
    u16(central, static_cast<uint16_t>(name.size())), u16(central, 0), u16(central, 0), u16(central, 0), u16(central, 0);
    u32(central, 0), u32(central, offset);
    central += name;
  }
  std::string out = local + central;
  out += std::string("PK\x05\x06", 4);
  // Two disk numbers, then the entry count for this disk and in total. The count fields have 16
  // bits, so `count` must stay within 65,535.
  u16(out, 0), u16(out, 0), u16(out, static_cast<uint16_t>(count)), u16(out, static_cast<uint16_t>(count));
  // The directory begins where the local headers end, so its offset is the size of `local`. The
  // last field is the length of an empty comment.
  u32(out, static_cast<uint32_t>(central.size())), u32(out, static_cast<uint32_t>(local.size())), u16(out, 0);
  return out;
}

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Offset of the central directory header of the entry named `name`.
inline size_t central_header(const std::string& archive, std::string_view name) {
  size_t at = 0;
  while ((at = archive.find(std::string("PK\x01\x02", 4), at)) != std::string::npos) {
    // In a central header the name's length is at offset 28 and the name itself at 46. The casts
    // keep a length byte of 0x80 or more from turning negative.
    const size_t len = static_cast<uint8_t>(archive[at + 28]) | (static_cast<uint8_t>(archive[at + 29]) << 8);
    // The whole name must match, so asking for a.xml does not find a longer name that starts with
    // it.
    if (archive.compare(at + 46, len, name) == 0 && len == name.size()) return at;
    at += 4;
  }
  // Reached when no entry has that name. The test is marked failed, and the 0 only gives the
  // caller something to return with.
  ADD_FAILURE() << "no central header for " << name;
  return 0;
}
// Overwrites two bytes in place, low byte first. The archive keeps its length, so every other
// offset in it stays valid.
inline void put_u16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void put_u32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Central header fields.
inline constexpr size_t kFlags = 8, kMethod = 10, kCrc = 16, kDeclared = 24;

// Starts with a space so that it can follow an element name directly, as in "<p:sld" + kNs + ">".
inline const char* kNs =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Ends with a slash; rels() appends the kind, such as slideLayout, to form the full relationship
// type.
inline const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Each tuple is id, kind and target. No TargetMode is written, so every relationship made here is
// internal.
inline std::string rels(const std::vector<std::tuple<std::string, std::string, std::string>>& list) {
  std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, kind, target] : list) {
    out += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + kind + "\" Target=\"" + target + "\"/>";
  }
  return out + "</Relationships>";
}

// Wraps shapes in the common slide data of a slide, layout or master. The root group takes shape
// id 1.
inline std::string tree(const std::string& shapes) {
  return "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr/>" + shapes + "</p:spTree></p:cSld>";
}

// `inner` lands inside p:spPr, so it suits a transform, geometry or fill, not a text body.
inline std::string sp(int id, const std::string& inner = "", const std::string& name = "s") {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
         "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + inner + "</p:spPr></p:sp>";
}

// A deck of one master with one layout and the given slide bodies (each the inside of
// <p:sld>); extra parts are added or replace the built ones by name.
struct Deck {
  std::vector<std::string> slides;
  std::string master_shapes;
  std::string presentation_extra;  // children of p:presentation after the lists
  Parts extra;

  // Lists the parts of the deck without [Content_Types].xml; a test that needs content types
  // passes that part in `extra`.
  Parts parts() const {
    Parts out;
    std::string slide_ids, pres_rels_list;
    std::vector<std::tuple<std::string, std::string, std::string>> pres_rels = {
        {"rId1", "slideMaster", "slideMasters/slideMaster1.xml"}};
    for (size_t i = 0; i < slides.size(); ++i) {
      // Slide files count from 1, slide ids from 256, the lowest the format allows, and
      // relationship ids from 10, clear of the master's rId1. The second slide is slide2.xml with
      // id 257 and rId11, and the same rId must appear in both the slide list and the
      // relationships.
      const std::string n = std::to_string(i + 1);
      slide_ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 10) + "\"/>";
      pres_rels.emplace_back("rId" + std::to_string(i + 10), "slide", "slides/slide" + n + ".xml");
      out.emplace_back("ppt/slides/slide" + n + ".xml", std::string("<p:sld") + kNs + ">" + slides[i] + "</p:sld>");
      out.emplace_back("ppt/slides/_rels/slide" + n + ".xml.rels",
                       rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}}));
    }
    out.emplace_back("_rels/.rels", rels({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
    out.emplace_back("ppt/presentation.xml",
                     std::string("<p:presentation") + kNs +
                         "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                         "<p:sldIdLst>" + slide_ids + "</p:sldIdLst>" + presentation_extra + "</p:presentation>");
    out.emplace_back("ppt/_rels/presentation.xml.rels", rels(pres_rels));
    // Master and layout ids share one range that starts at 2147483648 (2^31) and must not repeat,
    // so the layout has the next number. The two parts also point at each other through their
    // relationships.
    out.emplace_back("ppt/slideMasters/slideMaster1.xml",
                     std::string("<p:sldMaster") + kNs + ">" + tree(master_shapes) +
                         "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
                         "</p:sldMaster>");
    out.emplace_back("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                     rels({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}}));
    out.emplace_back("ppt/slideLayouts/slideLayout1.xml",
                     std::string("<p:sldLayout") + kNs + " type=\"blank\">" + tree("") + "</p:sldLayout>");
    out.emplace_back("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     rels({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}}));
    // Names are compared letter by letter. An extra part that differs from a built one only in
    // case is appended, and the package openers then refuse the archive for a duplicate entry.
    for (const auto& [name, text] : extra) {
      bool replaced = false;
      for (auto& [n, t] : out) {
        if (n == name) {
          t = text;
          replaced = true;
        }
      }
      if (!replaced) out.emplace_back(name, text);
    }
    return out;
  }
  std::vector<uint8_t> build() const { return bytes(zip(parts())); }
};

}  // namespace quarvelin::pptx::fixture
