// Opening packages under their budgets, part lookups, content types and relationships.
#include <gtest/gtest.h>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/opc/relationships.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

using fixture::bytes;
using fixture::zip;

std::string text_of(const OpcPackage& package, std::string_view name) {
  const auto b = opc_part_bytes(package, name);
  return b ? std::string(b->begin(), b->end()) : "<none>";
}

TEST(OpcPackage, EntryCountLimit) {
  // The limit is inclusive: 50,000 entries open and every one is held, while one more refuses the
  // whole archive instead of cutting it short.
  const std::string full = fixture::empty_entries(50'000);
  const std::string over = fixture::empty_entries(50'001);
  base::LogCapture log;
  auto ok = opc_open_package(bytes(full));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->size(), 50'000u);
  EXPECT_EQ(opc_open_package(bytes(over)).error(), "too many entries (50001)");
}

// Two entries of one part name: other programs read the second, so neither is taken.
TEST(OpcPackage, TwoEntriesOfOnePartNameAreRefused) {
  // The placeholder name is as long as the real one, so the rename below moves no byte and leaves
  // every offset and length in the archive valid.
  std::string archive = zip({{"ppt/presentation.xml", "<p/>"}, {"ppt/slides/slide1.xml", "<one/>"},
                             {"ppt/slides/slideX.xml", "<two/>"}});
  // A zip stores each name twice, in the local header and in the central directory, so the loop
  // runs until both copies are renamed. Searching again from the same position is fine, since the
  // text there no longer matches.
  for (auto at = archive.find("slideX.xml"); at != std::string::npos; at = archive.find("slideX.xml", at)) {
    archive.replace(at, 10, "slide1.xml");
  }
  // Both ways of opening must refuse at the opening itself. The on-demand one therefore compares
  // names before any part is asked for.
  EXPECT_EQ(opc_open_package(bytes(archive)).error(), "duplicate entry (ppt/slides/slide1.xml)");
  EXPECT_EQ(opc_open_package_on_demand(bytes(archive)).error(), "duplicate entry (ppt/slides/slide1.xml)");
}

TEST(OpcPackage, OnDemandInflatesEachPartWhenFirstAskedFor) {
  const std::string archive = zip({{"ppt/a.xml", "<a/>"}, {"ppt/B.xml", "bee"}, {"ppt/dir/", ""}});
  // Passing bytes(archive) straight to the call would leave the package reading from a temporary
  // that is gone after the statement. The tests that use opc_open_package can pass one, because
  // that call has inflated everything by the time it returns.
  const auto data = bytes(archive);  // the package reads from it as long as it lives
  auto package = opc_open_package_on_demand(data);
  ASSERT_TRUE(package) << package.error();
  // size() counts the parts held inflated, not the entries of the archive, so it starts at 0 here
  // and grows with each first read.
  EXPECT_EQ(package->size(), 0u);
  // Lookups ignore case and a leading slash, so this finds the entry stored as ppt/B.xml.
  EXPECT_TRUE(package->has("/PPT/b.xml"));
  // A name ending in a slash is a directory entry and never counts as a part.
  EXPECT_FALSE(package->has("ppt/dir/"));
  EXPECT_EQ(package->size(), 0u) << "has() inflates nothing";
  EXPECT_EQ(text_of(*package, "ppt/b.xml"), "bee");
  // Lookups by any spelling report the name as the archive spells it.
  EXPECT_EQ(opc_part_find(*package, "ppt/b.xml"), "ppt/B.xml");
  EXPECT_EQ(package->size(), 1u);
  // The second read is served from the bytes already held, so the size stays at 1.
  EXPECT_EQ(text_of(*package, "ppt/b.xml"), "bee");
  EXPECT_EQ(package->size(), 1u);
  EXPECT_EQ(package->find("ppt/c.xml"), nullptr);
  // The budgets hold as for a whole opening: a part over the kept budget is refused, once.
  base::LogCapture log;
  OpcBudgets small;
  // Exactly the 3 bytes of "bee". B.xml fits, and the 4 bytes of a.xml then do not.
  small.max_kept = 3;
  auto limited = opc_open_package_on_demand(data, small);
  ASSERT_TRUE(limited);
  EXPECT_EQ(text_of(*limited, "ppt/b.xml"), "bee");
  EXPECT_EQ(limited->find("ppt/a.xml"), nullptr);
  EXPECT_TRUE(log.contains("pptx: part ppt/a.xml exceeds size limits; skipped"));
  EXPECT_EQ(opc_open_package_on_demand(bytes("not a zip")).has_value(), false);
}

// A read of one slide takes the parts it alone inflated from the package's notes, and lets them
// go; what has() answers changes only where an entry fails.
TEST(OpcPackage, ThePartsInflatedSinceANoteAreTakenAndPresenceChangesOnlyByFailures) {
  const std::string archive = zip({{"ppt/a.xml", "<a/>"}, {"ppt/B.xml", "bee"}, {"ppt/c.xml", "sea"}});
  const auto data = bytes(archive);
  base::LogCapture log;
  OpcBudgets small;
  // 4 bytes of "<a/>" and 3 of "bee" fill the budget exactly, so the 3 of c.xml would make 10 and
  // must fail.
  small.max_kept = 7;  // a.xml and B.xml
  auto package = opc_open_package_on_demand(data, small);
  ASSERT_TRUE(package);
  EXPECT_EQ(text_of(*package, "ppt/a.xml"), "<a/>");
  // The counter is compared with this starting value instead of a fixed number, as only its
  // movement matters: it must move when an answer of has() changes and stay put when a part is
  // merely inflated.
  const uint64_t presence = package->presence_changes();
  package->note_inflated();
  EXPECT_EQ(text_of(*package, "ppt/a.xml"), "<a/>");  // already held: not noted
  EXPECT_EQ(text_of(*package, "PPT/b.xml"), "bee");
  EXPECT_EQ(package->presence_changes(), presence);
  EXPECT_EQ(package->find("ppt/c.xml"), nullptr);  // past the kept budget: gone
  // Until it was asked for, c.xml counted as present. Its failure turns has() to false, and that
  // is the one change counted.
  EXPECT_EQ(package->presence_changes(), presence + 1);
  EXPECT_FALSE(package->has("ppt/c.xml"));
  // Notes hold the lower-case lookup key, not the archive's spelling ppt/B.xml. Neither a.xml,
  // inflated before the noting began, nor c.xml, which failed, is among them.
  EXPECT_EQ(package->take_inflated(), std::vector<std::string>{"ppt/b.xml"});
  // Taking the notes empties them and also ends the noting, which is why the inflation of b.xml
  // further down leaves no note.
  EXPECT_TRUE(package->take_inflated().empty());

  // Let go, a part is still held (has), inflated again when asked, and noted only while noting.
  package->release("ppt/b.xml");
  // release() drops the bytes but not the entry, so presence stays true and the counter does not
  // move.
  EXPECT_TRUE(package->has("ppt/b.xml"));
  EXPECT_EQ(package->presence_changes(), presence + 1);
  // Held again, the parts come to 4 + 3 = 7 bytes. That is within the budget only if the released
  // copy of b.xml is not counted a second time.
  EXPECT_EQ(text_of(*package, "ppt/b.xml"), "bee");
  EXPECT_TRUE(package->take_inflated().empty());
  // A part stored with add() was never inflated from an archive, so it is not noted even while
  // noting is on.
  OpcPackage built;
  built.note_inflated();
  built.add("ppt/x.xml", {'x'});
  EXPECT_TRUE(built.take_inflated().empty());
}

TEST(OpcPackage, DeclaredSizes) {
  std::string archive = zip({{"at-limit.bin", "abc"}, {"over.bin", "abc"}, {"small.bin", "abc"}});
  // Only the size declared in the central directory is changed; the data stays 3 bytes.
  // 536,870,912 is 512 MiB, the largest size let through, and over.bin declares one byte more.
  fixture::put_u32(archive, fixture::central_header(archive, "at-limit.bin") + fixture::kDeclared, 536'870'912);
  fixture::put_u32(archive, fixture::central_header(archive, "over.bin") + fixture::kDeclared, 536'870'913);
  base::LogCapture log;
  // The budget of the file's size plus the allowance would end the read at the first entry.
  OpcBudgets budgets;
  budgets.inflate_allowance = UINT64_MAX;
  auto package = opc_open_package(bytes(archive), budgets);
  ASSERT_TRUE(package) << package.error();
  // This pins the boundary alone: the entry at the limit must not be reported as oversized.
  // Whether it could be read in the end is left open.
  EXPECT_FALSE(log.contains("at-limit.bin (536870912"));
  EXPECT_TRUE(log.contains("[quarvelin_pptx::opc] pptx: skipping oversized part over.bin (536870913 bytes)"));
  EXPECT_FALSE(opc_part_bytes(*package, "over.bin"));
  // An oversized entry is passed over and the entries behind it are still read.
  EXPECT_EQ(text_of(*package, "small.bin"), "abc");
}

TEST(OpcPackage, BudgetsCountEveryInflatedByte) {
  // An entry declaring 10 bytes that inflates to 5,000 is read to 11 bytes and skipped; those
  // bytes count against the inflated total, so the next entry's 600 no longer fit.
  std::string archive = zip({{"bomb.bin", std::string(5000, '\0')}, {"next.bin", std::string(600, 'x')},
                             {"after.bin", "y"}});
  fixture::put_u32(archive, fixture::central_header(archive, "bomb.bin") + fixture::kDeclared, 10);
  OpcBudgets budgets;
  budgets.read_cap = 1000;
  // Exactly the size of next.bin, which would fit if nothing had been counted before it. With the
  // 11 bytes read from bomb.bin the total would be 611.
  budgets.max_inflated = 600;
  base::LogCapture log;
  auto package = opc_open_package(bytes(archive), budgets);
  ASSERT_TRUE(package);
  EXPECT_TRUE(log.contains("pptx: could not read bomb.bin: inflates to more than the 10 bytes it declares"));
  // The declared size is checked before inflating. Once the total is passed the opening stops
  // reading, so after.bin is skipped too, although its single byte would fit.
  EXPECT_TRUE(log.contains("pptx: next.bin: declares 600 bytes: the archive inflates to more than 600 bytes in all; "
                           "skipping the remaining 2 entries"));
  // bomb.bin was read but not kept, so nothing is held, and the opening still succeeds with an
  // empty package.
  EXPECT_EQ(package->size(), 0u);
}

TEST(OpcPackage, KeptBudget) {
  OpcBudgets budgets;
  // a.bin fills the budget to the last byte, so b.bin and c.bin fail with one byte each, while
  // empty.bin adds nothing and is kept. Unlike the inflated total, a full kept budget skips single
  // parts and does not end the reading.
  budgets.max_kept = 100;
  base::LogCapture log;
  auto package = opc_open_package(
      bytes(zip({{"a.bin", std::string(100, 'a')}, {"b.bin", "b"}, {"empty.bin", ""}, {"c.bin", "c"}})), budgets);
  ASSERT_TRUE(package);
  EXPECT_EQ(text_of(*package, "a.bin").size(), 100u);
  EXPECT_FALSE(opc_part_bytes(*package, "b.bin"));
  EXPECT_TRUE(opc_part_bytes(*package, "empty.bin"));
  EXPECT_FALSE(opc_part_bytes(*package, "c.bin"));
  EXPECT_TRUE(log.contains("pptx: part b.bin exceeds size limits; skipped"));
}

TEST(OpcPackage, InflatedBudgetKeepsWhatWasRead) {
  OpcBudgets budgets;
  // The first entry brings the total to 60 and the second would bring it to 120. Reading stops at
  // b, and c and d are counted among the 3 skipped, though either would fit by itself.
  budgets.max_inflated = 100;
  base::LogCapture log;
  auto package = opc_open_package(
      bytes(zip({{"a", std::string(60, 'a')}, {"b", std::string(60, 'b')}, {"c", "c"}, {"d", "d"}})), budgets);
  ASSERT_TRUE(package);
  EXPECT_EQ(text_of(*package, "a"), std::string(60, 'a'));
  EXPECT_TRUE(log.contains("pptx: b: declares 60 bytes: the archive inflates to more than 100 bytes in all; "
                           "skipping the remaining 3 entries"));
}

TEST(OpcPackage, DamagedEntriesCostOnlyThemselves) {
  std::string archive = zip({{"crc.xml", "<a/>"}, {"locked.xml", "<b/>"}, {"method.xml", "<c/>"}, {"fine.xml", "<d/>"}});
  // Three kinds of damage, each on its own entry: a checksum that does not match the data, the
  // encryption bit of the flags, and a compression method (12, bzip2) the reader does not support.
  fixture::put_u32(archive, fixture::central_header(archive, "crc.xml") + fixture::kCrc, 0xDEADBEEF);
  fixture::put_u16(archive, fixture::central_header(archive, "locked.xml") + fixture::kFlags, 1);
  fixture::put_u16(archive, fixture::central_header(archive, "method.xml") + fixture::kMethod, 12);
  base::LogCapture log;
  auto package = opc_open_package(bytes(archive));
  ASSERT_TRUE(package);
  EXPECT_EQ(package->size(), 1u);
  EXPECT_EQ(text_of(*package, "fine.xml"), "<d/>");
  // A wrong checksum shows only after the data is read, so the message names the part. The other
  // two entries are refused earlier and are reported by their index, counted from 0.
  EXPECT_TRUE(log.contains("pptx: could not read crc.xml: CRC error"));
  EXPECT_TRUE(log.contains("pptx: skipping unreadable zip entry 1: No password provided"));
  EXPECT_TRUE(log.contains("pptx: skipping unreadable zip entry 2: Compression method not supported"));

  // The letters PK at the start do not make an archive. Here the opening fails as a whole, where
  // damaged entries only cost themselves.
  const auto not_zip = opc_open_package(bytes("PK not really"));
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error(), "Not a zip archive");
}

TEST(OpcPackage, NamesAndKeys) {
  base::LogCapture log;
  auto package = opc_open_package(bytes(zip({{"PPT/Slides/Slide1.xml", "1"},
                                             {"ppt/a.xml", "first"},
                                             {"/PPT/B.xml", "second"},
                                             {"ppt/", ""},
                                             {"ppt\\", ""},
                                             {"ppt\\media\\image1.png", "png"}})));
  ASSERT_TRUE(package);
  // Leading slash, letter case and backslashes in the asked name are all evened out before the
  // lookup, and the answer keeps the stored letter case.
  EXPECT_EQ(opc_part_find(*package, "/ppt/slides/slide1.xml"), "PPT/Slides/Slide1.xml");
  EXPECT_EQ(opc_part_find(*package, "ppt\\slides\\slide1.xml"), "PPT/Slides/Slide1.xml");
  EXPECT_EQ(text_of(*package, "ppt/a.xml"), "first");
  EXPECT_EQ(text_of(*package, "ppt/b.xml"), "second");
  // The leading slash of the stored name is dropped, while its capitals stay.
  EXPECT_EQ(opc_part_find(*package, "ppt/b.xml"), "PPT/B.xml");
  // Directories are not stored; a stored backslash name keeps its backslashes, which
  // lookups never produce.
  EXPECT_EQ(package->size(), 4u);
  // One part under two spellings of its name is two entries of one name.
  EXPECT_EQ(opc_open_package(bytes(zip({{"ppt/a.xml", "first"}, {"/PPT/A.xml", "second"}}))).error(),
            "duplicate entry (/PPT/A.xml)");
  EXPECT_FALSE(opc_part_find(*package, "ppt\\media\\image1.png"));
  // The key is the form in which names are compared: no leading slash, forward slashes, lower
  // case. An empty name stays empty.
  EXPECT_EQ(opc_part_key("/ppt/Slides/Slide1.xml"), "ppt/slides/slide1.xml");
  EXPECT_EQ(opc_part_key("ppt\\media\\image1.PNG"), "ppt/media/image1.png");
  EXPECT_EQ(opc_part_key(""), "");
}

TEST(OpcPackage, ContentTypesAndXmlParts) {
  // Each odd entry tests one rule: names and extensions match without regard to case, the first of
  // two equal entries wins, an Override needs a leading slash to count, and an Override with no
  // type still matches its part.
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"slide-type\"/>"
      "<Override PartName=\"/PPT/SLIDES/SLIDE1.XML\" ContentType=\"later\"/>"
      "<Default Extension=\"png\" ContentType=\"later\"/>"
      "<Override PartName=\"ppt/slides/slide3.xml\" ContentType=\"never\"/>"
      "<Override PartName=\"/ppt/bare.xml\"/></Types>";
  OpcBudgets budgets;
  // Low enough to refuse the types part and the 15 bytes of <long-element/>, while the 2 bytes of
  // bad.xml pass and reach the parser.
  budgets.max_xml = 10;
  base::LogCapture log;
  auto package = opc_open_package(bytes(zip({{"[Content_Types].xml", types},
                                             {"ppt/slides/slide1.xml", "<a/>"},
                                             {"ppt/big.xml", "<long-element/>"},
                                             {"ppt/bad.xml", "<a"}})),
                                  budgets);
  ASSERT_TRUE(package);
  // The content types part is itself over the lowered XML limit: nothing applies.
  EXPECT_FALSE(opc_content_type(*package, "ppt/slides/slide1.xml"));

  package->set_budgets({});
  package->add("[Content_Types].xml", bytes(types));
  // With the default budgets and the part stored again, the types apply, so the earlier failure
  // was not remembered.
  EXPECT_EQ(opc_content_type(*package, "/PPT/Slides/Slide1.xml"), "slide-type");  // the first of a name
  EXPECT_EQ(opc_content_type(*package, "ppt/slides/slide2.xml"), "application/xml");
  EXPECT_EQ(opc_content_type(*package, "ppt/slides/slide3.xml"), "application/xml");  // no leading '/'
  EXPECT_EQ(opc_content_type(*package, "ppt/media/image1.PNG"), "image/png");
  // Falling back to the Default for xml would give application/xml; an Override without a type
  // means no type at all.
  EXPECT_FALSE(opc_content_type(*package, "ppt/bare.xml"));  // the Override decides
  EXPECT_FALSE(opc_content_type(*package, "ppt/media/a.wdp"));

  package->set_budgets(budgets);
  // Clears what the earlier lookups logged, so that the checks below see only the messages of
  // opc_read_xml_part.
  log.clear();
  EXPECT_FALSE(opc_read_xml_part(*package, "ppt/big.xml"));
  EXPECT_TRUE(log.contains("[quarvelin_pptx::opc] pptx: XML part ppt/big.xml too large"));
  // The XML limit holds for parsing only; the raw bytes of the same part can still be read.
  EXPECT_EQ(text_of(*package, "ppt/big.xml"), "<long-element/>");
  EXPECT_FALSE(opc_read_xml_part(*package, "ppt/bad.xml"));
  EXPECT_TRUE(log.contains("pptx: ppt/bad.xml: "));
  log.clear();
  // An absent part is no error: the result is empty and nothing is logged, so a caller may ask for
  // optional parts freely.
  EXPECT_FALSE(opc_read_xml_part(*package, "ppt/missing.xml"));
  EXPECT_TRUE(log.lines().empty());
}

TEST(OpcRelationships, TargetsAndRecords) {
  struct Case {
    const char* folder;
    const char* target;
    const char* resolved;
  };
  // Targets resolve against the folder of the part that holds them. Climbing past the root stops
  // there, so ../../x.xml from ppt gives x.xml. Percent escapes are decoded before the text from
  // '#' on is cut, so a%23b.png becomes a#b.png and then a. A '%' without two hex digits stays as
  // it is, and an empty target gives the folder itself.
  for (const Case& c : std::initializer_list<Case>{{"ppt/slides", "../slideLayouts/slideLayout2.xml", "ppt/slideLayouts/slideLayout2.xml"},
                                                   {"ppt/slides", "/ppt/media/image%201.png", "ppt/media/image 1.png"},
                                                   {"ppt", "../../x.xml", "x.xml"},
                                                   {"ppt/slides", "media/a.png#frag", "ppt/slides/media/a.png"},
                                                   {"ppt/slides", "../../..", ""},
                                                   {"ppt/slides", "a%23b.png", "ppt/slides/a"},
                                                   {"ppt", "100%.png", "ppt/100%.png"},
                                                   {"ppt/slides", "", "ppt/slides"}}) {
    EXPECT_EQ(opc_resolve_target(c.folder, c.target), c.resolved) << c.target;
  }
  EXPECT_EQ(opc_rels_part_name("ppt/slides/slide1.xml"), "ppt/slides/_rels/slide1.xml.rels");
  // The empty name stands for the package itself, whose relationships are in _rels/.rels.
  EXPECT_EQ(opc_rels_part_name(""), "_rels/.rels");
  EXPECT_EQ(opc_rels_part_name("/presentation.xml"), "_rels/presentation.xml.rels");
  EXPECT_EQ(opc_part_folder("presentation.xml"), "");

  // Besides plain records the list has one without a Target, one with a namespace prefix and an
  // upper-case TargetMode, a repeated id, and an element that is no Relationship.
  auto root = pptx_xml_parse(std::string_view(
      "<Relationships xmlns:pr=\"urn:x\">"
      "<Relationship Id=\"r1\" Type=\"http://x/slideLayout\" Target=\"../slideLayouts/l1.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"http://x/image\"/>"
      "<pr:Relationship Id=\"r3\" Type=\"http://x/hyperlink\" Target=\"http://e.com/a%20b\" TargetMode=\"EXTERNAL\"/>"
      "<Relationship Id=\"r1\" Type=\"plain\" Target=\"\"/>"
      "<Other Id=\"r9\" Type=\"t\" Target=\"x\"/></Relationships>"));
  ASSERT_TRUE(root);
  const auto rels = opc_parse_relationships(root->children, "ppt/slides/slide1.xml");
  // r2 is dropped for its missing Target and Other for its element name. The second r1 stays,
  // since ids are not made unique here.
  ASSERT_EQ(rels.size(), 3u);
  // The kind is what follows the last slash of the type, and the target is kept both as written
  // and resolved from ppt/slides.
  EXPECT_EQ(rels[0], (Relationship{"r1", "slideLayout", "http://x/slideLayout", "../slideLayouts/l1.xml",
                                   "ppt/slideLayouts/l1.xml", false}));
  // An external target is left as it is, with %20 undecoded and no folder put in front.
  EXPECT_EQ(rels[1], (Relationship{"r3", "hyperlink", "http://x/hyperlink", "http://e.com/a%20b", "http://e.com/a%20b", true}));
  // A type without a slash is its own kind.
  EXPECT_EQ(rels[2].kind, "plain");
  EXPECT_EQ(rels[2].resolved, "ppt/slides");
  // Comparing addresses tells the two r1 records apart: the first one is found.
  EXPECT_EQ(relationship_by_id(rels, "r1"), &rels[0]);
}

// A part's relationships are kept once read; storing a part or changing the budgets forgets them.
TEST(OpcRelationships, KeptRelationshipsFollowThePackage) {
  auto rels_part = [](std::string_view target) {
    return bytes("<Relationships><Relationship Id=\"r1\" Type=\"http://x/slideLayout\" Target=\"" +
                 std::string(target) + "\"/></Relationships>");
  };
  OpcPackage package;
  package.add("ppt/slides/_rels/slide1.xml.rels", rels_part("../slideLayouts/a.xml"));
  ASSERT_EQ(opc_read_part_rels(package, "ppt/slides/slide1.xml").size(), 1u);
  EXPECT_EQ(opc_read_part_rels(package, "ppt/slides/slide1.xml")[0].resolved, "ppt/slideLayouts/a.xml");
  // Targets resolve against the folder as the caller spells it.
  EXPECT_EQ(opc_read_part_rels(package, "PPT/Slides/slide1.xml")[0].resolved, "PPT/slideLayouts/a.xml");

  package.add("ppt/slides/_rels/slide1.xml.rels", rels_part("../slideLayouts/b.xml"));
  // Had the relationships kept from the first read survived the add(), this would still be a.xml.
  EXPECT_EQ(opc_read_part_rels(package, "ppt/slides/slide1.xml")[0].resolved, "ppt/slideLayouts/b.xml");
  OpcBudgets tiny;
  // The relationships part is far longer than 10 bytes, so a fresh read must fail. An empty list
  // below shows that the kept one was dropped.
  tiny.max_xml = 10;
  package.set_budgets(tiny);
  base::LogCapture log;
  EXPECT_TRUE(opc_read_part_rels(package, "ppt/slides/slide1.xml").empty());
  // A part without a relationships part has an empty list, the same answer as for one that can't
  // be read.
  EXPECT_TRUE(opc_read_part_rels(package, "ppt/slides/missing.xml").empty());
}

TEST(OpcRelationships, PartContextNamespaces) {
  OpcPackage package;
  package.add("ppt/slides/_rels/slide1.xml.rels",
              bytes("<Relationships><Relationship Id=\"rId1\" Type=\"t/slideLayout\" Target=\"../x.xml\"/></Relationships>"));
  // The children cover the cases for nested declarations: one prefix with two URIs, one prefix
  // declared twice with the same URI, and one that repeats the root.
  auto root = pptx_xml_parse(std::string_view(
      "<p:sld xmlns:p=\"urn:p\" xmlns=\"urn:d\"><a xmlns:a=\"urn:a1\"/><b xmlns:a=\"urn:a2\"/>"
      "<c xmlns:c=\"urn:c\"/><d xmlns:c=\"urn:c\"/><e xmlns:p=\"urn:p\"/></p:sld>"));
  ASSERT_TRUE(root);
  const PartContext ctx = part_context_build(package, "ppt/slides/slide1.xml", *root);
  EXPECT_EQ(ctx.path, "ppt/slides/slide1.xml");
  ASSERT_EQ(ctx.rels().size(), 1u);
  EXPECT_EQ(ctx.rels()[0].resolved, "ppt/x.xml");
  EXPECT_EQ(ctx.root_ns, (std::vector<NsDecl>{{"xmlns:p", "urn:p"}, {"xmlns", "urn:d"}}));
  // Only c is left. The prefix a is bound to both urn:a1 and urn:a2, so no single declaration
  // could stand for it, and p is already on the root. The two equal declarations of c become one.
  EXPECT_EQ(ctx.nested_ns, (std::vector<NsDecl>{{"xmlns:c", "urn:c"}}));
  EXPECT_TRUE(part_context_build(package, "ppt/slides/slide2.xml", *root).rels().empty());
}

}  // namespace
}  // namespace quarvelin::pptx
