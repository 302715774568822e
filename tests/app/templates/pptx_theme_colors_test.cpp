// Theme accent colours of a presentation package, on small fixture packages.
#include <gtest/gtest.h>
#include <zip.h>

#include "base/fs.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_theme_colors.h"
#include "testing/temp_home.h"

using namespace pelnor::templates;

namespace pelnor {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string make_zip(const Entries& entries) {
  testing::TempDir dir;
  const auto file = dir.path() / "p.zip";
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, content] : entries)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, content.data(), content.size(), 0), ZIP_FL_ENC_UTF_8);
  zip_close(z);
  return base::read_file(file, 1 << 20).value();
}

constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

Entries package(const std::string& scheme, bool with_master = true) {
  const std::string rels_head = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
  Entries e = {
      {"_rels/.rels", rels_head + "<Relationship Id=\"rId1\" Type=\"" + kRelNs +
                          "/officeDocument\" Target=\"ppt/presentation.xml\"/></Relationships>"},
      {"ppt/presentation.xml",
       std::string("<p:presentation xmlns:p=\"p\" xmlns:r=\"r\">") +
           (with_master ? "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId7\"/></p:sldMasterIdLst>" : "") +
           "</p:presentation>"},
      {"ppt/_rels/presentation.xml.rels", rels_head + "<Relationship Id=\"rId7\" Type=\"" + kRelNs +
                                              "/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/></Relationships>"},
      {"ppt/slideMasters/slideMaster1.xml", "<p:sldMaster xmlns:p=\"p\"/>"},
      {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
       rels_head + "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/slideLayout\" Target=\"../slideLayouts/l1.xml\"/>" +
           "<Relationship Id=\"rId2\" Type=\"" + kRelNs + "/theme\" Target=\"../theme/theme1.xml\"/></Relationships>"},
      {"ppt/theme/theme1.xml",
       "<a:theme xmlns:a=\"a\"><a:themeElements><a:clrScheme name=\"x\">" + scheme +
           "</a:clrScheme><a:fontScheme><a:accent1><a:srgbClr val=\"000000\"/></a:accent1></a:fontScheme>"
           "</a:themeElements></a:theme>"},
  };
  return e;
}

TEST(PptxThemeColors, ReadsTheFirstMastersTheme) {
  const std::string scheme =
      "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
      "<a:accent1><a:srgbClr val=\"058dc7\"><a:lumMod val=\"50000\"/></a:srgbClr></a:accent1>"
      "<a:accent2><a:sysClr val=\"window\" lastClr=\"50B432\"/></a:accent2>"
      "<a:accent3><a:srgbClr val=\"zz561B\"/></a:accent3>"
      "<a:accent4><a:sysClr val=\"EDEF00\"/></a:accent4>"
      "<a:accent5><a:prstClr val=\"red\"/></a:accent5>"
      "<a:accent6><a:srgbClr val=\"64E572\"/></a:accent6>";
  EXPECT_EQ(pptx_theme_colors(make_zip(package(scheme))),
            (std::vector<std::string>{"#058DC7", "#50B432", "#EDEF00", "#64E572"}));
}

TEST(PptxThemeColors, NothingWithoutPackageMasterOrTheme) {
  const std::string scheme = "<a:accent1><a:srgbClr val=\"058DC7\"/></a:accent1>";
  EXPECT_TRUE(pptx_theme_colors("not a zip").empty());
  EXPECT_TRUE(pptx_theme_colors(make_zip(package(scheme, false))).empty());
  auto no_theme = package(scheme);
  std::erase_if(no_theme, [](const auto& e) { return e.first == "ppt/theme/theme1.xml"; });
  EXPECT_TRUE(pptx_theme_colors(make_zip(no_theme)).empty());
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

TEST(BlankPresentation, AccentsAndAValidPackage) {
  EXPECT_EQ(blank_theme_accents(),
            (std::vector<std::string>{"#058DC7", "#50B432", "#ED561B", "#EDEF00", "#24CBE5", "#64E572"}));
  EXPECT_EQ(&blank_theme_accents(), &blank_theme_accents());
  testing::TempDir dir;
  const auto file = dir.path() / "blank.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, blank_presentation_bytes()));
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(z, nullptr) << err;
  EXPECT_EQ(zip_get_num_entries(z, 0), 36);
  zip_discard(z);
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  EXPECT_EQ(std::system(("unzip -tq '" + file.string() + "' >/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace pelnor
