// Document jobs: saver dispatch, the daily backup, the lost-chart and lost-feature rules, the
// read jobs and the blocking-pool runner.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <limits>
#include <stdexcept>

#include "base/clock.h"
#include "base/json.h"
#include "base/test/fake_clock.h"
#include "base/fs.h"
#include "documents/daily_backup.h"
#include "documents/document_jobs.h"
#include "testing/temp_home.h"

using namespace pelnor::documents;

namespace pelnor {
namespace {
namespace fs = std::filesystem;

// The read limit is 1 << 20 bytes, so 1 MiB, which covers the small files made here. value()
// throws when the read failed, so a missing file stops the test instead of passing as empty text.
std::string read_text(const fs::path& p) { return base::read_file(p, 1 << 20).value(); }
// ASSERT_TRUE returns only from the function it stands in, so this helper has to return void, and
// after a failed write the calling test still goes on to its next line.
void write_text(const fs::path& p, std::string_view s) { ASSERT_TRUE(base::write_file_atomic(p, s)); }

// A ZIP package in memory from (name, content) pairs.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The archive is built as a real file because zip_open works on a path. The bytes are read back
  // before the temporary folder goes out of scope.
  testing::TempDir dir;
  const fs::path file = dir.path() / "p.zip";
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, content] : entries) {
    // The last argument 0 tells libzip not to free the buffer. It keeps only the pointer, so
    // `entries` must stay alive and unchanged until zip_close has read the content.
    zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  // libzip compresses and writes the entries here, not in zip_file_add, so the file can only be
  // read after this call.
  zip_close(z);
  return read_text(file);
}

// Savers that record which one was called and with what.
struct Recorder {
  // One line per saver call, in call order: kind, target file name, then the backup folder name
  // and the copy name where that saver receives them.
  std::vector<std::string> calls;
  // The lambdas hold `this`, so the Recorder must outlive the services it hands out and must not
  // be moved in between.
  DocumentServices services() {
    DocumentServices s;
    // The spreadsheet saver has no parameter for an edited copy, so its line ends after the backup
    // folder.
    s.office_save_xlsx = [this](const fs::path& t, const fs::path& b, std::string) {
      calls.push_back("xlsx " + t.filename().string() + " " + b.filename().string());
      return base::Result<SaveReply>(SaveReply{t.string(), false, "Saved"});
    };
    // The Word and PowerPoint savers share one signature, so one factory makes both and only the
    // leading word differs. `kind` is captured by value because the returned lambda outlives this
    // call.
    auto rec = [this](std::string kind) {
      return [this, kind](const fs::path& t, const std::optional<fs::path>& c, const fs::path& b, std::string) {
        calls.push_back(kind + " " + t.filename().string() + " " + b.filename().string() + " " +
                        (c ? c->filename().string() : "-"));
        return base::Result<SaveReply>(SaveReply{t.string(), false, "Saved"});
      };
    };
    s.office_save_docx = rec("docx");
    s.office_save_pptx = rec("pptx");
    s.markdown_save = [this](const fs::path& t, std::string_view) {
      calls.push_back("md " + t.filename().string());
      return base::Result<SaveReply>(SaveReply{t.string(), false, "Saved"});
    };
    return s;
  }
};

// Pins the routing table: the extension is matched without regard to letter case, while the target
// reaches the saver with its spelling unchanged. Whatever is not Markdown, xlsx, docx or rtf lands
// at the PowerPoint saver, including a name with no extension, xlsm, and an extension that is not
// valid UTF-8.
TEST(DocumentSaveJob, DispatchesByExtension) {
  const fs::path base = "/home/u/.pelnor";
  const fs::path copy = "/d/notes (edited).docx";
  struct Case {
    std::string target;
    // The expected line also pins the backup folder derived from `base`: "notes.RTF" must give
    // "docx notes.RTF document-backups notes (edited).docx", so rich text shares the Word saver
    // and its folder.
    std::string call;
  } cases[] = {
      {"report.MD", "md report.MD"},
      {"report.Markdown", "md report.Markdown"},
      {"report.XLSX", "xlsx report.XLSX spreadsheet-backups"},
      {"notes.RTF", "docx notes.RTF document-backups notes (edited).docx"},
      {"notes.docx", "docx notes.docx document-backups notes (edited).docx"},
      {"deck.pptx", "pptx deck.pptx presentation-backups notes (edited).docx"},
      {"noextension", "pptx noextension presentation-backups notes (edited).docx"},
      {"sheet.xlsm", "pptx sheet.xlsm presentation-backups notes (edited).docx"},
      {"bad.\xff\xfe", "pptx bad.\xff\xfe presentation-backups notes (edited).docx"},
  };
  for (const auto& c : cases) {
    Recorder r;
    // No file is touched, since the savers are fakes; the paths need not exist. A new Recorder per
    // case keeps the count of one call meaningful.
    auto reply = document_save_job(r.services(), "/d/" + c.target, "bytes", base, copy);
    ASSERT_TRUE(reply) << c.target;
    ASSERT_EQ(r.calls.size(), 1u) << c.target;
    EXPECT_EQ(r.calls[0], c.call);
  }
}

// The struct is filled as path, copy flag, message, yet the written keys come out alphabetically,
// so the text does not depend on field order.
TEST(DocumentSaveJob, ReplyKeysAreSorted) {
  EXPECT_EQ(base::json::write(SaveReply{"/a.pptx", true, "Saved"}.to_json()),
            R"({"copy":true,"message":"Saved","saved_path":"/a.pptx"})");
}

TEST(MarkdownSave, WritesUtf8WithoutBackupAndRefusesOtherBytes) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "notes.md";
  write_text(target, "old");
  Recorder r;
  DocumentServices s = r.services();
  // Only the Markdown saver is replaced by the real function; the others stay fakes, so a wrong
  // dispatch would leave the file unwritten and fail the content check.
  s.markdown_save = markdown_save;
  auto reply = document_save_job(s, target, "# new ✓", dir.path(), std::nullopt);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, (SaveReply{target.string(), false, "Saved"}));
  EXPECT_EQ(read_text(target), "# new ✓");
  // The byte E9 opens a three-byte UTF-8 sequence, but the text ends right after it, so the whole
  // string is invalid.
  auto bad = document_save_job(s, target, "caf\xe9", dir.path(), std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "The Markdown text is not valid UTF-8.");
  // The refusal has to come before the file is opened for writing, or the earlier text would be
  // lost.
  EXPECT_EQ(read_text(target), "# new ✓");
  // The backup base is this same folder, so a backup folder made by either save would show up here
  // as an entry that is not a regular file.
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

TEST(DailyBackup, KeepsTheDaysFirstStateAndAddsOneNextDay) {
  testing::TempDir dir;
  base::FakeClock clock;
  const fs::path target = dir.path() / "budget.xlsx";
  // Two levels are missing, so the backup must create the parent folder as well.
  const fs::path folder = dir.path() / "deep" / "spreadsheet-backups";
  // The save: back up, then write.
  auto save = [&](std::string_view bytes) {
    // The order matters: backing up before the write keeps the state the save is about to replace.
    // Swapped, the first backup would hold the new bytes.
    ASSERT_TRUE(daily_backup(target, folder, "Workbook", "xlsx", std::nullopt, clock));
    write_text(target, bytes);
  };
  // No target yet: nothing to back up, no folder made.
  save("v1");
  // The first save found no target, so it must succeed without creating the folder.
  EXPECT_FALSE(fs::exists(folder));
  save("v2");
  // At this save the day's backup already exists, so "v2" is never kept. The file still holds
  // "v1", the state before the first change that had something to back up.
  save("v3");
  const std::string today = local_date(clock.unix_ms());
  EXPECT_EQ(read_text(folder / ("budget " + today + ".xlsx")), "v1");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
  clock.advance(std::chrono::hours(24));
  save("v4");
  const std::string tomorrow = local_date(clock.unix_ms());
  // Adding 24 hours need not change the local date on a day when clocks go back. Without a new
  // date the checks below would compare one and the same file.
  ASSERT_NE(today, tomorrow);
  // The new day's first save stores what it found on disk, "v3", and leaves the previous day's
  // file alone.
  EXPECT_EQ(read_text(folder / ("budget " + tomorrow + ".xlsx")), "v3");
  EXPECT_EQ(read_text(folder / ("budget " + today + ".xlsx")), "v1");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 2);
}

TEST(DailyBackup, WritesTheBytesTheSaverRead) {
  testing::TempDir dir;
  base::FakeClock clock;
  const fs::path target = dir.path() / "letter.docx";
  write_text(target, "on disk");
  // When the caller passes the bytes it has already read, those are stored rather than a second
  // read of the target, so "on disk" must not appear in the backup.
  ASSERT_TRUE(daily_backup(target, dir.path() / "b", "Document", "docx", "read before", clock));
  EXPECT_EQ(read_text(dir.path() / "b" / ("letter " + local_date(clock.unix_ms()) + ".docx")), "read before");
  // A path ending in a slash has no file name to take a stem from, so the given label "Document"
  // stands in for it.
  EXPECT_EQ(backup_file_name("/d/", "Document", "2026-01-02", "docx"), "Document 2026-01-02.docx");
}

TEST(DailyBackup, AFileInPlaceOfTheFolderFailsTheSave) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "deck.pptx";
  const fs::path folder = dir.path() / "presentation-backups";
  write_text(target, "deck");
  // A regular file occupies the folder's path, so creating the directory must fail, and the error
  // has to carry that path.
  write_text(folder, "not a folder");
  auto st = daily_backup(target, folder, "Presentation", "pptx");
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().starts_with("Could not create " + folder.string() + ": ")) << st.error();
  EXPECT_EQ(read_text(target), "deck");
}

TEST(DailyBackup, AFailedCopyNamesTheTargetAndLeavesNothing) {
  // Root can read a file whatever its permission bits say, so the copy would succeed and the test
  // would fail for the wrong reason.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  testing::TempDir dir;
  const fs::path target = dir.path() / "deck.pptx";
  write_text(target, "deck");
  fs::permissions(target, fs::perms::none);
  const fs::path folder = dir.path() / "presentation-backups";
  auto st = daily_backup(target, folder, "Presentation", "pptx");
  // The permissions are put back before the assertions, because a failing ASSERT leaves the test
  // at once.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().starts_with("Could not back up " + target.string() + ": ")) << st.error();
  // is_empty throws if the folder is absent, so this shows both that the folder was created before
  // the copy failed and that no partial backup stayed in it.
  EXPECT_TRUE(fs::is_empty(folder));
}

// `number` is the slide's position as shown to the user, `slide` its id within the file. The two
// differ on purpose in the cases below, such as number 1 with id 256.
ChartEntry chart(uint32_t number, uint32_t slide, uint32_t shape, std::string name,
                 ChartPayload p = ChartPayload::TagsAndPng) {
  return {number, slide, shape, std::move(name), p};
}

// A chart counts as kept when the new deck has an entry with the same slide id, the same shape id
// and a payload. Name and slide position play no part: chart 4 on slide 256 survives a rename or a
// reorder, but is lost when it appears on slide 257.
TEST(PptxLostCharts, MatchesBySlideAndShapeId) {
  using P = ChartPayload;
  // Payload matters on both sides. A target chart with Missing or None had no data to lose, and a
  // new entry with Missing does not count as kept. Lost charts are reported in target order with
  // the target's slide number, so the chart with slide id 258 reads "slide 3: Costs".
  struct Case {
    std::string what;
    std::vector<ChartEntry> target, next;
    std::vector<std::string> lost;
  } cases[] = {
      {"moved to another slide", {chart(1, 256, 4, "A")}, {chart(2, 257, 4, "A")}, {"slide 1: A"}},
      {"renamed", {chart(1, 256, 4, "A")}, {chart(1, 256, 4, "B", P::Tags)}, {}},
      {"slide reordered", {chart(1, 256, 4, "A")}, {chart(3, 256, 4, "A", P::Png)}, {}},
      {"missing and none", {chart(1, 256, 4, "A", P::Missing), chart(2, 257, 5, "B", P::None)}, {}, {}},
      {"new has only dataless", {chart(1, 256, 4, "A"), chart(2, 257, 5, "B", P::Png)},
       {chart(1, 256, 4, "A", P::Missing)}, {"slide 1: A", "slide 2: B"}},
      {"two lost in order",
       {chart(1, 256, 4, "Revenue"), chart(2, 257, 4, "Kept"), chart(3, 258, 9, "Costs", P::Tags)},
       {chart(2, 257, 4, "Kept")},
       {"slide 1: Revenue", "slide 3: Costs"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pptx_lost_charts(c.target, c.next), c.lost) << c.what;
}

TEST(DocxLostFeatures, ReadsFixturePackages) {
  const std::string doc = "<w:document><w:body/></w:document>";
  // Adds the document part and the content types after the extra parts, so a case states only what
  // sets it apart from a plain document.
  auto pkg = [&](std::vector<std::pair<std::string, std::string>> extra, std::string xml) {
    extra.emplace_back("word/document.xml", std::move(xml));
    extra.emplace_back("[Content_Types].xml", "<Types/>");
    return read_word_package(make_zip(extra)).value();
  };
  const auto plain = pkg({}, doc);
  const auto charts_ink = pkg({{"word/charts/chart1.xml", "c"}, {"word/ink/ink1.xml", "i"}}, doc);
  const auto charts = pkg({{"word/charts/chart1.xml", "c"}}, doc);
  const auto smartart = pkg({{"word/diagrams/data1.xml", "d"}}, doc);
  const auto revisions = pkg({}, "<w:document><w:rPrChange/></w:document>");
  const auto group = pkg({{"word/embeddings/o.bin", "o"}}, "<w:document><wpg:wgp/></w:document>");
  using V = std::vector<std::string>;
  // Charts are in both packages and drop out; only ink is in the first alone. The first argument
  // is the existing file, the second its replacement.
  EXPECT_EQ(docx_lost_features(charts_ink, charts), V{"ink"});
  // Something gained is not a loss, so SmartArt in the new package alone reports nothing.
  EXPECT_EQ(docx_lost_features(plain, smartart), V{});
  EXPECT_EQ(docx_lost_features(revisions, plain), V{"formatting revisions"});
  // One package can lose several features at once: embedded objects are recognised by a part's
  // path, grouped drawings by markup in the document text.
  EXPECT_EQ(docx_lost_features(group, plain), (V{"embedded objects", "grouped drawings"}));
  // With no existing package there is nothing that could be lost.
  EXPECT_EQ(docx_lost_features(std::nullopt, plain), V{});
  // Letter case counts.
  const auto upper = pkg({{"Word/Charts/chart1.xml", "c"}}, "<w:document>prchange</w:document>");
  // The capitalised chart path and the lower-case "prchange" both fail to match, so neither charts
  // nor formatting revisions are reported.
  EXPECT_EQ(docx_lost_features(upper, plain), V{});
}

TEST(DocxLostFeatures, UnreadablePackagesSayWhy) {
  auto not_zip = read_word_package("plain text");
  ASSERT_FALSE(not_zip);
  EXPECT_TRUE(not_zip.error().starts_with("not a .docx (a zip archive): ")) << not_zip.error();
  // This archive opens without trouble but lacks the main part, which earns a different message
  // from bytes that are no archive.
  auto no_doc = read_word_package(make_zip({{"word/styles.xml", "s"}}));
  ASSERT_FALSE(no_doc);
  EXPECT_EQ(no_doc.error(), "the file has no word/document.xml, so it is not a Word document.");
  std::string zip = make_zip({{"word/document.xml", std::string(4096, 'a')}});
  // Corrupt the deflated data of the one entry.
  for (std::size_t i = 48; i < 53; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5a);
  auto corrupt = read_word_package(zip);
  ASSERT_FALSE(corrupt);
  EXPECT_TRUE(corrupt.error().starts_with("could not read word/document.xml: ")) << corrupt.error();
}

TEST(ReadJobs, FontsAndPackagesReadTheFileFirst) {
  testing::TempDir dir;
  bool scanned = false;
  DocumentServices s;
  // The fake returns the extension and the bytes as font names, so the result shows that the job
  // passed on both the path and the file's content.
  s.document_font_names = [&](const fs::path& p, std::string_view bytes) {
    scanned = true;
    return std::vector<std::string>{p.extension().string(), std::string(bytes)};
  };
  // Returns the names unchanged, so what the scanner found can be compared directly with the job's
  // result.
  s.installed_font_files = [](const std::vector<std::string>& names) { return names; };
  s.pptx_package_open = [](std::string bytes) -> base::Result<PptxPackage> {
    if (bytes == "bad") return std::unexpected("not a package");
    return PptxPackage{{{"ppt/presentation.xml", bytes}}};
  };
  const fs::path missing = dir.path() / "gone.docx";
  auto fonts = document_fonts_job(s, missing);
  ASSERT_FALSE(fonts);
  EXPECT_TRUE(fonts.error().starts_with("Could not read " + missing.string() + ": ")) << fonts.error();
  // A failed read must end the job before the scanner runs; otherwise it would work on bytes that
  // were never read.
  EXPECT_FALSE(scanned);
  write_text(dir.path() / "a.docx", "xyz");
  EXPECT_EQ(document_fonts_job(s, dir.path() / "a.docx").value(), (std::vector<std::string>{".docx", "xyz"}));

  EXPECT_TRUE(pptx_package_job(s, missing).error().starts_with("Could not read " + missing.string() + ": "));
  write_text(dir.path() / "ok.pptx", "good");
  EXPECT_EQ(pptx_package_job(s, dir.path() / "ok.pptx").value().parts.at("ppt/presentation.xml"), "good");
  write_text(dir.path() / "bad.pptx", "bad");
  // An error of the package opener is passed on as it is, without the "Could not read" prefix,
  // since the file itself was readable.
  EXPECT_EQ(pptx_package_job(s, dir.path() / "bad.pptx").error(), "not a package");
}

TEST(ReadJobs, DeckLoadGivesTheSummaryOrTheError) {
  DocumentServices s;
  s.slide_deck_load = [](std::string bytes) -> base::Result<std::shared_ptr<const SlideRevision>> {
    if (bytes.empty()) return std::unexpected("the presentation could not be read: empty");
    return std::make_shared<const SlideRevision>(SlideRevision{"r7", 960, 540, {{256, "s1"}, {300, "s2"}}});
  };
  // This job receives bytes, not a path, so the loader's error is the only one to pass on, and it
  // arrives unchanged.
  EXPECT_EQ(deck_load_job(s, "").error(), "the presentation could not be read: empty");
  EXPECT_EQ(base::json::write(deck_load_job(s, "deck").value()),
            R"({"height_pt":540.0,"revision":"r7","slides":[{"id":256,"signature":"s1"},)"
            R"({"id":300,"signature":"s2"}],"width_pt":960.0})");
  // A size that cannot be written stops the job; the runner reports the text.
  for (const double size : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    s.slide_deck_load = [size](std::string) -> base::Result<std::shared_ptr<const SlideRevision>> {
      return std::make_shared<const SlideRevision>(SlideRevision{"r8", 960, size, {}});
    };
    EXPECT_THROW((void)deck_load_job(s, "deck"), std::domain_error) << size;
  }
}

// Three outcomes stay distinct: a value (200), an error the job returned (400) and a job that did
// not finish (500). The prefix given to job_result appears only in the last, so "bad bytes" stays
// bare while "boom" gets "the slide renderer stopped: " in front.
TEST(DocumentJobRunner, ValueErrorOrNotFinished) {
  base::Runtime rt(base::Runtime::Options{.worker_threads = 2, .blocking_threads = 2});
  auto value = rt.block_on(run_document_job<int>(rt, [] { return base::Result<int>(7); }));
  EXPECT_EQ(job_result(value, "save failed: ").value(), 7);
  EXPECT_EQ(job_http_status(value), 200);
  auto error = rt.block_on(run_document_job<int>(rt, [] { return base::Result<int>(std::unexpected("bad bytes")); }));
  EXPECT_EQ(job_result(error, "save failed: ").error(), "bad bytes");
  EXPECT_EQ(job_http_status(error), 400);
  // The body only throws, so the return type must be written out; it would otherwise be deduced as
  // void.
  auto thrown = rt.block_on(run_document_job<int>(rt, []() -> base::Result<int> { throw std::runtime_error("boom"); }));
  EXPECT_EQ(job_result(thrown, "the slide renderer stopped: ").error(), "the slide renderer stopped: boom");
  EXPECT_EQ(job_http_status(thrown), 500);
  // A stopped runtime: the starter's own check before starting.
  base::Runtime stopped(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1});
  // The task is created while its runtime is still running and awaited only after the stop, so the
  // check for a stopped runtime has to happen when the task starts, not when it is made.
  auto task = run_document_job<int>(stopped, [] { return base::Result<int>(1); });
  stopped.stop();
  base::Runtime other(base::Runtime::Options{.worker_threads = 1, .blocking_threads = 1});
  // A second runtime drives the task, since the stopped one can no longer run anything.
  auto shut = other.block_on(std::move(task));
  EXPECT_EQ(job_result(shut, "reading fonts failed: ").error(), "reading fonts failed: the runtime shut down");
}

}  // namespace
}  // namespace pelnor
