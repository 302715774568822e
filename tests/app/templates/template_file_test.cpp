// The store file: its exact written form, its strict reader, keeping an unreadable file aside,
// and read-change-write cycles that run at the same time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "base/json.h"
#include "documents/blank_files.h"
#include "testing/pptx_fixtures.h"
#include "template_fixture.h"
#include "templates/office_file_templates.h"
#include "templates/pptx_templates.h"
#include "templates/template_file.h"
#include "templates/template_origins.h"
#include "testing/log_capture.h"

namespace pelnor::template_test {

using testing::pptx_fixture;
using testing::PptxFixture;
namespace {

namespace fs = std::filesystem;

// The five lists are written even when empty, while the blank chart defaults id and the origins
// are left out. The text ends at the brace, without a line break.
constexpr std::string_view kEmptyStore = R"({
  "google_slides": [],
  "powerpoint": [],
  "google_docs": [],
  "excel": [],
  "word": []
})";

// Every record kind, every key that may be left out both present and absent, and the escapes.
constexpr std::string_view kFullStore = R"({
  "google_slides": [
    {
      "id": "s1",
      "name": "Pitch \"deck\" \\ / é",
      "url": "https://docs.example.com/p/s1",
      "presentation_id": "p1",
      "chart_defaults_id": "cd1",
      "space": {
        "type": "project",
        "id": "hp1",
        "name": "Q3 Team"
      },
      "can_edit": false,
      "version": 3,
      "guide_version": 2,
      "inherited_chart_defaults_id": "cd2"
    },
    {
      "id": "s2",
      "name": "Plain",
      "url": "u",
      "presentation_id": "p2",
      "can_edit": true,
      "version": 0,
      "guide_version": 0
    }
  ],
  "powerpoint": [
    {
      "id": "t1",
      "name": "Tab\there\b\f\n\r\u0001\u001f",
      "file_name": "Brand.POTX",
      "slides": 18446744073709551615,
      "builtin": false,
      "colors": [
        "#4285F4",
        "#212121"
      ],
      "chart_defaults_id": "cd3",
      "shared_file": {
        "space": {
          "type": "organization",
          "id": "o1",
          "name": "Acme"
        },
        "can_edit": true,
        "version": 7,
        "sha256": "",
        "file_version": 0,
        "guide_version": 1,
        "unsynced_copy": "/tmp/kept.pptx"
      }
    },
    {
      "id": "t2",
      "name": "Bare",
      "file_name": "",
      "slides": 0,
      "builtin": false,
      "colors": []
    }
  ],
  "google_docs": [
    {
      "id": "d1",
      "name": "Memo",
      "url": "https://docs.example.com/d/d1",
      "document_id": "doc1",
      "can_edit": true,
      "version": 1,
      "guide_version": 0
    }
  ],
  "excel": [
    {
      "id": "x1",
      "name": "Budget",
      "file_name": "budget.xlsx"
    }
  ],
  "word": [
    {
      "id": "w1",
      "name": "Letter",
      "file_name": "letter.docx"
    },
    {
      "id": "w2",
      "name": "Report",
      "file_name": "report.docx"
    }
  ],
  "blank_chart_defaults_id": "cd4",
  "origins": [
    {
      "kind": "pptx",
      "target": "/home/u/a.pptx",
      "template_id": "t1",
      "guide_version": 0,
      "at": 5
    },
    {
      "kind": "slides",
      "target": "deck-1",
      "template_id": "s1",
      "guide_version": 2,
      "template_sha": "abc",
      "at": 1700000000
    }
  ]
})";

// Parsing with the key order kept lets the cases state their expected text in compact form and
// still check the order in which keys are written. A parser that sorted keys would make every
// comparison with the store's text fail.
std::string pretty(std::string_view compact) {
  return base::json::write(base::json::parse_ordered(compact).value(), base::json::Style::pretty);
}

// The full store must come back byte for byte, which covers the order of keys, the escapes and the
// largest unsigned 64-bit number, 18446744073709551615, as a slide count.
TEST(TemplateFile, EmptyAndFullStoresAreWrittenExactly) {
  EXPECT_EQ(templates::template_file_text({}), kEmptyStore);
  const auto full = templates::template_file_parse(kFullStore);
  ASSERT_TRUE(full.has_value()) << full.error();
  // Excel and Word templates share one list in memory: one from "excel" and two from "word" make
  // 3. Writing has to split them again by kind.
  EXPECT_EQ(full->office.size(), 3u);
  EXPECT_EQ(full->origins.size(), 2u);
  EXPECT_EQ(templates::template_file_text(*full), kFullStore);
}

// Each text is read and written again, so the expected side shows which defaults become visible in
// the file and which keys vanish. A shared file without a digest is written with an empty
// "sha256", for instance, but an origin with an empty digest loses its "template_sha".
TEST(TemplateFile, DefaultsOmissionsAndUnknownKeys) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string_view written;  // compact; compared in the written form
  };
  const std::string_view empty =
      R"({"google_slides":[],"powerpoint":[],"google_docs":[],"excel":[],"word":[]})";
  // In the positional form, values are matched to fields by their place and missing ones at the
  // end take defaults: ["t", "T", "f", 2] has no builtin flag and no colors, so it becomes false
  // and an empty list. The origin ["docs", "d", "t", 1, "", 9] reads as kind, target, template id,
  // guide version 1, digest and time 9. An unknown key may even appear twice, as "x" does in one
  // record.
  const Case cases[] = {
      {"an empty object", "{}", empty},
      {"a null blank chart defaults id", R"({"blank_chart_defaults_id": null})", empty},
      {"empty origins", R"({"origins": []})", empty},
      {"a Google template without its shared keys, space null",
       R"({"google_slides":[{"id":"a","name":"A","url":"u","presentation_id":"p","space":null,"chart_defaults_id":null}]})",
       R"({"google_slides":[{"id":"a","name":"A","url":"u","presentation_id":"p","can_edit":true,"version":0,"guide_version":0}],
           "powerpoint":[],"google_docs":[],"excel":[],"word":[]})"},
      {"an origin with an empty digest",
       R"({"origins":[{"kind":"pptx","target":"/a","template_id":"t","template_sha":""}]})",
       R"({"google_slides":[],"powerpoint":[],"google_docs":[],"excel":[],"word":[],
           "origins":[{"kind":"pptx","target":"/a","template_id":"t","guide_version":0,"at":0}]})"},
      {"a shared file without a digest, unknown keys at every level",
       R"({"x":1,"powerpoint":[{"id":"t","name":"T","file_name":"f","slides":2,"y":[1,{}],"x":2,"x":3,
           "shared_file":{"space":{"type":"project","id":"p","name":"P","z":null},"can_edit":false,"version":1,"q":0}}],
           "x":{"nested":true}})",
       R"({"google_slides":[],"powerpoint":[{"id":"t","name":"T","file_name":"f","slides":2,"builtin":false,"colors":[],
           "shared_file":{"space":{"type":"project","id":"p","name":"P"},"can_edit":false,"version":1,"sha256":"",
           "file_version":0,"guide_version":0}}],"google_docs":[],"excel":[],"word":[]})"},
      {"positional records",
       R"([[], [["t", "T", "f", 2], ["u", "U", "g", 1, true, ["#000000"]]], [], [["x", "X", "x.xlsx"]], [], null,
           [["docs", "d", "t", 1, "", 9]]])",
       R"({"google_slides":[],"powerpoint":[{"id":"t","name":"T","file_name":"f","slides":2,"builtin":false,"colors":[]},
           {"id":"u","name":"U","file_name":"g","slides":1,"builtin":true,"colors":["#000000"]}],"google_docs":[],
           "excel":[{"id":"x","name":"X","file_name":"x.xlsx"}],"word":[],
           "origins":[{"kind":"docs","target":"d","template_id":"t","guide_version":1,"at":9}]})"},
  };
  for (const auto& c : cases) {
    const auto read = templates::template_file_parse(c.text);
    // ASSERT is needed before the value is used on the next line; it also ends the loop at the
    // first case that cannot be read.
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error();
    EXPECT_EQ(templates::template_file_text(*read), pretty(c.written)) << c.what;
  }
}

// Texts that make the whole store unreadable.
struct Unreadable {
  const char* what;
  std::string text;
};
// These texts serve two tests: the parser has to refuse each one, and the store has to keep each
// one aside. A known key given twice is an error, unlike an unknown one, and a Google template is
// refused as an array although the other records may be written that way. Numbers must be plain
// non-negative integers, so even 1e3, a whole number in value, is refused.
const Unreadable kUnreadable[] = {
    {"a byte-order mark", "\xEF\xBB\xBF{}"},
    {"no slides", R"({"powerpoint":[{"id":"t","name":"T","file_name":"f"}]})"},
    {"an origin without template_id", R"({"origins":[{"kind":"pptx","target":"/a"}]})"},
    {"a negative count", R"({"powerpoint":[{"id":"t","name":"T","file_name":"f","slides":-1}]})"},
    {"a fraction", R"({"origins":[{"kind":"pptx","target":"/a","template_id":"t","at":1.5}]})"},
    {"an exponent", R"({"origins":[{"kind":"pptx","target":"/a","template_id":"t","at":1e3}]})"},
    {"a quoted integer", R"({"google_slides":[{"id":"a","name":"A","url":"u","presentation_id":"p","version":"5"}]})"},
    {"a duplicate key", R"({"word":[],"word":[]})"},
    {"trailing text", "{} x"},
    {"a null list", R"({"excel":null})"},
    {"a Google template as an array", R"({"google_docs":[["a","A","u","d"]]})"},
    {"too many values", R"({"excel":[["a","A","f","extra"]]})"},
};

// There is no partial reading: one bad record in one list fails the parse for all the lists, so a
// caller never gets a store with entries silently missing.
TEST(TemplateFile, AnyErrorMakesTheWholeStoreUnreadable) {
  for (const auto& c : kUnreadable) EXPECT_FALSE(templates::template_file_parse(c.text).has_value()) << c.what;
}

class TemplateStoreFile : public TemplateFixture {
 protected:
  // The store file lies directly in the home folder, beside the "templates" folder that the
  // fixture gives to the store.
  fs::path store_file() const { return home_.home() / "slide-templates.json"; }
  // Writes a real, blank Word document to add as a template and returns its path. Every call
  // writes the same file again, in the "in" subfolder, which is created on the first call.
  std::string docx_file() {
    const fs::path path = home_.home() / "in" / "letter.docx";
    write(path, documents::blank_docx().value());
    return path.string();
  }
};

// Loading from a home without a store file must succeed and leave no trace, so the file's
// existence means that something was changed.
TEST_F(TemplateStoreFile, ReadingNeverCreatesTheFileAndTheFirstChangeWritesIt) {
  ASSERT_TRUE(templates::pptx_templates_load(app()).has_value());
  EXPECT_FALSE(fs::exists(store_file()));
  ASSERT_TRUE(templates::office_file_templates_add(app(), templates::OfficeFileKind::Word, "Letter", docx_file()));
  const auto text = read(store_file());
  ASSERT_TRUE(text.has_value());
  // The file ends right after the closing brace, as in the exact texts above.
  EXPECT_TRUE(text->ends_with("]\n}"));
  EXPECT_EQ(lists().office.size(), 1u);
}

// Each pass overwrites the store with another bad text, reads it, and then makes a change. Reading
// has to answer an empty store without touching the file; only the change moves the old text away,
// so nothing the user had is lost when the new store is written.
TEST_F(TemplateStoreFile, AnUnreadableStoreIsKeptAsideBeforeTheNextWrite) {
  for (const auto& c : kUnreadable) {
    clock_.set_unix_ms(clock_.unix_ms() + 1000);  // a fresh name to keep it aside under
    write(store_file(), c.text);
    EXPECT_EQ(lists().office.size(), 0u) << c.what;
    // One template is answered although the store reads as empty, so it does not come from the
    // store file.
    EXPECT_EQ(templates::pptx_templates_load(app())->size(), 1u) << c.what;
    EXPECT_EQ(read(store_file()), c.text) << c.what;  // readers leave it alone

    // The capture lives for one pass of the loop, so a message from an earlier pass cannot satisfy
    // the check below.
    testing::LogCapture log;
    ASSERT_TRUE(templates::office_file_templates_add(app(), templates::OfficeFileKind::Word, "Letter", docx_file()))
        << c.what;
    // The name ends in the fake clock's milliseconds, which stand still between the change and
    // this line, so the test can work it out exactly.
    const fs::path aside = home_.home() / ("slide-templates.json.unreadable-" + std::to_string(clock_.unix_ms()));
    EXPECT_EQ(read(aside), c.text) << c.what;
    EXPECT_TRUE(log.contains("[templates] kept unreadable " + store_file().string() + " aside as " + aside.string()))
        << c.what;
    // The new store begins empty and holds just the template added in this pass; the count stays
    // at 1 through all the passes.
    ASSERT_EQ(lists().office.size(), 1u) << c.what;
  }
}

// If the old text cannot be saved elsewhere, the change has to fail and the old text has to stay.
// Two causes are tried: no free name, and a folder that may not be written to.
TEST_F(TemplateStoreFile, AStoreThatCannotBeKeptAsideIsNotReplaced) {
  write(store_file(), "not json");
  // Every name the store could be kept aside under is taken.
  const std::string aside = "slide-templates.json.unreadable-" + std::to_string(clock_.unix_ms());
  // The plain name and the suffixes -1 to -99 are all occupied, which makes 100 names. The clock
  // is not moved after the name is built, or the store would find a fresh one.
  write(home_.home() / aside, "");
  for (int i = 1; i < 100; ++i) write(home_.home() / (aside + "-" + std::to_string(i)), "");
  const auto added = templates::office_file_templates_add(app(), templates::OfficeFileKind::Word, "Letter", docx_file());
  ASSERT_FALSE(added.has_value());
  EXPECT_TRUE(added.error().starts_with("Could not store templates: cannot keep ")) << added.error();
  EXPECT_EQ(read(store_file()), "not json");

  if (::geteuid() == 0) return;  // permissions do not stop the superuser
  // Freeing the first name removes the earlier cause of failure, so the refusal below can come
  // only from the folder's permissions.
  fs::remove(home_.home() / aside);
  fs::permissions(home_.home(), fs::perms::owner_write, fs::perm_options::remove);
  // The document can still be written here: it goes into the "in" subfolder, which exists since
  // the first call and keeps its own permissions.
  const auto refused = templates::office_file_templates_add(app(), templates::OfficeFileKind::Word, "Other", docx_file());
  // Permissions are given back before anything is asserted. A failed ASSERT leaves the test at
  // once, and the home folder would then stay write-protected when it is cleaned up.
  fs::permissions(home_.home(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("Could not store templates: ")) << refused.error();
  EXPECT_EQ(read(store_file()), "not json");
}

// Every change reads the store, alters it and writes it back. Two overlapping cycles without a
// common lock would both start from the same text, and the later write would drop the earlier
// change, which shows here as a count that is too low.
TEST_F(TemplateStoreFile, ChangesMadeAtTheSameTimeAreAllKept) {
  // Both source files are made before any thread starts, so the threads only read them.
  const std::string docx = docx_file();
  const fs::path pptx = home_.home() / "in" / "deck.pptx";
  write(pptx, pptx_fixture());
  constexpr int kThreads = 16;
  std::vector<std::thread> threads;
  // The threads count their failures here, and the check follows on the main thread once all of
  // them have ended.
  std::atomic<int> failures = 0;
  for (int i = 0; i < kThreads; ++i) {
    // `i` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference, which holds since every thread is joined before the test returns.
    threads.emplace_back([&, i] {
      const std::string n = std::to_string(i);
      const bool ok = (i % 2 == 0 ? templates::pptx_templates_add(app(), "Deck " + n, pptx.string()).has_value()
                                  : templates::office_file_templates_add(app(), templates::OfficeFileKind::Word,
                                                                         "Letter " + n, docx)
                                        .has_value());
      if (!ok) ++failures;
      // A second change per thread, of another list in the same file, so templates and origins
      // compete as well: 16 threads make 32 cycles.
      templates::template_origin_record(app(), "pptx", "/made/" + n + ".pptx", "t" + n);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  const auto all = lists();
  // Even numbers add a PowerPoint template and odd ones a Word template, so 16 threads leave 8 of
  // each, and 16 origins.
  EXPECT_EQ(all.pptx.size(), kThreads / 2u);
  EXPECT_EQ(all.office.size(), kThreads / 2u);
  EXPECT_EQ(all.origins.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace pelnor::template_test
