// What the adapter tells an assistant about this build: every change of the build-text tables
// finds its piece of the catalogue's text, the tool list, the instructions and the guides offer
// no road that this build lacks, and inspect_presentation's pictures fit their longest edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <regex>

#include "base/encode.h"
#include "base/image.h"
#include "base/json.h"
#include "documents/builtin_docs.h"
#include "mcp/brand.h"
#include "mcp/build_texts.h"
#include "mcp/catalogue/catalogue.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/guides.h"
#include "mcp/methods.h"
#include "mcp/tools/chart_dispatch.h"
#include "mcp/tools/picture_fit.h"
#include "mcp/tools/tool_result.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::catalogue {
namespace build_texts_test {

using base::json::Json;

std::size_t count_of(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const Json* tool_in(const Json& list, std::string_view name) {
  for (const Json& t : list) {
    if (t.at("name") == name) return &t;
  }
  return nullptr;
}

class BuildTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.unset("HALVESTROM_ENV");
    env_.unset("HALVESTROM_HUB_ENV");
  }
  void TearDown() override { mcp_set_tool_catalogue_for_tests(std::nullopt); }
  // The full list with the catalogue's own texts (a stand-in list gets no build texts).
  Json part_list() {
    mcp_set_tool_catalogue_for_tests(build_tool_catalogue());
    Json list = mcp_all_tools();
    mcp_set_tool_catalogue_for_tests(std::nullopt);
    return list;
  }
  testing::ScopedEnv env_;
};

// A change whose piece the catalogue no longer has would silently keep the catalogue's text.
TEST_F(BuildTexts, EveryChangeFindsItsPieceOnce) {
  const Json part = part_list();
  for (const BuildTextChange& change : build_text_changes()) {
    const std::string where = std::string(change.tool) + " " + std::string(change.at);
    const Json* tool = tool_in(part, change.tool);
    ASSERT_NE(tool, nullptr) << where;
    const Json& holder = change.at.empty() ? *tool : (*tool)["inputSchema"].at(Json::json_pointer(std::string(change.at)));
    ASSERT_TRUE(holder.contains("description") && holder["description"].is_string()) << where;
    if (!change.part.empty()) {
      EXPECT_EQ(count_of(holder["description"].get<std::string>(), change.part), 1u) << where;
    }
  }
  // The built list is exactly the catalogue's with the changes applied.
  Json applied = part;
  build_texts_apply(applied);
  EXPECT_EQ(applied, mcp_all_tools());
  EXPECT_NE(applied, part);

  const std::string instructions =
      std::string(mcp_instructions()) + "\n\n" + documents::builtin_project_tools()["instructions"].get<std::string>();
  for (const BuildParagraphChange& change : build_instruction_changes()) {
    EXPECT_EQ(count_of(instructions, "\n\n" + std::string(change.opening)) + (instructions.starts_with(change.opening) ? 1 : 0),
              1u)
        << change.opening;
  }
}

TEST_F(BuildTexts, TheTextsThatChanged) {
  const Json list = mcp_tools_list();
  const Json& inspect = (*tool_in(list, "inspect_presentation"))["inputSchema"]["properties"];
  EXPECT_EQ(inspect["thumbnails"]["description"],
            "Attach a rendered image of each listed slide, of a local deck or a Google Slides deck.");
  EXPECT_NE(inspect["image_shape"]["description"].get<std::string>().find("on a local deck"), std::string::npos);
  // Both tools that attach slide pictures bound their edge alike and say how large a slide can come.
  const Json& preview = (*tool_in(list, "open_presentation_preview"))["inputSchema"]["properties"];
  for (const Json* edge : {&inspect["max_edge"], &preview["max_edge"]}) {
    EXPECT_EQ((*edge)["minimum"], 128);
    EXPECT_EQ((*edge)["maximum"], 2048);
    const std::string said = (*edge)["description"];
    EXPECT_NE(said.find("(default 640; pictures are never enlarged)."), std::string::npos) << said;
    EXPECT_NE(said.find("slides are drawn 1280 px wide"), std::string::npos) << said;
    EXPECT_NE(said.find(", so a larger max_edge attaches"), std::string::npos) << said;
  }
  EXPECT_TRUE((*tool_in(list, "inspect_presentation"))["description"].get<std::string>().starts_with(
      "With file_path, Hub reads a local .pptx itself, and update_presentation edits it. Reads what is on the slides"));
  // Refused tools say so first; the rest of their text is the catalogue's.
  for (const char* name : {"open_file", "file_call", "get_project_settings", "read_markdown", "list_files"}) {
    const std::string text = (*tool_in(list, name))["description"];
    EXPECT_TRUE(text.starts_with(std::string(build_refusal_lead(name)))) << name;
  }
  EXPECT_EQ(build_refusal_lead("list_projects"), "");
  EXPECT_EQ(build_refusal_lead("create_file"), "");
  EXPECT_EQ((*tool_in(list, "get_project_settings"))["description"].get<std::string>().find("Start here"),
            std::string::npos);

  // The instructions: a paragraph dropped, one replaced, the rest kept, the last one's blank line too.
  const std::string text = build_instructions_apply("Keep.\n\nPeople are named by email, x.\n\nDocuments: old.\n\n");
  EXPECT_TRUE(text.starts_with("Keep.\n\nDocuments: a .pptx file on disk is read and edited without Office")) << text;
  EXPECT_TRUE(text.ends_with("See halvestrom://guide/workflow.\n\n")) << text;
  EXPECT_EQ(build_instructions_apply(""), "");
}

// The guides' paragraphs and list items are hard-wrapped: a line feed inside one is a blank, and
// one that starts a list item, a table row, a heading or a code block stays.
std::string unwrapped(std::string_view text) {
  static const std::regex starts_block(R"(^( *(- |\||#|```|[0-9]+\. )|\n))");
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    const std::string rest(text.substr(i + 1, 8));
    if (rest.empty() || std::regex_search(rest, starts_block)) {
      out += '\n';
      continue;
    }
    out += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

// A sentence that names a road this build lacks must say, in the same sentence, that it is not
// here; the descriptions of tools that are refused as a whole say so in their lead. A list of
// tool names that merely holds manage_axis_breaks offers nothing.
TEST_F(BuildTexts, NoTextOffersARoadThisBuildLacks) {
  const std::regex road(R"(\b(open_file|file_tools|file_call|save_file|close_file)\b|main window|save dialog|)"
                        R"(native dialog|native save as|(^|[^_])axis[ _]breaks?\b)",
                        std::regex::icase);
  const std::regex refused(R"(refused|not part of this build|does not include|no editor|draws no|shows no|has no|)"
                           R"(does not have|which it does not include|does not support)",
                           std::regex::icase);
  const auto check = [&](std::string_view where, const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
      // A sentence ends at ". " or at a line feed (".pptx" and "file_path." inside one do not end it).
      std::size_t end = std::min(text.find(". ", start), text.find('\n', start));
      if (end == std::string::npos) end = text.size();
      const std::string sentence = text.substr(start, end - start);
      start = end + 1;
      if (std::regex_search(sentence, road)) {
        EXPECT_TRUE(std::regex_search(sentence, refused)) << where << ": " << sentence;
      }
    }
  };
  const std::function<void(std::string_view, const Json&)> walk = [&](std::string_view where, const Json& schema) {
    if (schema.is_object()) {
      for (const auto& [key, value] : schema.items()) {
        if (key == "description" && value.is_string()) check(where, value.get<std::string>());
        else walk(std::string(where) + "/" + key, value);
      }
    } else if (schema.is_array()) {
      for (const Json& item : schema) walk(where, item);
    }
  };
  for (const char* env : {"production", "acceptance"}) {
    env_.set("HALVESTROM_ENV", env);
    for (const Json& tool : mcp_brand_json(mcp_tools_list())) {
      const std::string name = tool["name"];
      if (!build_refusal_lead(name).empty()) continue;  // their own texts describe them; the lead says they are refused
      check(name, tool["description"]);
      walk(name, tool["inputSchema"]);
    }
  }
  check("instructions", mcp_initialize_instructions());
  EXPECT_EQ(mcp_initialize_instructions().find("get_project_settings (it lists"), std::string::npos);
  // The guide resources, as an assistant reads them.
  for (const Json& guide : mcp_guide_resources()) {
    const std::string uri = guide["uri"];
    check(uri, unwrapped(mcp_brand_text(*mcp_read_guide_resource(uri))));
  }
  // A wrapped sentence is one sentence; a list item or a table row is a line of its own.
  EXPECT_EQ(unwrapped("A deck goes\n  through\n`file_call`.\n- item\n| row |\n\n1. step\n```json\n"),
            "A deck goes through `file_call`.\n- item\n| row |\n\n1. step\n```json\n");
}

// Charts here are drawn by the chart page at its canvas size: no listed text has a window resize
// or grow, and the limits this build sets are said where an assistant reads the tool.
TEST_F(BuildTexts, ChartSizesAreTheChartPagesCanvasAndLimitsAreSaid) {
  const std::regex window(R"(Hub window\b|window (resizes|grows))", std::regex::icase);
  const std::function<void(const std::string&, const Json&)> walk = [&](const std::string& where, const Json& value) {
    if (value.is_object()) {
      for (const auto& [key, item] : value.items()) {
        if (key == "description" && item.is_string())
          EXPECT_FALSE(std::regex_search(item.get<std::string>(), window)) << where << ": " << item.get<std::string>();
        else
          walk(where + "/" + key, item);
      }
    } else if (value.is_array()) {
      for (const Json& item : value) walk(where, item);
    }
  };
  for (const char* env : {"production", "acceptance"}) {
    env_.set("HALVESTROM_ENV", env);
    for (const Json& tool : mcp_tools_list()) walk(tool["name"].get<std::string>(), tool);
  }
  const Json list = mcp_all_tools();
  const std::string ops = (*tool_in(list, "apply_chart_ops"))["description"];
  EXPECT_NE(ops.find("At most 200 ops a call"), std::string::npos) << ops;
  const std::string probe =
      (*tool_in(list, "explain_label_placement"))["inputSchema"]["properties"]["probe_x"]["description"];
  EXPECT_NE(probe.find("one without the other is refused"), std::string::npos) << probe;
}

// Every tool this build refuses, by name: the file and project tools (their lead says so) and
// the tools whose own text says they are refused here.
std::vector<std::string> refused_tools(const Json& list) {
  std::vector<std::string> out;
  for (const Json& tool : list) {
    const std::string name = tool["name"];
    const std::string text = tool["description"];
    if (!build_refusal_lead(name).empty() || text.find("Refused in this build") != std::string::npos) {
      out.push_back(name);
    }
  }
  return out;
}

// list_projects is where an assistant starts with a project: its description, its result and the
// instructions it repeats name a refused tool only in a sentence that says it is refused.
TEST_F(BuildTexts, ListProjectsNamesNoRefusedToolWithoutSayingSo) {
  const Json list = mcp_all_tools();
  const std::vector<std::string> refused = refused_tools(list);
  for (const char* name : {"get_project_settings", "read_template_guide", "read_example_deck", "add_member",
                           "open_file", "file_tools", "file_call", "save_chart_as", "manage_axis_breaks"}) {
    EXPECT_NE(std::find(refused.begin(), refused.end(), name), refused.end()) << name;
  }
  for (const char* name : {"list_projects", "create_presentation", "inspect_presentation", "update_presentation"}) {
    EXPECT_EQ(std::find(refused.begin(), refused.end(), name), refused.end()) << name;
  }
  std::string names;
  for (const std::string& name : refused) names += (names.empty() ? "" : "|") + name;
  const std::regex names_refused(R"((^|[^A-Za-z0-9_]))" + std::string("(") + names + R"()($|[^A-Za-z0-9_]))");
  const std::regex says_refused(R"(refused|does not include|not part of this build)", std::regex::icase);

  const std::string result = tools::tool_projects_with_instructions(
      R"({"projects":[{"folder":"/work/weekly","name":"Weekly","open":false,"templates":["Weekly report"]}]})");
  struct Text {
    const char* where;
    std::string text;
  };
  const Text texts[] = {
      {"description", (*tool_in(mcp_tools_list(), "list_projects"))["description"]},
      {"result", result},
      {"instructions", mcp_initialize_instructions()},
  };
  for (const Text& t : texts) {
    std::size_t start = 0, sentences = 0;
    while (start < t.text.size()) {
      std::size_t end = std::min(t.text.find(". ", start), t.text.find('\n', start));
      if (end == std::string::npos) end = t.text.size();
      const std::string sentence = t.text.substr(start, end - start);
      start = end + 1;
      ++sentences;
      std::smatch named;
      if (std::regex_search(sentence, named, names_refused)) {
        EXPECT_TRUE(std::regex_search(sentence, says_refused)) << t.where << " names " << named[2] << ": " << sentence;
      }
    }
    EXPECT_GT(sentences, 1u) << t.where;
  }
  // What works is named instead.
  EXPECT_NE(result.find("How to work with these projects:\n"), std::string::npos);
  EXPECT_NE(result.find("create_presentation with file_path"), std::string::npos) << result;
  EXPECT_NE(result.find("update_presentation"), std::string::npos) << result;
  EXPECT_NE(texts[0].text.find("your own file tools"), std::string::npos) << texts[0].text;
}

// The Hub here is a program started from a terminal (or by the adapter itself): no text an
// assistant reads sends the user to a Start menu. The failure texts of the adapter and the status
// report are checked where they are made (HubClientStart, StatusReport).
TEST_F(BuildTexts, NoTextNamesAStartMenu) {
  const std::regex start_menu(R"(start[ -]?menu)", std::regex::icase);
  std::vector<std::pair<std::string, std::string>> texts = {
      {"instructions", mcp_initialize_instructions()},
      {"list_projects result", tools::tool_projects_with_instructions("{}")},
  };
  for (const char* env : {"production", "acceptance"}) {
    env_.set("HALVESTROM_ENV", env);
    texts.emplace_back(std::string("tools/list ") + env, mcp_brand_json(mcp_tools_list()).dump());
  }
  for (const Json& guide : mcp_guide_resources()) {
    const std::string uri = guide["uri"];
    texts.emplace_back(uri, *mcp_read_guide_resource(uri));
  }
  for (const auto& [where, text] : texts) EXPECT_FALSE(std::regex_search(text, start_menu)) << where;
}

}  // namespace build_texts_test
}  // namespace pelnor::mcp::catalogue

namespace pelnor::mcp::tools {
namespace picture_fit_test {

using base::json::Json;

base::Image solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> px) {
  base::Image out{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) out.rgba.insert(out.rgba.end(), px.begin(), px.end());
  return out;
}

TEST(PictureFit, SizesAndAveraging) {
  struct Case {
    std::uint32_t w, h, edge, want_w, want_h;
  };
  const Case cases[] = {
      {1280, 720, 640, 640, 360}, {720, 1280, 640, 360, 640}, {100, 50, 640, 100, 50},  // fits: as it is
      {1280, 720, 0, 1280, 720},  {5000, 1, 128, 128, 1},     {3, 2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const base::Image out = image_fit_edge(solid(c.w, c.h, {10, 20, 30, 255}), c.edge);
    EXPECT_EQ(out.width, c.want_w) << c.w << "x" << c.h << " to " << c.edge;
    EXPECT_EQ(out.height, c.want_h) << c.w << "x" << c.h << " to " << c.edge;
    ASSERT_EQ(out.rgba.size(), std::size_t{out.width} * out.height * 4);
    EXPECT_EQ((std::vector<std::uint8_t>(out.rgba.begin(), out.rgba.begin() + 4)), (std::vector<std::uint8_t>{10, 20, 30, 255}));
  }
  // Two pixels into one: a transparent red lends no colour, only its share of coverage.
  base::Image pair{2, 1, {255, 0, 0, 0, 0, 0, 255, 255}};
  EXPECT_EQ(image_fit_edge(pair, 1).rgba, (std::vector<std::uint8_t>{0, 0, 255, 128}));
  // Four into one, a whole block: the transparent red again lends nothing.
  base::Image block{2, 2, {255, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255}};
  EXPECT_EQ(image_fit_edge(block, 1).rgba, (std::vector<std::uint8_t>{0, 85, 170, 191}));
  // Three into two: the middle pixel is split between both.
  base::Image three{3, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255}};
  EXPECT_EQ(image_fit_edge(three, 2).rgba, (std::vector<std::uint8_t>{30, 30, 30, 255, 150, 150, 150, 255}));
}

class ResultPictures : public ::testing::Test {
 protected:
  std::string png_file(const std::string& name, std::uint32_t w, std::uint32_t h) {
    // Noise, so that the PNG does not compress to nothing.
    base::Image image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      image.rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    const auto bytes = base::encode_png(image).value();
    const auto path = dir_.path() / name;
    testing::write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path.string();
  }
  static base::ImageSize size_of(const Json& part) {
    const std::string bytes = base::base64_decode(part["data"].get<std::string>()).value();
    return base::probe_image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).value();
  }
  testing::TempDir dir_;
};

TEST_F(ResultPictures, ReducedToTheEdgeWithinTheTotal) {
  const std::string a = png_file("a.png", 1280, 720);
  const std::string small = png_file("small.png", 200, 100);
  const std::string text = "thumbnail_png: " + a + "\nthumbnail_png: " + small;
  const std::vector<std::string> listed = {a, small};

  const Json reduced = mcp_result_with_thumbnails(text, listed, 640);
  ASSERT_EQ(reduced["content"].size(), 6u);
  EXPECT_EQ(size_of(reduced["content"][2]), (base::ImageSize{640, 360}));
  EXPECT_EQ(size_of(reduced["content"][4]), (base::ImageSize{200, 100}));
  EXPECT_EQ(reduced["content"][5]["text"],
            "pictures: attached at most 640 px on their longer edge; the full-size files are at the paths above "
            "(1280 px on their longer edge; a max_edge up to that attaches them larger).");
  EXPECT_EQ(size_of(mcp_result_with_thumbnails(text, listed, 1280)["content"][2]), (base::ImageSize{1280, 720}));
  EXPECT_EQ(mcp_result_with_thumbnails(text, listed, 1280)["content"].size(), 5u);  // nothing reduced, no note

  // Noise of 1280 x 720 is about 3.5 MiB a picture: the second would pass the total.
  const std::string b = png_file("b.png", 1280, 720);
  const std::vector<std::string> both = {a, b};
  const Json full = mcp_result_with_thumbnails("thumbnail_png: " + a + "\nthumbnail_png: " + b, both, 0);
  ASSERT_EQ(full["content"].size(), 4u) << full["content"].back();
  EXPECT_EQ(full["content"][3]["text"], "pictures: 1 not attached, as one result carries at most 4 MiB of pictures; "
                                        "their files: " + b + ". Ask for fewer slides or a smaller max_edge to see "
                                        "them here.");
}

// An answer whose pictures at the edge would pass its size: all of them come alike smaller, so
// that the answer as written fits, and the note says why.
TEST_F(ResultPictures, MadeSmallerAlikeToKeepTheAnswerWithinItsSize) {
  std::vector<std::string> listed;
  std::string text = "inspection";
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    listed.push_back(png_file(name, 1280, 720));
    text += "\nthumbnail_png: " + listed.back();
  }
  const Json fitted = mcp_result_with_thumbnails(text, listed, 640, 1'000'000);
  EXPECT_LE(base::json::write(fitted).size(), 1'000'000u);
  const Json& content = fitted["content"];
  ASSERT_EQ(content.size(), 8u) << content.back();
  const base::ImageSize first = size_of(content[2]);
  EXPECT_LT(first.width, 640u);
  EXPECT_GE(first.width, kInlinePictureEdgeMin);
  EXPECT_EQ(size_of(content[4]), first);
  EXPECT_EQ(size_of(content[6]), first);
  EXPECT_EQ(content[7]["text"], "pictures: attached at most " + std::to_string(first.width) +
                                    " px on their longer edge; the full-size files are at the paths above (1280 px on "
                                    "their longer edge; a max_edge up to that attaches them larger). They were made "
                                    "smaller than 640 px so that this answer stays under 1000 KB; fewer slides a "
                                    "call, or a max_edge, attach them larger.");
  // Without a size to keep, the edge holds.
  EXPECT_EQ(size_of(mcp_result_with_thumbnails(text, listed, 640)["content"][2]), (base::ImageSize{640, 360}));
}

// An answer that no edge brings within its size (its listing alone is past it, or all but) keeps
// its pictures at the edge, and the note says what the answer is and why.
TEST_F(ResultPictures, AnAnswerNoEdgeBringsUnderKeepsItsPicturesAndSaysSo) {
  const std::vector<std::string> listed = {png_file("a.png", 1280, 720), png_file("b.png", 1280, 720)};
  for (const std::size_t listing : {1'100'000u, 990'000u}) {
    std::string text(listing, 'x');
    for (const std::string& path : listed) text += "\nthumbnail_png: " + path;
    const Json result = mcp_result_with_thumbnails(text, listed, 640, 1'000'000);
    EXPECT_GT(base::json::write(result).size(), 1'000'000u) << listing;
    const Json& content = result["content"];
    ASSERT_EQ(content.size(), 6u) << listing;
    EXPECT_EQ(size_of(content[2]), (base::ImageSize{640, 360})) << listing;
    EXPECT_EQ(size_of(content[4]), (base::ImageSize{640, 360})) << listing;
    const std::size_t listed_kb = (base::json::write(Json::array({content[0]})).size() + 999) / 1000;
    EXPECT_EQ(content[5]["text"],
              "pictures: attached at most 640 px on their longer edge; the full-size files are at the paths above "
              "(1280 px on their longer edge; a max_edge up to that attaches them larger).\npictures: this answer is "
              "over 1000 KB: its listing alone is " + std::to_string(listed_kb) + " KB, and smaller pictures would "
              "not bring it under, so they keep 640 px. Fewer slides a call make it shorter.")
        << listing;
  }
}

}  // namespace picture_fit_test
}  // namespace pelnor::mcp::tools
