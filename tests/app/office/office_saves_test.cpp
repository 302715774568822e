/*
 * Saves of edited workbooks, decks and Word documents are run against real files in a temporary
 * folder. Small zip packages are built with or without the content an edit might drop, then passed
 * to the save functions, and the reply, the target, any copy and the day's backup are compared
 * byte for byte. A save replaces the target when nothing would be lost and otherwise goes to a
 * copy beside it. Calls within a test build on each other, because the first one fixes the backup
 * and the copy names already taken decide the next name.
 */
#include "office/office_saves.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/encode.h"
#include "base/json.h"
#include "base/test/fake_clock.h"
#include "base/text.h"
#include "documents/daily_backup.h"
#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::office {
namespace {

namespace fs = std::filesystem;
namespace fx = pelnor::pptx_fixture;
using pelnor::testing::read_bytes;
using pelnor::testing::write_bytes;

std::size_t files_in(const fs::path& dir) {
  std::error_code ec;
  // A missing folder sets ec and yields the end iterator, so the count is 0 and nothing is thrown.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir, ec), fs::directory_iterator()));
}

// A deck whose second slide holds "Chart 1" (shape 5) with its chart data in tags, or a plain
// picture in its place.
std::string deck_bytes(bool with_chart_data, std::string_view marker = "") {
  // The chart data hangs on a chain: the picture's nvPr names rId3, rId3 leads to tag1.xml, and
  // the tag list there holds the payload. Without chart data only the tag list is emptied, so the
  // picture, its name and its relationships stay the same and the payload is the sole loss.
  const std::string rels = fx::rel("rId2", "image", "../media/image1.png") + fx::rel("rId3", "tags", "../tags/tag1.xml");
  const std::string nv = "<p:nvPr><p:custDataLst><p:tags r:id=\"rId3\"/></p:custDataLst></p:nvPr>";
  const std::string tags =
      with_chart_data
          ? fmt::format("<p:tagLst {}><p:tag name=\"HALVESTROM\" val=\"1\"/><p:tag name=\"HALVESTROMPAYLOAD\" val=\"{}\"/></p:tagLst>",
                        fx::kNs, base::base64_encode(testing_hub::codec1_payload(fx::chart_json())))
          : fmt::format("<p:tagLst {}/>", fx::kNs);
  // The marker goes into the name of the other picture, which changes the file's bytes without
  // touching the chart.
  return testing::zip_from_parts(fx::deck({fx::picture(4, std::string("Other") + std::string(marker), "rId9"),
                                           fx::picture(5, "Chart 1", "rId2", nv)},
                                          {"", rels},
                                          {{"ppt/media/image1.png", fx::plain_png()}, {"ppt/tags/tag1.xml", tags}}));
}

// Extra entries hold just "x", so whether a file counts as having charts or ink rests on entry
// paths and not on content.
std::string docx_bytes(const std::vector<std::string>& extra_entries, std::string_view body = "<w:p/>") {
  fx::Parts parts = {{"[Content_Types].xml", fx::content_types()},
                     {"word/document.xml", fmt::format("<w:document><w:body>{}</w:body></w:document>", body)}};
  for (const auto& e : extra_entries) parts.emplace_back(e, "x");
  return testing::zip_from_parts(parts);
}

// Each test gets a new fixture, so folders, backups and copy names never carry over. dir_ has to
// stay above backups_, which is initialised from it.
class OfficeSaves : public ::testing::Test {
 protected:
  pelnor::testing::TempDir dir_;
  base::FakeClock clock_{1'800'000'000'000};
  // The folder is not created here. Saves make it when they need it, and one test below relies on
  // it staying absent.
  fs::path backups_ = dir_.path() / "home" / "presentation-backups";
  // Computed from the same instant as the clock, so backup names built in the tests match those
  // the save functions write.
  std::string today_ = documents::local_date(1'800'000'000'000);
};

// The backup holds the file as it was before the day's first save. The second save leaves it
// alone, so v2 is not kept anywhere once v3 replaces it.
TEST_F(OfficeSaves, WorkbookSavesKeepOneBackupADayAndRefuseDamagedOutput) {
  const fs::path target = dir_.path() / "Budget.xlsx";
  const std::string original = testing::zip_from_parts({{"[Content_Types].xml", "v1"}});
  write_bytes(target, original);
  const std::string v2 = testing::zip_from_parts({{"[Content_Types].xml", "v2"}});
  const std::string v3 = testing::zip_from_parts({{"[Content_Types].xml", "v3"}});
  EXPECT_EQ(office_save_xlsx(target, backups_, v2, clock_).value(), (SaveReply{target.string(), false, "Saved"}));
  EXPECT_EQ(office_save_xlsx(target, backups_, v3, clock_).value(), (SaveReply{target.string(), false, "Saved"}));
  EXPECT_EQ(read_bytes(target), v3);
  EXPECT_EQ(files_in(backups_), 1u);
  EXPECT_EQ(read_bytes(backups_ / ("Budget " + today_ + ".xlsx")), original);
  // Four kinds of damage: too short, no zip at all, a zip cut in half and so without the directory
  // at its end, and a sound zip that lacks [Content_Types].xml. Each must leave the last good save
  // in place.
  for (const std::string& bad : {std::string("PK"), std::string("text"), v3.substr(0, v3.size() / 2),
                                testing::zip_from_parts({{"xl/workbook.xml", "x"}})}) {
    EXPECT_EQ(office_save_xlsx(target, backups_, bad, clock_).error(), "The editor didn't produce a .xlsx file.");
    EXPECT_EQ(read_bytes(target), v3);
  }
  // The keys come out in alphabetical order, and the doubled braces are literal braces for fmt.
  EXPECT_EQ(office_save_result(target, true, "m").to_json().dump(),
            fmt::format(R"({{"copy":true,"message":"m","saved_path":"{}"}})", target.string()));
}

TEST_F(OfficeSaves, ADeckThatWouldLoseChartDataGoesToAnEditedCopy) {
  const fs::path target = dir_.path() / "Name.pptx";
  const std::string original = deck_bytes(true);
  write_bytes(target, original);
  const std::string plain = deck_bytes(false);
  // The old deck is compared with the new one. The old has one chart with data and the new has
  // none, so the output is diverted, and the message gives the count, slide and name.
  const auto first = office_save_pptx(target, std::nullopt, backups_, plain, clock_);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (SaveReply{(dir_.path() / "Name (edited).pptx").string(), true,
                               "Saved as \u201cName (edited).pptx\u201d. 1 Halvestrom chart would have lost its chart "
                               "data (slide 2: Chart 1), so the original was left unchanged."}));
  EXPECT_EQ(read_bytes(target), original);
  EXPECT_EQ(read_bytes(dir_.path() / "Name (edited).pptx"), plain);
  // The backup is made even though the target itself was not changed.
  EXPECT_EQ(read_bytes(backups_ / ("Name " + today_ + ".pptx")), original);
  // The first copy's name is taken by now, so the same bytes go to the next number and the earlier
  // copy is not overwritten.
  EXPECT_EQ(office_save_pptx(target, std::nullopt, backups_, plain, clock_)->saved_path,
            (dir_.path() / "Name (edited 2).pptx").string());

  // A deck that keeps its chart data replaces the target; one without data on the old side loses nothing.
  const std::string kept = deck_bytes(true, " renamed");
  EXPECT_EQ(office_save_pptx(target, std::nullopt, backups_, kept, clock_).value(),
            (SaveReply{target.string(), false, "Saved"}));
  EXPECT_EQ(read_bytes(target), kept);
  const fs::path plain_target = dir_.path() / "Plain.pptx";
  write_bytes(plain_target, plain);
  EXPECT_EQ(office_save_pptx(plain_target, std::nullopt, backups_, plain, clock_)->message, "Saved");
}

TEST_F(OfficeSaves, DeckOutputIsCheckedAndCopyPathsMustBelongToTheTarget) {
  const fs::path target = dir_.path() / "Name.pptx";
  write_bytes(target, deck_bytes(true));
  const std::string before = read_bytes(target);
  // The output is tested in two stages. Bytes without a zip start get the short message; bytes
  // that start like a zip but can't be opened get the longer one with the reason.
  EXPECT_EQ(office_save_pptx(target, std::nullopt, backups_, "nope", clock_).error(),
            "The editor didn't produce a .pptx file.");
  const auto unreadable = office_save_pptx(target, std::nullopt, backups_, std::string("PK\x03\x04junk", 8), clock_);
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("The editor produced an unreadable file: not a PowerPoint package"))
      << unreadable.error();
  EXPECT_EQ(read_bytes(target), before);
  EXPECT_EQ(files_in(backups_), 1u);  // the day's backup was made before the check

  const std::string plain = deck_bytes(false);
  const fs::path other = dir_.path() / "Other (edited).pptx";
  // A copy path must share the target's folder and base name. This one has another base name, and
  // the next has the right name in the wrong folder.
  EXPECT_EQ(office_save_pptx(target, other, backups_, plain, clock_).error(),
            fmt::format("{} is not a copy of {}.", other.string(), target.string()));
  EXPECT_EQ(office_save_pptx(target, dir_.path() / "sub" / "Name (edited).pptx", backups_, plain, clock_).error(),
            fmt::format("{} is not a copy of {}.", (dir_.path() / "sub" / "Name (edited).pptx").string(), target.string()));
  // Accepted although no such file exists yet: the number is free to choose and the extension's
  // case doesn't matter. An explicit copy path also skips the comparison, so a deck without the
  // chart data is written there with no warning.
  const fs::path third = dir_.path() / "Name (edited 3).PPTX";
  EXPECT_EQ(office_save_pptx(target, third, backups_, plain, clock_).value(),
            (SaveReply{third.string(), true, "Saved to \u201cName (edited 3).PPTX\u201d"}));
  EXPECT_EQ(read_bytes(third), plain);
  // Output for a copy is checked as strictly as output for the target.
  EXPECT_TRUE(office_save_pptx(target, third, backups_, std::string("PK\x03\x04junk", 8), clock_)
                  .error()
                  .starts_with("The editor produced an unreadable file: "));
  EXPECT_EQ(read_bytes(target), before);
}

// Both saves find the name "Name (edited).pptx" free at about the same time. Finding and taking a
// name has to be one step, or the later save would overwrite the earlier one.
TEST_F(OfficeSaves, TwoDivertedSavesAtOnceLeaveTwoCopies) {
  const fs::path target = dir_.path() / "Name.pptx";
  write_bytes(target, deck_bytes(true));
  // Different markers give different bytes, so each copy can be traced to the save that wrote it.
  const std::string a = deck_bytes(false, "a");
  const std::string b = deck_bytes(false, "b");
  // The results start as failures and are read only after both joins, so a thread that did not run
  // would show up and no result is read while being written.
  base::Result<SaveReply> ra = base::fail("not run"), rb = base::fail("not run");
  std::thread ta([&] { ra = office_save_pptx(target, std::nullopt, backups_, a, clock_); });
  std::thread tb([&] { rb = office_save_pptx(target, std::nullopt, backups_, b, clock_); });
  ta.join();
  tb.join();
  ASSERT_TRUE(ra && rb);
  EXPECT_NE(ra->saved_path, rb->saved_path);
  EXPECT_EQ(read_bytes(ra->saved_path), a);
  EXPECT_EQ(read_bytes(rb->saved_path), b);
}

TEST_F(OfficeSaves, WordDocumentsKeepWhatTheEditorDrops) {
  const fs::path target = dir_.path() / "Report.docx";
  const fs::path word_backups = dir_.path() / "home" / "document-backups";
  // One example of each kind that leads to a copy: a chart entry, an ink entry and a grouped
  // drawing in the body.
  const std::string original = docx_bytes({"word/charts/chart1.xml", "word/ink/ink1.xml"}, "<wpg:wgp/>");
  write_bytes(target, original);
  const auto diverted = office_save_docx(target, std::nullopt, word_backups, docx_bytes({}), clock_);
  ASSERT_TRUE(diverted) << diverted.error();
  EXPECT_EQ(*diverted, (SaveReply{(dir_.path() / "Report (edited).docx").string(), true,
                                  "Saved as \u201cReport (edited).docx\u201d. The editor doesn't keep charts, ink or "
                                  "grouped drawings yet, so the original was left unchanged."}));
  EXPECT_EQ(read_bytes(target), original);
  // Ink and the group are still there, so only charts are listed as lost.
  EXPECT_EQ(office_save_docx(target, std::nullopt, word_backups, docx_bytes({"word/ink/x"}, "<wpg:wgp/>"), clock_)->message,
            "Saved as \u201cReport (edited 2).docx\u201d. The editor doesn't keep charts yet, so the original was left "
            "unchanged.");
  // The entry names differ from the original's, yet each kind is still present, and that is enough
  // to replace the target.
  const std::string same = docx_bytes({"word/charts/c.xml", "word/ink/i.xml"}, "<wpg:wgp/> more");
  EXPECT_EQ(office_save_docx(target, std::nullopt, word_backups, same, clock_).value(),
            (SaveReply{target.string(), false, "Saved"}));
  // Still the first content of the day, although the target has just been replaced.
  EXPECT_EQ(read_bytes(word_backups / ("Report " + today_ + ".docx")), original);

  // Copies: the editor's own .docx beside the target, or an "(edited" copy.
  EXPECT_EQ(office_save_docx(target, dir_.path() / "REPORT.DOCX", word_backups, same, clock_)->message,
            "Saved to \u201cREPORT.DOCX\u201d");
  EXPECT_EQ(office_save_docx(target, target, word_backups, same, clock_).error(),
            fmt::format("{} is not a copy of {}.", target.string(), target.string()));
  // The base name fits, but a copy has to be a .docx.
  EXPECT_EQ(office_save_docx(target, dir_.path() / "Report (edited).doc", word_backups, same, clock_).error(),
            fmt::format("{} is not a copy of {}.", (dir_.path() / "Report (edited).doc").string(), target.string()));

  // Output without a main document, and a target that is no Word package.
  EXPECT_EQ(office_save_docx(target, std::nullopt, word_backups, testing::zip_from_parts({{"a", "b"}}), clock_).error(),
            "The editor produced an unreadable file: the file has no word/document.xml, so it is not a Word document.");
  // A target that can't be read as a package has nothing to compare, so it is replaced. Its old
  // bytes are still kept in the backup.
  const fs::path broken = dir_.path() / "Broken.docx";
  write_bytes(broken, "not a zip");
  EXPECT_EQ(office_save_docx(broken, std::nullopt, word_backups, same, clock_)->message, "Saved");
  EXPECT_EQ(read_bytes(word_backups / ("Broken " + today_ + ".docx")), "not a zip");
}

// The output is always .docx, so a .doc or .rtf target is never written to. The new file takes the
// plain base name first and an "(edited)" name once that is taken.
TEST_F(OfficeSaves, OldWordFormatsGetADocxBesideThem) {
  const fs::path target = dir_.path() / "Notes.doc";
  write_bytes(target, "old doc");
  const std::string bytes = docx_bytes({});
  EXPECT_EQ(office_save_docx(target, std::nullopt, backups_, bytes, clock_).value(),
            (SaveReply{(dir_.path() / "Notes.docx").string(), true,
                       "Saved as \u201cNotes.docx\u201d. The original .doc file was left unchanged."}));
  EXPECT_EQ(office_save_docx(target, std::nullopt, backups_, bytes, clock_)->saved_path,
            (dir_.path() / "Notes (edited).docx").string());
  EXPECT_EQ(read_bytes(target), "old doc");
  // No Letter.RTF exists, and the save still works because the original isn't read. The message
  // gives the extension in lower case.
  EXPECT_EQ(office_save_docx(dir_.path() / "Letter.RTF", std::nullopt, backups_, bytes, clock_)->message,
            "Saved as \u201cLetter.docx\u201d. The original .rtf file was left unchanged.");
  EXPECT_EQ(office_save_docx(target, dir_.path() / "notes.DOCX", backups_, bytes, clock_)->message,
            "Saved to \u201cnotes.DOCX\u201d");
  // No backup is made, since none of these saves changes an original.
  EXPECT_FALSE(fs::exists(backups_));
}

TEST(OfficeSaveNames, JoinsDecodesAndNames) {
  EXPECT_EQ(join_or_list({"a"}), "a");
  EXPECT_EQ(join_or_list({"a", "b"}), "a or b");
  EXPECT_EQ(join_or_list({"a", "b", "c"}), "a, b or c");
  // Only a percent sign with two hex digits is decoded; a lone, short or signed sequence stays as
  // written. Decoding works on bytes, so %C3%A9 joins into one character, while %FF is not valid
  // UTF-8 and becomes the replacement character.
  const struct {
    std::string_view in, out;
  } decodes[] = {{"Q3%20deck.pptx", "Q3 deck.pptx"}, {"100%", "100%"},       {"%zz", "%zz"},       {"%C3%A9", "\u00e9"},
                 {"%4", "%4"},                       {"%4G", "%4G"},         {"a%2Fb", "a/b"},     {"%FF", "\ufffd"},
                 {"%+5", "%+5"},                     {"caf\u00e9%21", "caf\u00e9!"}};
  for (const auto& d : decodes) EXPECT_EQ(base::percent_decode_lossy(d.in), d.out) << d.in;
  // A path that ends in a slash has no file name, so the fallback word is used. Otherwise only the
  // last extension is dropped, which keeps the .v2 below.
  EXPECT_EQ(docx_base_name("/x/"), "Document");
  EXPECT_EQ(docx_base_name("/x/Plan.v2.docx"), "Plan.v2");
  // Number 1 is written without a digit and later ones show theirs. A bare file name is placed in
  // the current folder.
  EXPECT_EQ(edited_copy_path("deck.pptx", "Presentation", "pptx", 1), fs::path("./deck (edited).pptx"));
  EXPECT_EQ(edited_copy_path("/d/", "Presentation", "pptx", 4), fs::path("/d/Presentation (edited 4).pptx"));
}

// Runs saving and opening through the services table, which shows that its slots are filled with
// working functions.
TEST(OfficeSaveServices, FillTheDocumentJobSlots) {
  const auto services = office_document_services();
  pelnor::testing::TempDir dir;
  const fs::path target = dir.path() / "Sheet.xlsx";
  // Nothing exists at the target beforehand, so a first save to a new path has to succeed as well.
  const auto saved = documents::document_save_job(services, target, testing::zip_from_parts({{"[Content_Types].xml", "x"}}),
                                                  dir.path(), std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->message, "Saved");
  const auto opened = services.pptx_package_open(deck_bytes(true));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(opened->parts.contains("ppt/tags/tag1.xml"));
  EXPECT_TRUE(services.pptx_package_open("zz").error().starts_with("not a PowerPoint package"));
}

}  // namespace
}  // namespace pelnor::office
