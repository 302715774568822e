// The PowerPoint template catalogue: Blank, adding .pptx and .potx files under the shared name
// rules, lazily filled colours, removing, opening, upserting, and proposed file names.
#include <gtest/gtest.h>

#include <filesystem>

#include "pptx_file/package.h"
#include "testing/pptx_fixtures.h"
#include "template_fixture.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_templates.h"
#include "templates/template_hooks.h"
#include "templates/template_names.h"

namespace pelnor::template_test {

using testing::pptx_fixture;
using testing::PptxFixture;
namespace {

namespace fs = std::filesystem;

// Listed in slot order, accent1 first. The tests compare whole vectors, so the same six colours in
// another order would fail.
const std::vector<std::string> kBlankColours = {"#4285F4", "#212121", "#78909C", "#FFAB40", "#0097A7", "#EEFF41"};

// Adds two helpers to the shared fixture: one makes a source file, the other passes its path to
// the catalogue. Sources sit in their own "in" directory, so Hub's copy, found through file_of,
// can be checked separately from the file it came from.
class PptxTemplates : public TemplateFixture {
 protected:
  // The extension in the name matters even when the bytes are a valid package, because adding
  // refuses a file by its extension.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path path = home_.home() / "in" / name;
    write(path, bytes);
    return path.string();
  }
  base::Result<templates::PptxTemplate> add(const std::string& name, const std::string& path) {
    return templates::pptx_templates_add(app(), name, path);
  }
};

TEST_F(PptxTemplates, AFreshInstallListsBlankWithItsColours) {
  auto listed = templates::pptx_templates_load(app());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const auto& blank = listed->front();
  EXPECT_EQ(blank.id, "blank");
  EXPECT_EQ(blank.name, "Blank");
  EXPECT_EQ(blank.slides, 1u);
  EXPECT_TRUE(blank.builtin);
  EXPECT_EQ(blank.colors, kBlankColours);
  EXPECT_EQ(blank.chart_defaults_id, std::nullopt);
  // Comparing the result directly with a string also proves success, since a result holding an
  // error never equals a value.
  EXPECT_EQ(templates::pptx_template_bytes_by_id(app(), "blank"), std::string(templates::blank_presentation_bytes()));

  // Blank has no record of its own among the saved PowerPoint templates. Its chart defaults live
  // in a separate field of the lists, so the test saves that field and loads again to see it on
  // the built-in entry.
  auto all = lists();
  all.blank_chart_defaults_id = "cd-1";
  ASSERT_TRUE(store_->save(all));
  EXPECT_EQ(templates::pptx_templates_load(app())->front().chart_defaults_id, "cd-1");
}

TEST_F(PptxTemplates, AddKeepsTheFileAndItsRecord) {
  const std::string hundred(100, 'x');
  // The two leading spaces and the trailing tab are trimmed from the name before it is stored.
  const auto added = add("  Budget\t", file("deck.pptx", pptx_fixture({.slides = 3})));
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_EQ(added->name, "Budget");
  // The id is generated on each add, so only its length can be checked.
  EXPECT_EQ(added->id.size(), 36u);
  EXPECT_EQ(added->file_name, "deck.pptx");
  EXPECT_EQ(added->slides, 3u);
  // The fixture's default theme yields two usable accents, and the list is not padded to six.
  EXPECT_EQ(added->colors, (std::vector<std::string>{"#4472C4", "#ED7D31"}));
  EXPECT_EQ(read(file_of(added->id)), pptx_fixture({.slides = 3}));  // byte for byte
  EXPECT_EQ(stored(added->id), added.value());

  // A name that is too long is cut rather than refused: 100 characters go in and the first 80 are
  // kept.
  const auto long_name = add(hundred, file("long.pptx", pptx_fixture()));
  ASSERT_TRUE(long_name.has_value());
  EXPECT_EQ(long_name->name, std::string(80, 'x'));

  // A template package is stored as a presentation, with its own file name kept.
  const auto potx = add("Brand", file("Brand.POTX", pptx_fixture({.slides = 2, .template_type = true})));
  ASSERT_TRUE(potx.has_value()) << potx.error();
  // The upper-case extension is accepted, and the recorded file name keeps the user's spelling.
  EXPECT_EQ(potx->file_name, "Brand.POTX");
  EXPECT_EQ(potx->slides, 2u);
  const auto package = pptx_file::pptx_package_open(read(file_of(potx->id)).value());
  ASSERT_TRUE(package.has_value());
  // Both searches are needed. The first shows that the presentation type is declared, the second
  // that no template type is left beside it.
  const auto types = pptx_file::pptx_package_text(*package, "[Content_Types].xml");
  EXPECT_NE(types->find("presentationml.presentation.main+xml"), std::string_view::npos);
  EXPECT_EQ(types->find("presentationml.template.main+xml"), std::string_view::npos);
  // Three added templates plus Blank make four.
  EXPECT_EQ(templates::pptx_templates_load(app())->size(), 4u);
}

// Covers each reason an add can fail here and then checks that the failures left nothing behind.
TEST_F(PptxTemplates, AddRefusals) {
  // A saved Google document holds one of the names tried below, which shows that names must be
  // unique across template kinds, not just among PowerPoint files.
  auto all = lists();
  templates::GoogleTemplate memo;
  memo.kind = "gdocs";
  memo.id = "d1";
  memo.name = "Quarterly Memo";
  all.docs.push_back(memo);
  ASSERT_TRUE(store_->save(all));
  // The name cases share this valid file, so only the name can cause their refusal.
  const std::string good = file("good.pptx", pptx_fixture());
  struct Case {
    std::string name, path, error;
  };
  // Names are compared after trimming and without regard to case, and the message quotes the saved
  // spelling: " BLANK " is reported as "Blank". The wrong-extension cases hold valid package
  // bytes, so their refusal comes from the extension alone.
  const Case cases[] = {
      {"   ", good, "Give the template a name."},
      {"blank", good, "A template named \"Blank\" is already saved."},
      {" BLANK ", good, "A template named \"Blank\" is already saved."},
      {"quarterly MEMO", good, "A template named \"Quarterly Memo\" is already saved."},
      {"Old", file("old.ppt", pptx_fixture()), "Choose a .pptx or .potx file."},
      {"Macro", file("m.pptm", pptx_fixture()), "Choose a .pptx or .potx file."},
      {"None", file("noext", pptx_fixture()), "Choose a .pptx or .potx file."},
      {"Gone", (home_.home() / "gone.pptx").string(), "Hub could not read " + (home_.home() / "gone.pptx").string() + "."},
      {"Empty", file("empty.pptx", pptx_fixture({.slides = 0})),
       "This presentation has no slides. Add at least one slide, then add it again."},
  };
  for (const auto& c : cases) {
    const auto got = add(c.name, c.path);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
  // Kept out of the table because only the start of this message is fixed, while the table
  // compares whole messages.
  const auto text = add("Text", file("text.pptx", "plain text"));
  ASSERT_FALSE(text.has_value());
  EXPECT_TRUE(text.error().starts_with("This file is not a PowerPoint package")) << text.error();
  // A refused add must leave neither a record nor a stray file. The folder may not exist yet,
  // which counts as empty.
  EXPECT_EQ(lists().pptx.size(), 0u);
  EXPECT_TRUE(!fs::exists(folder()) || fs::is_empty(folder()));
}

TEST_F(PptxTemplates, MissingColoursAreFilledOnceWithOneWrite) {
  // Both records start without colours, but only t1 gets a file to read them from.
  put_local({"t1", "Themed", "t.pptx", 1, false, {}, {}, {}});
  put_local({"t2", "Lost", "l.pptx", 1, false, {}, {}, {}});
  write(file_of("t1"), pptx_fixture());
  const int before = store_->saves.load();
  const auto listed = templates::pptx_templates_load(app());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  // Blank comes first, so t1 is at index 1 and t2 at index 2.
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[1].colors, (std::vector<std::string>{"#4472C4", "#ED7D31"}));
  EXPECT_TRUE((*listed)[2].colors.empty());  // its file is missing; the listing still succeeds
  EXPECT_EQ(store_->saves.load(), before + 1);
  EXPECT_EQ(stored("t1")->colors, (*listed)[1].colors);
  // t2 still has no colours here, yet a second load must not write the store again on its account.
  ASSERT_TRUE(templates::pptx_templates_load(app()).has_value());
  EXPECT_EQ(store_->saves.load(), before + 1);  // nothing left to fill
}

TEST_F(PptxTemplates, RemoveOpenAndBytes) {
  std::vector<std::string> opened;
  templates::TemplateHooks hooks;
  // The hook records the path instead of starting an application. It captures a local vector by
  // reference, so it has to be replaced before this test returns.
  hooks.open_with_default_app = [&](std::string_view path) -> base::Status {
    opened.emplace_back(path);
    return {};
  };
  templates::set_template_hooks(hooks);
  put_local({"t1", "Kept", "k.pptx", 1, false, {"#000000"}, {}, {}});
  put_local({"t2", "Lost", "l.pptx", 1, false, {"#000000"}, {}, {}});
  // These bytes are not a package. Opening passes on the path of Hub's copy and succeeds without
  // parsing it.
  write(file_of("t1"), "deck");

  EXPECT_TRUE(templates::pptx_templates_open(app(), "t1").has_value());
  EXPECT_EQ(opened, (std::vector<std::string>{file_of("t1").string()}));
  EXPECT_EQ(templates::pptx_templates_open(app(), "t2").error(),
            "Hub's copy of \"Lost\" is missing. Remove it and add the file again.");
  EXPECT_EQ(templates::pptx_template_bytes_by_id(app(), "t2").error(),
            "Hub's copy of \"Lost\" is missing. Remove it and add the file again.");
  EXPECT_EQ(templates::pptx_templates_open(app(), "blank").error(), "Blank is built in. Create a copy to edit it.");
  // Ids are matched by exact case, unlike names, so "T1" does not find "t1".
  EXPECT_EQ(templates::pptx_templates_open(app(), "T1").error(), "That template is no longer saved.");

  EXPECT_EQ(templates::pptx_templates_remove(app(), "blank").error(), "Blank is built in and stays available.");
  EXPECT_TRUE(templates::pptx_templates_remove(app(), "t1").has_value());
  EXPECT_FALSE(fs::exists(file_of("t1")));
  // The first removal took the record as well as the file, so a repeat is an error and not a
  // silent success.
  EXPECT_EQ(templates::pptx_templates_remove(app(), "t1").error(), "That template is no longer saved.");
  EXPECT_TRUE(templates::pptx_templates_remove(app(), "t2").has_value());  // its copy was gone already
  EXPECT_TRUE(lists().pptx.empty());
  templates::set_template_hooks({});
}

TEST_F(PptxTemplates, UpsertKeepsChartDefaultsUnlessGivenNew) {
  put_local({"t1", "Old", "o.pptx", 1, false, {}, std::string("cd-1"), {}});
  // The empty seventh field means no chart defaults were given. The stored "cd-1" survives while
  // name, file name, slide count and colours are replaced.
  ASSERT_TRUE(templates::pptx_template_upsert(app(), {"t1", "New", "n.pptx", 4, false, {"#FFFFFF"}, {}, {}}));
  EXPECT_EQ(stored("t1"), (templates::PptxTemplate{"t1", "New", "n.pptx", 4, false, {"#FFFFFF"}, "cd-1", {}}));
  ASSERT_TRUE(templates::pptx_template_upsert(app(), {"t1", "New", "n.pptx", 4, false, {}, std::string("cd-2"), {}}));
  EXPECT_EQ(stored("t1")->chart_defaults_id, "cd-2");
  // An id not yet stored is appended, giving two records.
  ASSERT_TRUE(templates::pptx_template_upsert(app(), {"t2", "Other", "o.pptx", 1, false, {}, {}, {}}));
  EXPECT_EQ(lists().pptx.size(), 2u);
}

TEST(TemplateNames, ProposedFileNamesLoseTheCharactersWindowsForbids) {
  // Each forbidden character becomes one hyphen and the spaces around it stay, so a quoted c turns
  // into -c- and the length is unchanged.
  EXPECT_EQ(templates::file_name_sanitize("Q3: a/b? \"c\" <d> e*f\\g|h 1.0.pptx"),
            "Q3- a-b- -c- -d- e-f-g-h 1.0.pptx");
  // Letters outside ASCII pass through, and so does a tab.
  EXPECT_EQ(templates::file_name_sanitize("Ünïcode\tname"), "Ünïcode\tname");
  EXPECT_EQ(templates::template_name_check(std::string(80, 'x') + "yz").value(), std::string(80, 'x'));
  // The limit counts characters, not bytes: each of these letters takes two bytes in UTF-8, so the
  // name is 160 bytes long and still kept whole. The outer spaces are trimmed before counting;
  // otherwise the last letter would be lost.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "é";
  EXPECT_EQ(templates::template_name_check(" " + eighty + " ").value(), eighty);
  // Neither a missing space type nor "user" needs a session; "project" does.
  EXPECT_TRUE(templates::template_sign_in_check(std::nullopt).has_value());
  EXPECT_TRUE(templates::template_sign_in_check("user").has_value());
  EXPECT_EQ(templates::template_sign_in_check("project").error(),
            "Sign in to Halvestrom to add a template to a project or the organization.");
}

}  // namespace
}  // namespace pelnor::template_test
