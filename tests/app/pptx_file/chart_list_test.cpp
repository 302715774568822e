/*
 * Checks how chart pictures found in a deck are described to a caller: as list entries, as short
 * infos keyed by slide and shape id, and as titles, summaries and small value tables drawn from
 * the chart JSON. Most tests feed hand-made records or JSON and compare the dumped text exactly,
 * so key order and number spelling count. The source picture search is the exception: it works on
 * real files in a temporary folder and changes them between calls, so the order of its steps
 * matters.
 */
#include "pptx_file/chart_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/files.h"
#include "testing/temp_home.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file {
namespace {

namespace fs = std::filesystem;
namespace fx = pelnor::pptx_fixture;
using Json = nlohmann::json;

// The ids are fixed, so refs built from these records end in 257/9 unless a test changes them. The
// three flags are set apart from data, which lets a test describe a payload that is there but
// could not be read.
ChartPictureData picture_record(std::optional<Json> data, bool tags, bool png, bool marked) {
  ChartPictureData d;
  d.picture.slide_number = 2;
  d.picture.slide_id = 257;
  d.picture.shape_id = 9;
  d.picture.name = "Chart 1";
  d.data = std::move(data);
  d.tags_payload = tags;
  d.png_payload = png;
  d.marked = marked;
  return d;
}

TEST(DeckChartList, ListEntriesAndPayloadStates) {
  // The title reads "Q1 sales" only if &amp; is decoded before &nbsp;: &amp;nbsp; first becomes
  // &nbsp; and then a space.
  auto full = picture_record(Json::parse(R"({"chartType":"bar","title":{"text":" <b>Q1</b>&amp;nbsp;sales "}})"), true,
                             true, true);
  full.picture.descr = "C:\\charts\\q1.png";
  full.picture.media = "ppt/media/halvestrom1.png";
  // The frame is x, y, width and height in EMU, at 9525 to the pixel. 914400 gives 96 and 457200
  // gives 48, while -14288 is just past -1.5 and rounds to -2.
  full.picture.frame = EmuFrame{-14288, 0, 914400, 457200};
  EXPECT_EQ(pptx_list_charts(full, "f1").dump(),
            R"({"chart_ref":"pptx-file:f1/257/9","chart_type":"bar","description":"C:\\charts\\q1.png","editable":true,)"
            R"("frame_px":{"height":48.0,"width":96.0,"x":-2.0,"y":0.0},"media":"ppt/media/halvestrom1.png",)"
            R"("name":"Chart 1","payload":"tags+png","shape_id":9,"slide":2,"slide_id":257,"title":"Q1 sales"})");
  // A record without data still gets an entry. Members with nothing to say are left out, but the
  // empty name is written, and the error is passed on as it stands.
  auto failed = picture_record(std::nullopt, false, false, true);
  failed.picture.name = "";
  failed.error = "shape tags: payload is not base64: x";
  EXPECT_EQ(pptx_list_charts(failed, "f").dump(),
            R"({"chart_ref":"pptx-file:f/257/9","editable":false,"error":"shape tags: payload is not base64: x",)"
            R"("name":"","payload":"missing","shape_id":9,"slide":2,"slide_id":257})");
  // The tags and png flags decide the state first. The mark matters only when both are absent,
  // where it separates "missing" from "none".
  const struct {
    bool tags, png, marked;
    std::string_view state;
  } states[] = {{true, true, false, "tags+png"}, {true, false, true, "tags"}, {false, true, false, "png"},
                {false, false, true, "missing"}, {false, false, false, "none"}};
  for (const auto& s : states)
    EXPECT_EQ(chart_payload_state(picture_record(std::nullopt, s.tags, s.png, s.marked)), s.state);

  std::vector<ChartPictureData> deck = {full, picture_record(std::nullopt, false, false, false), failed};
  // Its own shape id gives this record its own key, so a single info in the result shows that it
  // was left out and not merely overwritten.
  deck[1].picture.shape_id = 10;
  const auto infos = pptx_inspect_chart_infos(deck, "f1");
  ASSERT_EQ(infos.size(), 1u);  // the marked one replaces the first under the same ids
  EXPECT_EQ(infos.at({257, 9}).dump(), R"({"chart_ref":"pptx-file:f1/257/9","payload":"missing"})");
  const auto one = pptx_inspect_chart_infos({full}, "f1");
  EXPECT_EQ(one.at({257, 9}).dump(), R"({"chart_ref":"pptx-file:f1/257/9","payload":"tags+png","summary":"bar","title":"Q1 sales"})");
}

TEST(DeckChartList, TitleTexts) {
  // Markup is removed, whitespace runs (&nbsp; and U+2003 included) shrink to one space, and the
  // ends are trimmed. A title with nothing left is no title, not an empty string. Entities are
  // decoded once, so &amp;amp; ends as &amp;, and &quot; stays as written. A stray > is dropped,
  // and a < that never closes takes the rest of the text with it.
  const struct {
    const char* chart;
    std::optional<std::string> title;
  } cases[] = {
      {R"({"title":" Sales <b>2024</b> &amp; more "})", "Sales 2024 & more"},
      {R"({"title":{"text":"<i></i> \n "}})", std::nullopt},
      {R"({"title":12})", std::nullopt},
      {R"({"title":{"text":5}})", std::nullopt},
      {R"({"title":{"other":"x"}})", std::nullopt},
      {R"({"title":"a > b &quot;c&quot; &amp;amp; <unclosed"})", "a b &quot;c&quot; &amp;"},
      {R"({"title":"x&nbsp;y\u2003z"})", "x y z"},
      {R"([1])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_data_title_text(Json::parse(c.chart)), c.title) << c.chart;
}

TEST(DeckChartList, SummaryTexts) {
  // In a bar chart each row after the header is a series, while in a pie chart the rows are
  // categories and the header names the series. Six categories are shown in full, and a seventh
  // turns into an ellipsis. Rows that are empty or no array are not counted. An axis is shown only
  // when visible is the boolean true, so "yes" gives "none". Numbers read 1e21 and 1e-7, where the
  // JSON library's own dump writes 1e+21 and 1e-07.
  const struct {
    const char* chart;
    std::string_view summary;
  } cases[] = {
      {R"({"chartType":"bar","seriesData":[["",2021,2022,2023],["Revenue",1,2,3],["Cost",1,1,1]],
          "axes":{"left":{"visible":true},"bottom":{"visible":true},"right":{"visible":false}},
          "annotations":{"cagrs":{"s1":{}}}})",
       "bar | categories: 2021, 2022, 2023 | 2 series: Revenue, Cost | axes shown: left, bottom | annotations: cagr s1"},
      {R"({"chartType":"pie","seriesData":[["label","Share"],["A",1],["B",2]]})",
       "pie | categories: A, B | 1 series: Share"},
      {R"({"seriesData":[["",1,2,3,4,5,6,7],["s"]]})", "categories: 1, 2, 3, 4, 5, 6, \u2026 | 1 series: s"},
      {R"({"seriesData":[["",1,2,3,4,5,6],"x",[],[null]]})", "categories: 1, 2, 3, 4, 5, 6 | 1 series: null"},
      {R"({"seriesData":[["",1]]})", ""},
      {R"({"seriesData":[{"a":1},[true,1]]})", "categories:  | 1 series: true"},
      {R"({"seriesData":[["",1e21,2.0,[0.1]],[{"k":1e-7}]]})", "categories: 1e21, 2.0, [0.1] | 1 series: {\"k\":1e-7}"},
      {R"({"axes":{"top":{"visible":"yes"}}})", "axes shown: none"},
      {R"({"axes":[1],"annotations":{"cagrs":{},"levelLines":[1]}})", ""},
      {R"({"annotations":{"levelLines":{"b":1,"a":2},"differenceArrows":{"z":0}}})",
       "annotations: differenceArrow z; levelLine a; levelLine b"},
      {R"("just text")", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_data_summary_text(Json::parse(c.chart)), c.summary) << c.chart;
  EXPECT_EQ(chart_list_text({}), "");
  // Labels that are no text are written as JSON even when they hold bytes that are not UTF-8.
  const Json broken{{"seriesData", Json::array({Json::array({"", Json::array({"a\xFF"})}), Json::array({"s"})})}};
  // The library's dump throws on invalid UTF-8 unless told otherwise. Here the byte 0xFF has to
  // come out as U+FFFD.
  EXPECT_EQ(chart_data_summary_text(broken), "categories: [\"a\uFFFD\"] | 1 series: s");
}

// Both sizes include the header: width 3 and rows 10 make 2 categories and 9 series. A cell holds
// row * 100 + column, so c1 of s2 is 201.
Json table_rows(std::size_t width, std::size_t rows) {
  Json data = Json::array();
  Json header = Json::array({""});
  for (std::size_t i = 1; i < width; ++i) header.push_back(fmt::format("c{}", i));
  data.push_back(header);
  for (std::size_t r = 1; r < rows; ++r) {
    Json row = Json::array({fmt::format("s{}", r)});
    for (std::size_t i = 1; i < width; ++i) row.push_back(r * 100 + i);
    data.push_back(row);
  }
  return Json{{"seriesData", data}};
}

TEST(DeckChartList, SmallTables) {
  EXPECT_EQ(chart_data_small_table(Json::parse(R"({"chartType":"pie","seriesData":[["label","Share"],["A",1],["B",2]]})"))->dump(),
            R"({"categories":["A","B"],"series":[{"name":"Share","values":[1,2]}]})");
  // Series are fitted to the two categories: S is padded with null and T loses its 3. The text row
  // is dropped, but the empty array stays as a series without a name, although the summary passes
  // such a row over.
  EXPECT_EQ(chart_data_small_table(Json::parse(R"({"seriesData":[["",2021,null],"skip",["S",1],["T",1,2,3],[]]})"))->dump(),
            R"({"categories":["2021",""],"series":[{"name":"S","values":[1,null]},{"name":"T","values":[1,2]},)"
            R"({"name":"","values":[null,null]}]})");
  // Ten categories by thirty series are still accepted, and one more category is too much.
  EXPECT_TRUE(chart_data_small_table(table_rows(11, 31)));   // 300 value cells
  EXPECT_FALSE(chart_data_small_table(table_rows(12, 31)));  // 330
  EXPECT_FALSE(chart_data_small_table(Json::parse(R"({"seriesData":[["",1]]})")));
  // A series without any category gives no table, just as categories without a series give none.
  EXPECT_FALSE(chart_data_small_table(Json::parse(R"({"seriesData":[[""],["a"]]})")));
}

TEST(DeckChartList, SeriesValues) {
  EXPECT_EQ(chart_data_series_values(Json::parse(R"({"chartType":"pie","seriesData":[["label","Share"],["A",1],["B",2]]})"))->dump(),
            R"({"Share":{"A":1,"B":2}})");
  // Series become keys, so the second S replaces the first, and its 9 has no category to go under.
  // The empty row is named by its position, "Series 2".
  EXPECT_EQ(chart_data_series_values(Json::parse(R"({"seriesData":[["",1,2],["S",5],[],["S",7,8,9]]})"))->dump(),
            R"({"S":{"1":7,"2":8},"Series 2":{}})");
  const auto nine = chart_data_series_values(table_rows(3, 10));
  ASSERT_TRUE(nine);
  // The note sits in the same object as the series, under "truncated", so the size is one more
  // than the series kept.
  EXPECT_EQ(nine->size(), 9u);  // 8 series and the note
  EXPECT_FALSE(nine->contains("s9"));
  EXPECT_EQ(nine->at("truncated"), "only the first 8 series and 40 categories are listed.");
  // Width 42 means 41 categories, one above the limit, so c41 is cut. Too many categories bring
  // the note just as too many series do.
  const auto wide = chart_data_series_values(table_rows(42, 2));
  EXPECT_EQ(wide->at("s1").size(), 40u);
  EXPECT_TRUE(wide->contains("truncated"));
  EXPECT_FALSE(wide->at("s1").contains("c41"));
  EXPECT_FALSE(chart_data_series_values(Json::parse(R"({"seriesData":[["",1]]})")));
  // A header that is no array gives no values at all, whereas the summary still lists the series
  // of such a table.
  EXPECT_FALSE(chart_data_series_values(Json::parse(R"({"seriesData":["h",["a"]]})")));
}

TEST(DeckChartList, SourcePngSearch) {
  pelnor::testing::TempDir dir;
  const fs::path deck = dir.path() / "deck.pptx";
  pelnor::testing::write_bytes(deck, "deck");
  pelnor::testing::write_bytes(dir.path() / "plain.png", fx::plain_png());
  pelnor::testing::write_bytes(dir.path() / ".hidden" / "Revenue.PNG", fx::chart_png(fx::chart_json()));
  auto pic = picture_record(std::nullopt, false, false, true);
  // The path has Windows separators, which the file system library does not split on here, so the
  // file name has to be taken from it by other means.
  pic.picture.descr = "C:\\charts\\Revenue.PNG";
  pic.picture.name = "  plain.png ";
  EXPECT_EQ(pptx_find_source_png(deck, pic), std::nullopt);  // hidden folder skipped, plain PNG passed over
  pelnor::testing::write_bytes(dir.path() / "exports" / "Revenue.PNG", fx::chart_png(fx::chart_json()));
  // The link sorts before "exports" and leads to the same file. A search that followed links could
  // return the path through a-link instead.
  fs::create_directory_symlink(dir.path() / "exports", dir.path() / "a-link");
  EXPECT_EQ(pptx_find_source_png(deck, pic), dir.path() / "exports" / "Revenue.PNG");
  // A pipe named like the picture beside the deck is passed over, never opened (that would wait
  // for a writer).
  ASSERT_EQ(::mkfifo((dir.path() / "Revenue.PNG").c_str(), 0600), 0);
  EXPECT_EQ(pptx_find_source_png(deck, pic), dir.path() / "exports" / "Revenue.PNG");
  EXPECT_EQ(chart_png_candidate(dir.path() / "Revenue.PNG"), std::nullopt);
  fs::remove(dir.path() / "Revenue.PNG");
  pelnor::testing::write_bytes(dir.path() / "Revenue.PNG", fx::chart_png(fx::chart_json()));
  // With a real chart PNG beside the deck, that one is preferred to the copy in the subfolder.
  EXPECT_EQ(pptx_find_source_png(deck, pic), dir.path() / "Revenue.PNG");
  pic.picture.descr = "notes.txt";
  pic.picture.name = "Chart 1";
  // Neither text names a PNG now, so nothing is found although Revenue.PNG still lies beside the
  // deck.
  EXPECT_EQ(pptx_find_source_png(deck, pic), std::nullopt);

  // A candidate must be an existing regular file that carries a chart. The plain PNG, the folder,
  // the absent file and the deck each fail, and they do so with an empty result, not an error.
  EXPECT_EQ(chart_png_candidate(dir.path() / "Revenue.PNG"), dir.path() / "Revenue.PNG");
  EXPECT_EQ(chart_png_candidate(dir.path() / "plain.png"), std::nullopt);
  EXPECT_EQ(chart_png_candidate(dir.path() / "exports"), std::nullopt);
  EXPECT_EQ(chart_png_candidate(dir.path() / "none.png"), std::nullopt);
  EXPECT_EQ(chart_png_candidate(deck), std::nullopt);
  EXPECT_TRUE(is_png_name("a.PnG"));
  EXPECT_FALSE(is_png_name("a.png.txt"));
  EXPECT_TRUE(is_listed_folder_name(""));
  EXPECT_FALSE(is_listed_folder_name(".git"));
}

TEST(DeckChartList, SessionList) {
  PptxChartSession s;
  s.chart_ref = {"abc", 256, 4};
  s.deck_path = "/decks/q1.pptx";
  s.unwritten_changes = true;
  EXPECT_EQ(pptx_chart_session_list({s}).dump(),
            R"([{"chart_ref":"pptx-file:abc/256/4","file_path":"/decks/q1.pptx","unwritten_changes":true}])");
  // No sessions must give an empty array. A default-made Json would dump as null.
  EXPECT_EQ(pptx_chart_session_list({}).dump(), "[]");
}

}  // namespace
}  // namespace pelnor::pptx_file
