// Word and Excel templates, and new Word and Excel files made blank or from a template through
// the save dialog and the preview.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "base/json.h"
#include "documents/blank_files.h"
#include "template_fixture.h"
#include "templates/office_file_templates.h"
#include "templates/office_new_files.h"
#include "templates/template_hooks.h"
#include "testing/zip_fixtures.h"

namespace pelnor::template_test {
namespace {

namespace fs = std::filesystem;
using templates::OfficeFileKind;
using platform::DialogAnswer;
using platform::DialogKind;

// Noon UTC falls on the 15th in every zone from twelve hours behind to just under twelve ahead,
// which keeps the dated file names below stable there.
constexpr int64_t kDecember15Noon = 1797336000000;  // 2026-12-15 12:00 UTC

class OfficeTemplates : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    // Set after the base set-up, so that nothing done there can replace the time the proposed
    // names depend on.
    clock_.set_unix_ms(kDecember15Noon);
  }
  void TearDown() override {
    // Hooks are set through a free function and would outlive the test. One test's hook holds a
    // reference to a local vector, so it must be gone before another test can call it.
    templates::set_template_hooks({});
    TemplateFixture::TearDown();
  }
  // Name and content are chosen separately, so a test can put Word bytes behind any extension, or
  // plain text behind .xlsx.
  std::string file(const std::string& name, const std::string& bytes) {
    const fs::path path = home_.home() / "in" / name;
    write(path, bytes);
    return path.string();
  }
  std::string docx() const { return documents::blank_docx().value(); }
  std::string xlsx() const { return documents::blank_xlsx().value(); }
  base::Result<templates::OfficeTemplate> add(OfficeFileKind kind, const std::string& name, const std::string& path) {
    return templates::office_file_templates_add(app(), kind, name, path);
  }
  // Queues the answer for one save dialog. A dialog that finds no answer queued counts as
  // cancelled, and several tests rely on that by leaving this call out.
  void save_answer(const fs::path& path) const {
    script().queue_dialog_answer(DialogAnswer::files(DialogKind::SaveFile, {path.string()}));
  }
  // The preview as the Hub will have it: it opens every file it is given.
  void preview_opens() {
    templates::TemplateHooks hooks;
    // The reference is the path behind "pptx-file:", for Word and Excel files as well.
    hooks.document_preview_open_file = [](const platform::AppHandle&,
                                          const std::string& path) -> base::Result<templates::PreviewOpened> {
      return templates::PreviewOpened{path, "pptx-file:" + path};
    };
    templates::set_template_hooks(hooks);
  }
  // Needs at least one dialog in the log, and the latest must be a file dialog: back() on an empty
  // log is undefined.
  platform::FileDialog last_dialog() const { return script().dialog_log().back().file.value(); }
};

TEST_F(OfficeTemplates, AddListFindAndRemove) {
  EXPECT_TRUE(templates::office_file_templates_list(app(), OfficeFileKind::Word)->empty());
  // Listing alone must not create the template folder; it appears with the first add.
  EXPECT_FALSE(fs::exists(folder()));
  const auto letter = add(OfficeFileKind::Word, "  Budget  ", file("Letter.DOCX", docx()));
  ASSERT_TRUE(letter.has_value()) << letter.error();
  EXPECT_EQ(letter->name, "Budget");
  // The original file name is kept as it was, capitals included, while Hub's own copy is named by
  // the id with a lower-case ".docx".
  EXPECT_EQ(letter->file_name, "Letter.DOCX");
  EXPECT_EQ(letter->id.size(), 36u);
  EXPECT_EQ(read(folder() / (letter->id + ".docx")), docx());
  // Each "ü" takes two bytes in UTF-8, so this name is 80 characters but 160 bytes. The add keeps
  // all 80 and drops "tail", which shows that the limit counts characters.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "ü";
  const auto sheet = add(OfficeFileKind::Excel, eighty + "tail", file("s.xlsx", xlsx()));
  ASSERT_TRUE(sheet.has_value()) << sheet.error();
  EXPECT_EQ(sheet->name, eighty);

  EXPECT_EQ(templates::office_file_templates_list(app(), OfficeFileKind::Word).value(),
            (std::vector<templates::OfficeTemplate>{*letter}));
  EXPECT_EQ(templates::office_file_template_copy(app(), "xlsx", sheet->id), xlsx());
  // A kind text other than "xlsx" is looked up among the Word templates, as "anything" shows.
  EXPECT_EQ(templates::office_file_template_copy(app(), "anything", letter->id), docx());
  // An id must match exactly and within its kind: the sheet's id is unknown to Word, and a
  // trailing space or one changed character is enough to miss.
  for (const std::string& id : {sheet->id, letter->id + " ", std::string("X") + letter->id.substr(1)})
    EXPECT_EQ(templates::office_file_template_find(app(), OfficeFileKind::Word, id).error(),
              "That template is no longer saved.");

  ASSERT_TRUE(templates::office_file_templates_remove(app(), OfficeFileKind::Word, letter->id));
  EXPECT_FALSE(fs::exists(folder() / (letter->id + ".docx")));
  EXPECT_EQ(templates::office_file_templates_remove(app(), OfficeFileKind::Word, letter->id).error(),
            "That template is no longer saved.");
  // The workbook is what remains; removing the letter must not touch it.
  EXPECT_EQ(lists().office.size(), 1u);
}

TEST_F(OfficeTemplates, AddRefusals) {
  // A Google Slides template goes into the same store because its name blocks Office templates
  // too: "report" is refused below for this entry.
  auto all = lists();
  templates::GoogleTemplate report;
  report.kind = "gslides";
  report.id = "g1";
  report.name = "Report";
  all.slides.push_back(report);
  ASSERT_TRUE(store_->save(all));
  const std::string good = file("good.docx", docx());
  struct Case {
    OfficeFileKind kind;
    std::string name, path, error;
  };
  // The cases also fix the order of the checks. The extension comes before the content: a .docx
  // offered as a workbook is told to choose another file. "Word inside" shows that being a zip
  // package is not enough; the parts must be those of the right kind.
  const Case cases[] = {
      {OfficeFileKind::Word, " \t ", good, "Give the template a name."},
      {OfficeFileKind::Word, "blank", good, "A template named \"Blank\" is already saved."},
      {OfficeFileKind::Excel, "BLANK", file("b.xlsx", xlsx()), "A template named \"Blank\" is already saved."},
      {OfficeFileKind::Word, "report", good, "A template named \"Report\" is already saved."},
      {OfficeFileKind::Word, "Macro", file("m.docm", docx()), "Choose a .docx file."},
      {OfficeFileKind::Word, "Dotx", file("m.dotx", docx()), "Choose a .docx file."},
      {OfficeFileKind::Word, "Doc", file("m.doc", docx()), "Choose a .docx file."},
      {OfficeFileKind::Word, "None", file("docx", docx()), "Choose a .docx file."},
      {OfficeFileKind::Excel, "Sheet", good, "Choose a .xlsx file."},
      {OfficeFileKind::Excel, "Text", file("t.xlsx", "plain text"), "This is not a Excel workbook."},
      {OfficeFileKind::Excel, "Word inside", file("w.xlsx", docx()), "This is not a Excel workbook."},
      // The file is examined before the name.
      {OfficeFileKind::Word, "Report", file("s.docx", xlsx()), "This is not a Word document."},
      {OfficeFileKind::Word, "Gone", (home_.home() / "gone.docx").string(),
       "Hub could not read " + (home_.home() / "gone.docx").string() + "."},
  };
  for (const auto& c : cases) {
    const auto got = add(c.kind, c.name, c.path);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error(), c.error) << c.name;
  }
  // The Google entry is stored elsewhere, so an empty office list means that no refused add left a
  // record behind.
  EXPECT_TRUE(lists().office.empty());
}

TEST_F(OfficeTemplates, OpenAMissingCopyThenRemoveIt) {
  std::vector<std::string> opened;
  templates::TemplateHooks hooks;
  // Stands in for the desktop: it notes the path and starts no program. It writes to the local
  // vector by reference, so the hook may not be used after this test.
  hooks.open_with_default_app = [&](std::string_view path) -> base::Status {
    opened.emplace_back(path);
    return {};
  };
  templates::set_template_hooks(hooks);
  const auto t = add(OfficeFileKind::Excel, "Budget", file("b.xlsx", xlsx())).value();
  ASSERT_TRUE(templates::office_file_templates_open(app(), OfficeFileKind::Excel, t.id));
  EXPECT_EQ(opened, (std::vector<std::string>{(folder() / (t.id + ".xlsx")).string()}));
  // Takes away the copy but not the record, as if someone had emptied the folder by hand.
  fs::remove(folder() / (t.id + ".xlsx"));
  EXPECT_EQ(templates::office_file_templates_open(app(), OfficeFileKind::Excel, t.id).error(),
            "Hub's copy of \"Budget\" is missing. Remove it and add the file again.");
  EXPECT_EQ(templates::office_file_templates_open(app(), OfficeFileKind::Word, t.id).error(),
            "That template is no longer saved.");
  // Removal works without the file. It has to, since the message above tells the user to remove
  // the entry first.
  EXPECT_TRUE(templates::office_file_templates_remove(app(), OfficeFileKind::Excel, t.id).has_value());
}

TEST_F(OfficeTemplates, BlankPackagesHoldTheirPartsExactly) {
  // Gives each part's name and unpacked length in archive order, so a part that is moved, renamed,
  // added or changed in length fails the comparison. A change that keeps the length goes
  // unnoticed.
  const auto lengths = [](std::string_view archive) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const auto& [name, bytes] : testing::zip_fixture_entries(archive)) out.emplace_back(name, bytes.size());
    return out;
  };
  using Parts = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(lengths(docx()), (Parts{{"[Content_Types].xml", 430}, {"_rels/.rels", 298}, {"word/document.xml", 340}}));
  EXPECT_EQ(lengths(xlsx()), (Parts{{"[Content_Types].xml", 680},
                                    {"_rels/.rels", 296},
                                    {"xl/workbook.xml", 284},
                                    {"xl/_rels/workbook.xml.rels", 424},
                                    {"xl/styles.xml", 518},
                                    {"xl/worksheets/sheet1.xml", 157}}));
}

TEST_F(OfficeTemplates, NewBlankFilesAreProposedByDateSavedAndOpened) {
  preview_opens();
  const fs::path out = home_.home() / "out";
  fs::create_directories(out);
  // The chosen name has no extension; the path checked below gained ".xlsx".
  save_answer(out / "book");
  const auto made = templates::office_file_blank_create(app(), OfficeFileKind::Excel);
  ASSERT_TRUE(made.has_value()) << made.error();
  const std::string path = (out / "book.xlsx").string();
  // Two layers: the outer result tells failure from success, the inner optional is empty when the
  // user cancelled.
  EXPECT_EQ(made->value(), (Json{{"file_path", path}, {"preview_ref", "pptx-file:" + path}}));
  EXPECT_EQ(read(path), xlsx());
  const auto dialog = last_dialog();
  EXPECT_EQ(dialog.kind, DialogKind::SaveFile);
  EXPECT_EQ(dialog.file_name, "Untitled 2026-12-15.xlsx");
  ASSERT_EQ(dialog.filters.size(), 1u);
  EXPECT_EQ(dialog.filters[0].name, "Excel workbook");
  EXPECT_EQ(dialog.filters[0].extensions, (std::vector<std::string>{"xlsx"}));
  // Title and start folder stay unset in the request; only the proposed name and the filter are
  // given.
  EXPECT_TRUE(dialog.title.empty());
  EXPECT_FALSE(dialog.directory.has_value());

  // An existing file is replaced whole.
  write(out / "old.docx", "old content");
  save_answer(out / "old.docx");
  ASSERT_TRUE(templates::office_file_blank_create(app(), OfficeFileKind::Word).has_value());
  EXPECT_EQ(read(out / "old.docx"), docx());

  // Cancelled: nothing written.
  EXPECT_EQ(templates::office_file_blank_create(app(), OfficeFileKind::Word).value(), std::nullopt);
}

TEST_F(OfficeTemplates, CopiesOfTemplatesAndThePreviewsRefusal) {
  // The name holds a colon, a slash and quotation marks, which the proposed file name must not
  // carry over.
  const auto t = add(OfficeFileKind::Word, "Q3: a/b \"x\"", file("t.docx", docx())).value();
  const fs::path out = home_.home() / "out";
  fs::create_directories(out);

  // The preview of this build refuses every file; the file stays written.
  save_answer(out / "report.final");
  // No preview hook is set yet, so the refusal is the built-in answer. It arrives after the write,
  // which is why the call fails and the file exists all the same.
  const auto refused = templates::office_file_template_copy_to_file(app(), OfficeFileKind::Word, t.id);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Document previews are not available in this version of Pelnor.");
  // Each unfit character turns into a hyphen and the spaces stay: Q3: a/b "x" becomes Q3- a-b -x-,
  // followed by the date and the extension.
  EXPECT_EQ(last_dialog().file_name, "Q3- a-b -x- 2026-12-15.docx");
  // "report.final" keeps its name, unlike "book" in the blank-file test: only a name without an
  // extension is completed.
  EXPECT_EQ(read(out / "report.final"), docx());

  preview_opens();
  EXPECT_EQ(templates::office_file_template_copy_to_file(app(), OfficeFileKind::Word, t.id).value(), std::nullopt);
  EXPECT_EQ(templates::office_file_template_copy_to_file(app(), OfficeFileKind::Excel, t.id).error(),
            "That template is no longer saved.");
  fs::remove(folder() / (t.id + ".docx"));
  // No dialog answer is queued, and a cancelled dialog would have given nullopt. The error
  // therefore shows that a missing copy is reported without a place to save having been chosen.
  EXPECT_EQ(templates::office_file_template_copy_to_file(app(), OfficeFileKind::Word, t.id).error(),
            "Hub's copy of \"Q3: a/b \"x\"\" is missing. Remove it and add the file again.");

  // The pick dialog gives any path; the add examines it.
  script().queue_dialog_answer(DialogAnswer::files(DialogKind::OpenFile, {"/tmp/notes.txt"}));
  EXPECT_EQ(templates::office_file_pick_dialog(app(), OfficeFileKind::Excel), "/tmp/notes.txt");
  EXPECT_EQ(last_dialog().filters[0].name, "Excel workbook");
  EXPECT_EQ(templates::office_file_pick_dialog(app(), OfficeFileKind::Excel), std::nullopt);
}

TEST_F(OfficeTemplates, AFailedWriteLeavesTheChosenFileAsItWas) {
  preview_opens();
  const fs::path target = home_.home() / "out" / "keep.docx";
  write(target, "the old file");
  save_answer(target);
  // Files may grow to no more than 100 bytes while the write runs.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
  // signal leaves the write to fail with an error that the code can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops. The hard limit stays as it was, so the old value can be restored
  // without extra rights. A blank document always exceeds 100 bytes: the zip headers of its three
  // parts alone take more.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto made = templates::office_file_blank_create(app(), OfficeFileKind::Word);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are restored before the first ASSERT, because a failing ASSERT leaves the
  // test at once and would carry both over into whatever runs next.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(made.has_value());
  EXPECT_TRUE(made.error().starts_with("Could not write " + target.string() + ": ")) << made.error();
  EXPECT_EQ(read(target), "the old file");
  std::size_t left = 0;
  // Adds one for each entry that is not the target itself, so anything left over from the write
  // shows up in the count.
  for (const auto& e : fs::directory_iterator(target.parent_path())) left += e.path() != target;
  EXPECT_EQ(left, 0u);  // no temporary file stays behind
}

}  // namespace
}  // namespace pelnor::template_test
