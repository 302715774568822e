#include "pptx_file/package.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/fs.h"
#include "base/zip.h"
#include "pptx_file/target/file_commit.h"
#include "testing/files.h"
#include "testing/picture_decks.h"
#include "testing/pptx_fixtures.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"
#include "tests/app/pptx_file/deck_fixture.h"
#include "tests/app/pptx_file/refusing_source.h"

namespace pelnor::pptx_file {
namespace {

namespace fs = std::filesystem;
using pelnor::testing::ZipFixtureEntry;
using pelnor::testing::zip_fixture_bytes;
using pptx_fixture::RefusingSource;
namespace fx = pelnor::pptx_fixture;

ZipFixtureEntry entry(std::string name, std::string data = "x") {
  ZipFixtureEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  return e;
}

// The archive with the last `from` (a name in the central directory, which follows the local
// headers) turned into `to`, of the same length.
std::string renamed_in_central_directory(std::string zip, std::string_view from, std::string_view to) {
  zip.replace(zip.rfind(from), from.size(), to);
  return zip;
}

ZipFixtureEntry presentation_entry() { return entry("ppt/presentation.xml", fx::presentation(0)); }

std::vector<std::string> names_of(const PptxPackage& p) {
  std::vector<std::string> out;
  for (const auto& part : p.parts) out.push_back(part.name);
  return out;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

TEST(PptxPackageOpen, ReadsPartsInDirectoryOrderAndSkipsFolderEntries) {
  ZipFixtureEntry deflated = entry("ppt/slides/slide1.xml", std::string(5000, 'a'));
  deflated.deflate = true;
  const auto bytes = zip_fixture_bytes({entry("ppt/"), entry("ppt\\media\\"), presentation_entry(), deflated});
  const auto package = pptx_package_open(bytes);
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(names_of(*package), (std::vector<std::string>{"ppt/presentation.xml", "ppt/slides/slide1.xml"}));
  EXPECT_EQ(pptx_package_bytes(*package, "ppt/slides/slide1.xml"), std::string(5000, 'a'));
}

// The archive with its second entry's offset in the central directory past the archive's end.
std::string offset_past_end(std::string zip) {
  const std::size_t header = zip.find(std::string_view("PK\x01\x02", 4), zip.find(std::string_view("PK\x01\x02", 4)) + 4);
  for (int i = 0; i < 4; ++i) zip[header + 42 + i] = static_cast<char>((0x7ffffff0u >> (8 * i)) & 0xff);
  return zip;
}

TEST(PptxPackageOpen, RefusesWhatIsNoPresentationWithItsText) {
  ZipFixtureEntry encrypted = entry("ppt/secret.xml");
  encrypted.flags = 1;
  ZipFixtureEntry unknown_method = entry("ppt/odd.bin");
  unknown_method.method = 97;
  ZipFixtureEntry bad_crc = entry("ppt/slides/slide1.xml", "content");
  bad_crc.crc = 0x12345678;
  ZipFixtureEntry broken = entry("ppt/slides/slide1.xml", "content");
  broken.compressed = std::string("\xff\xff\xff\xff", 4);
  broken.declared_size = 7;
  const struct {
    std::string bytes;
    std::string error;  // the whole text, or its start when it ends in ": "
  } cases[] = {
      {"not a zip at all", "not a PowerPoint package (.pptx files are zip archives): "},
      {zip_fixture_bytes({entry("PPT/presentation.xml")}),
       "the package has no ppt/presentation.xml, so it is not a presentation."},
      {zip_fixture_bytes({presentation_entry(), encrypted}), "unreadable zip entry: ppt/secret.xml: "},
      {zip_fixture_bytes({presentation_entry(), unknown_method}), "unreadable zip entry: ppt/odd.bin: "},
      {offset_past_end(zip_fixture_bytes({presentation_entry(), entry("ppt/slides/slide1.xml")})),
       "unreadable zip entry: ppt/slides/slide1.xml: "},
      {zip_fixture_bytes({presentation_entry(), bad_crc}), "could not read ppt/slides/slide1.xml: "},
      {zip_fixture_bytes({presentation_entry(), broken}), "could not read ppt/slides/slide1.xml: "},
      // Other programs read the last of two entries of one name, this reader the first.
      {zip_fixture_bytes({presentation_entry(), entry("ppt/slides/slide1.xml", "one"), entry("ppt/slides/Slide1.xml", "two")}),
       "the package has two entries named ppt/slides/Slide1.xml; such a package is not a presentation Hub opens."},
      {renamed_in_central_directory(zip_fixture_bytes({presentation_entry(), entry("ppt/slides/slide1.xml")}),
                                    "slide1.xml", "slide9.xml"),
       "the package's entry ppt/slides/slide9.xml is named otherwise in its local header; such a package is not a "
       "presentation Hub opens."},
  };
  for (const auto& c : cases) {
    const auto package = pptx_package_open(c.bytes);
    ASSERT_FALSE(package) << c.error;
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(package.error().starts_with(c.error)) << package.error();
      EXPECT_GT(package.error().size(), c.error.size()) << "the reader's description is missing";
    } else {
      EXPECT_EQ(package.error(), c.error);
    }
  }
}

TEST(PptxPackageOpen, NamesFollowTheUtf8FlagElseCodePage437) {
  ZipFixtureEntry utf8 = entry("ppt/a/caf\xc3\xa9.xml");
  utf8.flags = 1 << 11;
  ZipFixtureEntry cp437 = entry("ppt/b/caf\x82.xml");
  ZipFixtureEntry cp437_looking_utf8 = entry("ppt/x\xc3\xa9.xml");
  const auto package = pptx_package_open(zip_fixture_bytes({presentation_entry(), utf8, cp437, cp437_looking_utf8}));
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(names_of(*package), (std::vector<std::string>{"ppt/presentation.xml", "ppt/a/caf\xc3\xa9.xml",
                                                          "ppt/b/caf\xc3\xa9.xml", "ppt/x\u251c\u2310.xml"}));
  // Names are compared as they decode: the same name in both encodings is one name twice.
  cp437.name = "ppt/a/caf\x82.xml";
  EXPECT_EQ(pptx_package_open(zip_fixture_bytes({presentation_entry(), utf8, cp437})).error(),
            "the package has two entries named ppt/a/caf\xc3\xa9.xml; such a package is not a presentation Hub opens.");
}

TEST(PptxPackageOpen, Zip64AndWrongDeclaredSizes) {
  ZipFixtureEntry big_header = entry("ppt/slides/slide1.xml", "<p:sld/>");
  big_header.zip64 = true;
  ZipFixtureEntry overstated = entry("ppt/media/a.bin", std::string(300, 'q'));
  overstated.deflate = true;
  overstated.declared_size = 500'000;  // more than it holds, within every limit: the bytes it holds
  const auto package = pptx_package_open(zip_fixture_bytes({presentation_entry(), big_header, overstated}));
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(pptx_package_bytes(*package, "ppt/slides/slide1.xml"), "<p:sld/>");
  EXPECT_EQ(pptx_package_bytes(*package, "ppt/media/a.bin"), std::string(300, 'q'));
  // A part read at open that holds fewer bytes than it declares is written anew with the bytes it
  // holds, as a large one is.
  ZipFixtureEntry short_small = overstated;
  short_small.name = "ppt/media/c.bin";
  short_small.declared_size = 1'000;
  const auto small_package = pptx_package_open(zip_fixture_bytes({presentation_entry(), short_small}));
  ASSERT_TRUE(small_package) << small_package.error();
  const std::string written = pptx_package_write(*small_package).value();
  auto archive = base::ZipArchive::open_bytes(written);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->open_entry(archive->find("ppt/media/c.bin").value())->declared_size(), 300u);
  ZipFixtureEntry understated = entry("ppt/media/b.bin", std::string(300, 'q'));
  understated.deflate = true;
  understated.declared_size = 10;
  EXPECT_EQ(pptx_package_open(zip_fixture_bytes({presentation_entry(), understated})).error(),
            "could not read ppt/media/b.bin: inflates to more than the 10 bytes it declares");
}

TEST(PptxPackageOpen, EntryCountLimitCountsFolderEntries) {
  for (const std::size_t count : {std::size_t{20000}, std::size_t{20001}}) {
    std::vector<ZipFixtureEntry> entries{presentation_entry()};
    for (std::size_t i = 1; i < count; ++i) entries.push_back(entry(fmt::format("d{}/", i), ""));
    const auto package = pptx_package_open(zip_fixture_bytes(entries));
    if (count == 20000) {
      ASSERT_TRUE(package) << package.error();
      EXPECT_EQ(package->parts.size(), 1u);
    } else {
      ASSERT_FALSE(package);
      EXPECT_EQ(package.error(), "the package has 20001 entries; more than 20000 is not a presentation Hub opens.");
    }
  }
}

// Decks built to cost the reader: one whose entries declare 500 MiB each, one of twelve 300 MiB
// runs of zeros, one whose honest parts add up to more than the package's budget. Each meets
// the budget (the file's size plus 128 MiB) and is refused with a text that names the part,
// having cost a small part of the memory it asks for.
TEST(PptxPackageOpenLimits, HostileDecksAreRefusedCheaply) {
  const std::string lying = pelnor::testing::zip_with_declared_sizes(pelnor::testing::pptx_fixture({.slides = 98}),
                                                                     500u << 20);
  std::vector<ZipFixtureEntry> zeros{presentation_entry()};
  const std::string stream = pelnor::testing::deflated_zeros(300ull << 20);
  for (int i = 1; i <= 12; ++i) {
    ZipFixtureEntry e;
    e.name = fmt::format("ppt/media/z{}.bin", i);
    e.compressed = stream;
    e.declared_size = 300ull << 20;
    e.crc = 0;
    zeros.push_back(std::move(e));
  }
  // Text that packs about 70 to 1: twenty 8 MiB parts pass 128 MB plus the file's size.
  std::string block;
  for (std::uint32_t n = 1; block.size() < (1u << 20); n = n * 1103515245u + 12345u)
    block += "<a:t>" + std::string(400, 'x') + std::to_string(n % 100'000'000) + "</a:t>";
  block.resize(1u << 20);
  std::vector<ZipFixtureEntry> heavy{presentation_entry()};
  for (int i = 1; i <= 20; ++i) heavy.push_back(pelnor::testing::zip_fixture_repeats(fmt::format("ppt/p{}.xml", i), block, 8));
  struct Case {
    const char* what;
    std::string deck;
    std::string error_start;
    std::string error_end;
  };
  const Case cases[] = {
      {"lying sizes", lying, "[Content_Types].xml unpacks to more than Hub opens (128 MB in all for this 0 MB file).",
       ""},
      {"zeros", zip_fixture_bytes(zeros), "ppt/media/z1.bin unpacks to more than Hub opens (", " MB file)."},
      {"over the budget", zip_fixture_bytes(heavy), "ppt/p", " MB file)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pelnor::testing::PeakMemoryGrowth memory;
    const auto package = pptx_package_open(c.deck);
    ASSERT_FALSE(package);
    EXPECT_TRUE(package.error().starts_with(c.error_start)) << package.error();
    EXPECT_TRUE(package.error().ends_with(c.error_end)) << package.error();
    EXPECT_LT(memory.bytes(), 300u << 20);
  }
}

// How each entry of an archive is packed, by name.
std::map<std::string, pelnor::testing::ZipFixturePacking> packings(const std::string& zip) {
  std::map<std::string, pelnor::testing::ZipFixturePacking> out;
  for (auto& packing : pelnor::testing::zip_fixture_packings(zip)) out[packing.name] = std::move(packing);
  return out;
}

// A flat uncompressed picture packs at a thousand to one; a deck holding one opens whether the
// picture is stored or deflated, and so does the deck written from it. What an edit left alone
// is written packed as it was (a stored picture stays stored, for readers that refuse a
// package over one entry packed past a hundred to one); a part written anew that would pack
// past that is stored.
TEST(PptxPackageOpenLimits, FlatPicturesOpenAndAWrittenDeckOpensAgain) {
  const std::string bmp = pelnor::testing::flat_bmp_9mb();
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "deflated");
    const std::string deck = pelnor::testing::picture_deck({.picture = bmp, .stored = stored});
    if (!stored) {
      ASSERT_GT(bmp.size() / deck.size(), 250u);
    }
    auto package = pptx_package_open(deck);
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(pptx_package_bytes(*package, "ppt/media/image1.bmp"), bmp);
    const std::string slide(*pptx_package_bytes(*package, "ppt/slides/slide1.xml"));
    pptx_package_put(*package, "ppt/slides/slide1.xml", slide);
    pptx_package_put(*package, "ppt/media/image2.bmp", bmp);
    const auto written = pptx_package_write(*package);
    ASSERT_TRUE(written) << written.error();
    const auto before = packings(deck);
    const auto after = packings(*written);
    for (const auto& [name, packed] : before) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(after.contains(name));
      if (name == "ppt/slides/slide1.xml") continue;  // written anew
      EXPECT_EQ(after.at(name).deflated, packed.deflated);
      EXPECT_EQ(after.at(name).packed_crc, packed.packed_crc);
    }
    EXPECT_FALSE(after.at("ppt/media/image2.bmp").deflated);
    const auto again = pptx_package_open(*written);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(pptx_package_bytes(*again, "ppt/media/image1.bmp"), bmp);
    EXPECT_EQ(pptx_package_bytes(*again, "ppt/media/image2.bmp"), bmp);
  }
  // A part past 512 MB is still refused, whatever the file's size.
  std::vector<ZipFixtureEntry> huge{presentation_entry()};
  ZipFixtureEntry e;
  e.name = "ppt/media/huge.bmp";
  e.compressed = pelnor::testing::deflated_zeros(0);
  e.declared_size = (512ull << 20) + 1;
  e.crc = 0;
  huge.push_back(std::move(e));
  EXPECT_EQ(pptx_package_open(zip_fixture_bytes(huge)).error(),
            "ppt/media/huge.bmp unpacks to more than Hub opens (512 MB per part).");
}

TEST(PptxPackageOpenLimits, AStoppedOpeningEndsBeforeItsNextPart) {
  std::stop_source stop;
  const std::string deck = pelnor::testing::pptx_fixture();
  EXPECT_TRUE(pptx_package_open(deck, stop.get_token()));
  stop.request_stop();
  EXPECT_EQ(pptx_package_open(deck, stop.get_token()).error(), "the package read was stopped");
}

TEST(PptxPackageParts, LookupsAreExactAndFirstMatchAndPutReplacesOrAppends) {
  auto p = fx::package_of({{"ppt/presentation.xml", "one"}, {"a.xml", "first"}, {"a.xml", "second"}, {"bad.xml", "\xff"}});
  EXPECT_EQ(pptx_package_text(p, "a.xml").value(), "first");
  EXPECT_EQ(pptx_package_text(p, "A.xml").error(), "the package has no A.xml");
  EXPECT_EQ(pptx_package_text(p, "bad.xml").error(), "bad.xml is not UTF-8");
  EXPECT_EQ(pptx_package_bytes(p, "missing"), std::nullopt);
  const PptxPackage snapshot = p;  // shares the bytes
  pptx_package_put(p, "a.xml", std::string("third"));
  pptx_package_put(p, "new.xml", std::string("fresh"));
  EXPECT_EQ(names_of(p), (std::vector<std::string>{"ppt/presentation.xml", "a.xml", "a.xml", "bad.xml", "new.xml"}));
  EXPECT_EQ(fx::part_text(p, "a.xml"), "third");
  EXPECT_EQ(p.parts[2].view(), "second");
  EXPECT_EQ(fx::part_text(snapshot, "a.xml"), "first");
  EXPECT_EQ(snapshot.parts[0].bytes, p.parts[0].bytes);

  // Through an index of the names, the same answers; other packages are still walked.
  const PptxPartIndexScope index(p);
  const PptxPartIndexScope again(p);  // takes the outer one's index
  EXPECT_EQ(pptx_package_text(p, "a.xml").value(), "third");
  EXPECT_EQ(pptx_package_text(p, "A.xml").error(), "the package has no A.xml");
  EXPECT_EQ(pptx_package_text(p, "bad.xml").error(), "bad.xml is not UTF-8");
  EXPECT_EQ(pptx_package_bytes(p, "missing"), std::nullopt);
  EXPECT_EQ(fx::part_text(snapshot, "a.xml"), "first");
  {
    const PptxPartIndexScope inner(snapshot);
    EXPECT_EQ(fx::part_text(snapshot, "a.xml"), "first");
    EXPECT_EQ(fx::part_text(p, "new.xml"), "fresh");
  }
  EXPECT_EQ(fx::part_text(p, "new.xml"), "fresh");
}

TEST(PptxPackageWrite, OrderMethodsDatesAndModesAsZipinfoReadsThem) {
  // Bytes that pack at less than a hundred to one (more is stored whatever the name).
  std::string varied;
  for (int i = 0; varied.size() < 2000; ++i) varied += std::to_string(i * 7919 % 1009) + ' ';
  auto p = fx::package_of({{"ppt/presentation.xml", fx::presentation(0)},
                           {"ppt/media/PHOTO.JPEG", std::string(2000, 'j')},
                           {"ppt/media/clip.wav", varied},
                           {"docProps/thumbnail.jpg.bak", varied},
                           {"ab", "tiny"},
                           {"[Content_Types].xml", fx::content_types()}});
  const auto bytes = pptx_package_write(p);
  ASSERT_TRUE(bytes) << bytes.error();
  const auto entries = pelnor::testing::zip_fixture_entries(*bytes);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].first, "[Content_Types].xml");
  EXPECT_EQ(entries[0].second, fx::content_types());
  EXPECT_EQ(entries[1].first, "ppt/presentation.xml");
  EXPECT_EQ(entries[2].second, std::string(2000, 'j'));

  pelnor::testing::TempDir dir;
  const auto file = dir.path() / "deck.pptx";
  pelnor::testing::write_bytes(file, *bytes);
  const std::string info = run("zipinfo -v '" + file.string() + "' 2>&1");
  ASSERT_NE(info.find("Central directory entry #6"), std::string::npos) << info;
  // Per entry, in order: method, date, mode.
  const std::vector<std::string> methods = {"deflated", "deflated", "none (stored)", "deflated", "deflated", "deflated"};
  std::size_t at = 0;
  for (std::size_t i = 0; i < methods.size(); ++i) {
    at = info.find(fmt::format("Central directory entry #{}:", i + 1), at);
    ASSERT_NE(at, std::string::npos);
    const std::size_t next = info.find("Central directory entry #", at + 1);
    const std::string block = info.substr(at, next == std::string::npos ? std::string::npos : next - at);
    EXPECT_NE(block.find("compression method:                             " + methods[i]), std::string::npos)
        << block;
    EXPECT_NE(block.find("1980 Jan 1 00:00:00"), std::string::npos) << block;
    EXPECT_NE(block.find("Unix file attributes (100644 octal):"), std::string::npos) << block;
    EXPECT_NE(block.find("length of extra field:                          0 bytes"), std::string::npos) << block;
    EXPECT_NE(block.find("There is no file comment."), std::string::npos) << block;
    at = next == std::string::npos ? info.size() : next;
  }
  EXPECT_NE(run("unzip -t '" + file.string() + "' 2>&1").find("No errors detected"), std::string::npos);
  // The written archive opens to the same parts.
  const auto again = pptx_package_open(*bytes);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(names_of(*again), (std::vector<std::string>{"[Content_Types].xml", "ppt/presentation.xml",
                                                        "ppt/media/PHOTO.JPEG", "ppt/media/clip.wav",
                                                        "docProps/thumbnail.jpg.bak", "ab"}));
}

TEST(PptxPackageWrite, ADuplicateNameIsRefusedAndTheSameInputGivesTheSameBytes) {
  const auto p = fx::package_of({{"ppt/presentation.xml", "x"}, {"a.xml", "1"}, {"a.xml", "2"}});
  const auto bytes = pptx_package_write(p);
  ASSERT_FALSE(bytes);
  EXPECT_TRUE(bytes.error().starts_with("could not write a.xml: ")) << bytes.error();
  const auto once = fx::package_of({{"ppt/presentation.xml", "x"}, {"b.png", "png"}});
  EXPECT_EQ(pptx_package_write(once).value(), pptx_package_write(once).value());
}

TEST(PptxPackageNames, UniqueNamesRelsNamesAndTargets) {
  const auto p = fx::package_of({{"ppt/media/IMAGE1.png", ""}, {"ppt/media/image2.png", ""}});
  EXPECT_EQ(pptx_unique_part_name(p, "ppt/media/image", ".png"), "ppt/media/image3.png");
  EXPECT_EQ(pptx_unique_part_name(p, "ppt/tags/tag", ".xml"), "ppt/tags/tag1.xml");
  EXPECT_EQ(pptx_unique_part_name(p, "ppt/media/Image", ".PNG"), "ppt/media/Image3.PNG");
  EXPECT_EQ(pptx_rels_part_name("ppt/slides/slide1.xml"), "ppt/slides/_rels/slide1.xml.rels");
  EXPECT_EQ(pptx_rels_part_name("ppt/presentation.xml"), "ppt/_rels/presentation.xml.rels");
  EXPECT_EQ(pptx_rels_part_name("top.xml"), "_rels/top.xml.rels");
  const struct {
    std::string_view source, target, resolved;
  } cases[] = {
      {"ppt/slides/slide1.xml", "../media/image1.png", "ppt/media/image1.png"},
      {"ppt/slides/slide1.xml", "/ppt/tags/tag1.xml", "ppt/tags/tag1.xml"},
      {"ppt/slides/slide1.xml", "./a/../b.xml", "ppt/slides/b.xml"},
      {"ppt/slides/slide1.xml", "../../../../x.xml", "x.xml"},
      {"ppt/slides/slide1.xml", "../media/a%20b.png", "ppt/media/a%20b.png"},
      {"ppt/presentation.xml", "slides/slide1.xml", "ppt/slides/slide1.xml"},
  };
  for (const auto& c : cases) EXPECT_EQ(rels_resolve_target(c.source, c.target), c.resolved) << c.target;
}

TEST(PptxPackageRels, PartRelationships) {
  const auto p = fx::package_of(
      {{"ppt/slides/_rels/slide1.xml.rels",
        fx::rels("<Relationship Id=\"rId1\" Type=\"t\" Target=\"../media/a.png\"/>"
                 "<Relationship Id=\"rId2\" Target=\"https://x.test/a?b=1&amp;c=2\" TargetMode=\"external\"/>"
                 "<Relationship Id=\"rId3\" Type=\"t\"/>"
                 "<Relationship Type=\"t\" Target=\"x\"/>")},
       {"ppt/slides/_rels/slide2.xml.rels", "\xff"},
       {"ppt/slides/_rels/slide3.xml.rels", "<Relationships><Relationship"}});
  const auto rels = pptx_part_rels(p, "ppt/slides/slide1.xml");
  ASSERT_TRUE(rels) << rels.error();
  EXPECT_EQ(*rels, (std::vector<EditorRelationship>{{"rId1", "t", "ppt/media/a.png", false},
                                                    {"rId2", "", "https://x.test/a?b=1&c=2", true}}));
  EXPECT_TRUE(pptx_part_rels(p, "ppt/slides/slide9.xml").value().empty());
  EXPECT_EQ(pptx_part_rels(p, "ppt/slides/slide2.xml").error(), "ppt/slides/_rels/slide2.xml.rels is not UTF-8");
  EXPECT_TRUE(pptx_part_rels(p, "ppt/slides/slide3.xml").error().starts_with("XML: "));
}

TEST(PptxPackageSlides, SlideListSkipsWhatItCannotPlace) {
  const std::string presentation = fmt::format(
      "{}<p:presentation {}><p:sldIdLst>"
      "<p:sldId id=\"256\" r:id=\"rId1\"/><p:sldId id=\"-3\" r:id=\"rId2\"/><p:sldId id=\"4294967296\" r:id=\"rId2\"/>"
      "<p:sldId id=\"300\" r:id=\"rId9\"/><p:sldId id=\"301\" r:id=\"rIdX\"/><p:sldId id=\"302\"/>"
      "<p:sldId id=\"+4294967295\" r:id=\"rId2\"/></p:sldIdLst></p:presentation>",
      fx::kDecl, fx::kNs);
  const auto p = fx::package_of(
      {{"ppt/presentation.xml", presentation},
       {"ppt/_rels/presentation.xml.rels",
        fx::rels(fx::rel("rId1", "slide", "slides/slide1.xml") + fx::rel("rId2", "slide", "slides/slide2.xml") +
                 "<Relationship Id=\"rIdX\" Type=\"t\" Target=\"http://x\" TargetMode=\"External\"/>")}});
  const auto slides = pptx_slide_id_list(p);
  ASSERT_TRUE(slides) << slides.error();
  EXPECT_EQ(*slides, (std::vector<SlideEntry>{{"ppt/slides/slide1.xml", 1, 256}, {"ppt/slides/slide2.xml", 2, 4294967295u}}));
  const auto broken = fx::package_of({{"ppt/presentation.xml", "<p:presentation><a></p:presentation>"}});
  EXPECT_TRUE(pptx_slide_id_list(broken).error().starts_with("presentation.xml: "));
  EXPECT_EQ(pptx_slide_id_list(fx::package_of({})).error(), "the package has no ppt/presentation.xml");
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(PptxPackageDisk, WritingKeepsModesFollowsLinksAndLeavesNothingBehind) {
  pelnor::testing::TempDir dir;
  const auto deck = fx::package_of(fx::deck({fx::slide("")}, {""}));
  const fs::path target = dir.path() / "deck.pptx";
  pelnor::testing::write_bytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ASSERT_TRUE(pptx_package_write_file(deck, target));
  EXPECT_EQ(mode_of(target), 0444u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
  EXPECT_TRUE(pptx_package_open(read_deck_file(target).value()));

  // A link at the name: the file it points to is replaced, the link stays.
  const fs::path real = dir.path() / "real.pptx";
  const fs::path link = dir.path() / "link.pptx";
  pelnor::testing::write_bytes(real, "old");
  fs::create_symlink(real, link);
  ASSERT_TRUE(pptx_package_write_file(deck, link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(pptx_package_open(pelnor::testing::read_bytes(real)));

  // Failures: the rename over a folder, a missing folder, no name; no temporary file stays.
  fs::create_directory(dir.path() / "folder.pptx");
  pelnor::testing::write_bytes(dir.path() / "folder.pptx" / "inside", "x");
  const auto over_folder = base::write_file_atomic(dir.path() / "folder.pptx", "x");
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(over_folder.error().starts_with("could not replace " + (dir.path() / "folder.pptx").string() + ": "))
      << over_folder.error();
  EXPECT_EQ(entries_in(dir.path()), 4u);
  EXPECT_EQ(base::write_file_atomic(dir.path() / "no" / "deck.pptx", "x").error(),
            "could not create " + (dir.path() / "no" / "deck.pptx").string() + ": No such file or directory");
  EXPECT_EQ(base::write_file_atomic(dir.path() / "..", "x").error(), "the path has no file name");
  EXPECT_EQ(base::write_file_atomic("/", "x").error(), "the file has no parent directory");
  EXPECT_EQ(base::write_file_atomic("", "x").error(), "the file has no parent directory");
  EXPECT_EQ(entries_in(dir.path()), 4u);
}

// A large deck read from its file keeps its large picture in the file: nothing reads it until
// something asks for it, and a write copies its packed bytes from there, checked on the way.
// A picture damaged in the file is refused where it is read and where it is copied, naming
// it; a file changed in place after the read is refused by the write, while one replaced
// under its name (as the Hub's own writes do) is still copied as it was read.
TEST(PptxPackageDisk, PartsNothingReadsStayInTheFileAndAreCheckedAsTheyAreCopied) {
  pelnor::testing::TempDir dir;
  // Past the size of a file read whole at open.
  const std::string picture = testing::unpackable_bytes(9 << 20, 7);
  const fs::path path = dir.path() / "deck.pptx";
  const std::string deck = pelnor::testing::picture_deck({.picture = picture, .stored = true});
  pelnor::testing::write_bytes(path, deck);
  const std::string_view name = "ppt/media/image1.bmp";

  auto package = pptx_package_open_file(path);
  ASSERT_TRUE(package) << package.error();
  EXPECT_LT(pptx_package_held_bytes(*package), picture.size() / 10);
  const std::string slide(*pptx_package_bytes(*package, "ppt/slides/slide1.xml"));
  pptx_package_put(*package, "ppt/slides/slide1.xml", slide + " ");
  const auto written = pptx_package_write(*package);
  ASSERT_TRUE(written) << written.error();
  EXPECT_LT(pptx_package_held_bytes(*package), picture.size() / 10);
  const auto before = packings(deck), after = packings(*written);
  EXPECT_EQ(after.at(std::string(name)).deflated, false);
  EXPECT_EQ(after.at(std::string(name)).crc, before.at(std::string(name)).crc);
  EXPECT_EQ(pptx_package_bytes(*pptx_package_open(*written), name), picture);
  EXPECT_EQ(pptx_package_bytes(*package, name), picture);  // read when asked, then held
  EXPECT_GE(pptx_package_held_bytes(*package), picture.size());

  // Damaged in the file before the read: refused where it is read and where it is copied.
  std::string damaged = deck;
  damaged[damaged.find(picture) + 1000] ^= 0x55;
  pelnor::testing::write_bytes(path, damaged);
  auto broken = pptx_package_open_file(path);
  ASSERT_TRUE(broken) << broken.error();
  const auto broken_write = pptx_package_write(*broken);
  ASSERT_FALSE(broken_write);
  EXPECT_EQ(broken_write.error(), fmt::format("could not write {}: {}", name, kPackedPartMismatch));
  EXPECT_EQ(pptx_package_read(*broken, name).error(), fmt::format("could not read {}: CRC error", name));
  EXPECT_FALSE(pptx_package_bytes(*broken, name));

  // Replaced under its name after the read: the write copies what was read.
  pelnor::testing::write_bytes(path, deck);
  auto replaced = pptx_package_open_file(path);
  ASSERT_TRUE(replaced) << replaced.error();
  ASSERT_TRUE(base::write_file_atomic(path, damaged));
  const auto from_old = pptx_package_write(*replaced);
  ASSERT_TRUE(from_old) << from_old.error();
  EXPECT_EQ(pptx_package_bytes(*pptx_package_open(*from_old), name), picture);

  // Changed in place after the read: the write refuses it.
  pelnor::testing::write_bytes(path, deck);
  auto changed = pptx_package_open_file(path);
  ASSERT_TRUE(changed) << changed.error();
  {
    std::fstream in_place(path, std::ios::in | std::ios::out | std::ios::binary);
    in_place.seekp(static_cast<std::streamoff>(deck.find(picture) + 1000));
    in_place.put('x');
  }
  struct timespec later[2] = {{0, UTIME_OMIT}, {4'000'000'000, 0}};  // a new modification time, whatever the clock's grain
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  const auto over_changed = pptx_package_write(*changed);
  ASSERT_FALSE(over_changed);
  EXPECT_EQ(over_changed.error(), "could not write the package: the file changed since it was read; nothing was written.");
}

// A read of a part that fails is said as a failed read, with the system's reason, by the part's
// read and by a write that copies it, never as damage; the next read, which passes, gives the
// bytes. Damaged bytes are read once for their verdict, which then holds.
TEST(PptxPackageReads, AFailedReadIsSaidAsOneAndDamageIsFoundInOneRead) {
  const std::string picture = testing::unpackable_bytes(3 << 20, 9);
  const std::string_view name = "ppt/media/image1.bmp";
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "deflated");
    const std::string deck = pelnor::testing::picture_deck({.picture = picture, .stored = stored});
    const RefusingSource refusing(deck, name);
    auto package = pptx_package_open(refusing.source());
    ASSERT_TRUE(package) << package.error();
    *refusing.failing = EACCES;
    EXPECT_EQ(pptx_package_read(*package, name).error(), fmt::format("could not read {}: Permission denied", name));
    EXPECT_EQ(pptx_package_write(*package).error(),
              fmt::format("could not read {}: Permission denied; nothing was written.", name));
    pelnor::testing::TempDir dir;
    const base::UniqueFd out(::open((dir.path() / "out.pptx").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    const auto into = pptx_package_write_into(*package, out.get());
    ASSERT_FALSE(into);
    EXPECT_FALSE(into.error().damaged_part);
    EXPECT_EQ(into.error().unreadable_part, name);
    // A dry run's scratch copy meets the same failure, and says it as the write's own.
    const auto scratch = target::pptx_package_scratch_file(*package, dir.path(), {});
    ASSERT_FALSE(scratch);
    EXPECT_EQ(scratch.error().kind, target::ScratchFailure::Kind::unreadable);
    EXPECT_EQ(scratch.error().reason, fmt::format("could not read {}: Permission denied; nothing was written.", name));
    *refusing.failing = 0;
    EXPECT_EQ(pptx_package_bytes(*package, name), picture);

    std::string poked = deck;
    poked[static_cast<std::size_t>((refusing.from + refusing.to) / 2)] ^= 0x55;
    const RefusingSource damaged(poked, name);
    auto broken = pptx_package_open(damaged.source());
    ASSERT_TRUE(broken) << broken.error();
    const int reads_at_open = *damaged.reads;
    const auto verdict = pptx_package_read(*broken, name);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(*damaged.reads - reads_at_open, 1);
    EXPECT_EQ(pptx_package_read(*broken, name).error(), verdict.error());
    EXPECT_EQ(*damaged.reads - reads_at_open, 1);
  }
}

// A read that fails while the package opens (its directory on a disk that gives read errors) is
// said as a failed read, naming the file where the caller knows it, never as a file that is not a
// package; and a part whose read fails is no damaged part.
TEST(PptxPackageReads, AReadThatFailsAtOpenIsAFailedReadAndAnUnreadablePartIsNoDamage) {
  const std::string deck = pelnor::testing::picture_deck({.picture = testing::unpackable_bytes(1 << 20, 3), .stored = true});
  // The directory, its end record alone, and parts read at open; each read failing with an errno
  // or ending early (a file that gives fewer bytes than its size), as injected faults do.
  std::vector<std::pair<std::string, RefusingSource>> spans;
  spans.emplace_back("the directory", RefusingSource::at_end(deck, 200));
  spans.emplace_back("the end record", RefusingSource::at_end(deck, 22));
  spans.emplace_back("[Content_Types].xml", RefusingSource(deck, "[Content_Types].xml"));
  spans.emplace_back("ppt/presentation.xml", RefusingSource(deck, "ppt/presentation.xml"));
  for (auto& [span, source] : spans) {
    for (const int failure : {EIO, base::ZipSource::kEndedEarly}) {
      SCOPED_TRACE(span + (failure == EIO ? ", EIO" : ", ended early"));
      *source.failing = failure;
      EXPECT_EQ(pptx_package_open(source.source()).error(), "could not read the package: Input/output error");
      EXPECT_EQ(pptx_package_open(source.source(), "/decks/q1.pptx").error(),
                "Could not read /decks/q1.pptx: Input/output error");
      *source.failing = 0;
      EXPECT_TRUE(pptx_package_open(source.source()));
    }
  }

  const RefusingSource picture(deck, "ppt/media/image1.bmp");
  auto package = pptx_package_open(picture.source());
  ASSERT_TRUE(package) << package.error();
  *picture.failing = EIO;
  const PptxRelatedPartFailures failures = pptx_related_part_failures(*package, "ppt/slides/slide1.xml");
  EXPECT_EQ(failures.damaged, std::vector<std::string>{});
  EXPECT_EQ(failures.unreadable, std::vector<std::string>{"could not read ppt/media/image1.bmp: Input/output error"});
}

// A deck that another program saves in place after it was read (its pictures half written) is
// said as a deck that changed while it was read, never as a damaged deck; once the save is done,
// a read finds it whole.
TEST(PptxPackageDisk, ADeckSavedInPlaceWhileItIsReadIsSaidAsChangedNotDamaged) {
  pelnor::testing::TempDir dir;
  const fs::path path = dir.path() / "deck.pptx";
  const std::string picture = testing::unpackable_bytes(9 << 20, 7);
  const std::string deck = pelnor::testing::picture_deck({.picture = picture, .stored = true});
  pelnor::testing::write_bytes(path, deck);
  auto package = pptx_package_open_file(path);
  ASSERT_TRUE(package) << package.error();
  // Half the picture written anew, its bytes not yet what the directory says.
  {
    std::string half = deck;
    const std::size_t at = deck.find(picture);
    for (std::size_t i = at; i < at + picture.size() / 2; ++i) half[i] ^= 0x5a;
    std::fstream in_place(path, std::ios::in | std::ios::out | std::ios::binary);
    in_place.write(half.data(), static_cast<std::streamsize>(half.size()));
  }
  struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  const PptxRelatedPartFailures failures = pptx_related_part_failures(*package, "ppt/slides/slide1.xml");
  EXPECT_EQ(failures.damaged, std::vector<std::string>{});
  EXPECT_EQ(failures.unreadable,
            std::vector<std::string>{"could not read ppt/media/image1.bmp: the deck changed while it was read; call again"});
  pelnor::testing::write_bytes(path, deck);
  auto after = pptx_package_open_file(path);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(pptx_related_part_failures(*after, "ppt/slides/slide1.xml").unreadable, std::vector<std::string>{});
}

// A read of a part that fails because its file gave fewer bytes than it holds is tried again by
// the next read, which finds the file whole again; a part found damaged stays so.
TEST(PptxPackageDisk, AFailedReadOfTheFileIsTriedAgain) {
  pelnor::testing::TempDir dir;
  const fs::path path = dir.path() / "deck.pptx";
  const std::string picture = testing::unpackable_bytes(9 << 20, 5);
  const std::string deck = pelnor::testing::picture_deck({.picture = picture, .stored = true});
  pelnor::testing::write_bytes(path, deck);
  auto package = pptx_package_open_file(path);
  ASSERT_TRUE(package) << package.error();
  const std::string_view name = "ppt/media/image1.bmp";
  fs::resize_file(path, deck.find(picture) + 1000);
  EXPECT_EQ(pptx_package_read(*package, name).error(),
            fmt::format("could not read {}: cannot read its packed bytes", name));
  {
    std::fstream whole(path, std::ios::in | std::ios::out | std::ios::binary);
    whole.write(deck.data(), static_cast<std::streamsize>(deck.size()));
  }
  EXPECT_EQ(pptx_package_bytes(*package, name), picture);

  // Damaged bytes, which the file gives: damage for good, also once they come right again.
  std::string damaged = deck;
  damaged[deck.find(picture) + 1000] ^= 0x55;
  pelnor::testing::write_bytes(path, damaged);
  auto broken = pptx_package_open_file(path);
  ASSERT_TRUE(broken) << broken.error();
  EXPECT_EQ(pptx_package_read(*broken, name).error(), fmt::format("could not read {}: CRC error", name));
  {
    std::fstream whole(path, std::ios::in | std::ios::out | std::ios::binary);
    whole.write(deck.data(), static_cast<std::streamsize>(deck.size()));
  }
  EXPECT_EQ(pptx_package_read(*broken, name).error(), fmt::format("could not read {}: CRC error", name));
}

// A shorter deck saved over a longer one without cutting the file leaves the longer one's tail,
// its end record among it, after its own end: the deck is read from its file all the same, its
// pictures left there until they are read.
TEST(PptxPackageDisk, ADeckWithBytesAfterItsEndIsReadFromItsFile) {
  pelnor::testing::TempDir dir;
  const fs::path path = dir.path() / "deck.pptx";
  const testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
  const auto picture = [](std::size_t k) { return testing::unpackable_bytes(1 << 20, static_cast<std::uint32_t>(k)); };
  const std::string longer = testing::picture_deck_of(pngs, 14, +picture, true);
  const std::string shorter = testing::picture_deck_of(pngs, 10, +picture, true);
  pelnor::testing::write_bytes(path, longer);
  {
    std::fstream over(path, std::ios::in | std::ios::out | std::ios::binary);
    over.write(shorter.data(), static_cast<std::streamsize>(shorter.size()));
  }
  ASSERT_EQ(fs::file_size(path), longer.size());
  auto package = pptx_package_open_file(path);
  ASSERT_TRUE(package) << package.error();
  EXPECT_LT(pptx_package_held_bytes(*package), 1u << 20);
  EXPECT_EQ(pptx_slide_id_list(*package).value().size(), 10u);
  EXPECT_EQ(pptx_package_bytes(*package, "ppt/media/image10.png"), picture(10));
  EXPECT_FALSE(pptx_package_part(*package, "ppt/media/image11.png"));
  ASSERT_TRUE(pptx_package_write_file(*package, path));
  EXPECT_EQ(fs::file_size(path), shorter.size());
}

TEST(PptxPackageDisk, WholeDeckReadsAreBounded) {
  pelnor::testing::TempDir dir;
  EXPECT_EQ(read_deck_file(dir.path() / "none.pptx").error(),
            "Could not read " + (dir.path() / "none.pptx").string() + ": No such file or directory");
  const fs::path sparse = dir.path() / "huge.pptx";
  { std::ofstream(sparse) << ""; }
  fs::resize_file(sparse, kMaxDeckFileBytes + 1);  // sparse: no disk used
  EXPECT_EQ(read_deck_file(sparse).error(),
            "Could not read " + sparse.string() +
                ": the file is larger than any presentation Hub opens (2113 MB, past the limit of 2112 MB)");
  EXPECT_EQ(pptx_package_open_file(sparse).error(), read_deck_file(sparse).error());
}

}  // namespace
}  // namespace pelnor::pptx_file
