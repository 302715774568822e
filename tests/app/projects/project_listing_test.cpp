// The flat list and the tree of a project folder, and the Google files shown beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "projects/project_listing.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// Parent folders are created first, because an ofstream cannot open a file in a folder that does
// not exist. With no size given the file is empty, which is enough where only names matter.
void put(const fs::path& file, std::size_t bytes = 0) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Keeps the order of the nodes, so a comparison with the result checks sorting as well as content.
// A node without the key makes at() throw and fails the test.
std::vector<std::string> values(const Json& nodes, const char* key = "path") {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n.at(key).get<std::string>());
  return out;
}

// A map drops the order, so cases using it check which files are listed and as what. A folder node
// of the tree has no kind and would make at() throw, so the files must lie directly in the
// project.
std::map<std::string, std::string> kinds(const Json& nodes) {
  std::map<std::string, std::string> out;
  for (const auto& n : nodes) out[n.at("path").get<std::string>()] = n.at("kind").get<std::string>();
  return out;
}

// Names that sort in creation order.
std::string numbered(int i) {
  // Zero padding to five digits makes byte order equal numeric order: 7 gives f00007.pptx and 10
  // gives f00010.pptx, whereas unpadded f10 would sort before f7. The number must stay below
  // 100,000, or the count of zeros wraps round.
  std::string digits = std::to_string(i);
  return "f" + std::string(5 - digits.size(), '0') + digits + ".pptx";
}

// The pointer leads into the given nodes, so they must outlive it. Null means that no node at this
// level has the name; children are not searched.
const Json* find_node(const Json& nodes, std::string_view name) {
  for (const auto& n : nodes)
    if (n.at("name") == name) return &n;
  return nullptr;
}

// A project "p" whose folder is a fresh temporary folder.
class ProjectListing : public ::testing::Test {
 protected:
  void SetUp() override {
    home.env().set("HOME", home.home().string());
    // The canonical form has no links in it, so the root the listing reports can be compared as a
    // plain string even where the temporary folder is reached through a link.
    root = fs::canonical(folder.path());
    (*store.lock())->index.workspaces = {{"p", "P", root.string(), 0, {}, {}}};
  }
  // Relies on the single workspace that SetUp stores. The temporary guard lives to the end of the
  // statement, so the change is made under the lock.
  void set_google(std::vector<GoogleFile> files) { (*store.lock())->index.workspaces[0].google_files = std::move(files); }

  // On failure the check is recorded and an empty object is returned, so a later at() throws
  // instead of an error result being dereferenced.
  Json files(std::string_view query = "", bool data = false, bool attachable = false) {
    auto out = list_workspace_files("p", query, data, attachable, store);
    EXPECT_TRUE(out.has_value()) << out.error();
    return out.value_or(Json::object());
  }
  Json tree() {
    auto out = list_workspace_tree("p", store);
    EXPECT_TRUE(out.has_value()) << out.error();
    return out.value_or(Json::object());
  }

  testing::TempHome home;
  testing::TempDir folder;
  testing::TempDir outside;
  fs::path root;
  // Members are built in the order declared and destroyed in reverse, so the clock must stand
  // before the store that is made from it.
  base::FakeClock clock{1000};
  WorkspaceStore store{clock};
};

// The two views order the same files differently. By bytes, capitals precede small letters, so
// Zeta.pptx comes before a.pptx; the tree compares without case and puts the folder zeta ahead of
// the files.
TEST_F(ProjectListing, FlatSortsByBytesTreeIgnoresCaseWithFoldersFirst) {
  for (const char* f : {"Zeta.pptx", "alpha.docx", "alpha.txt", "zeta/in.pptx", "B.pptx", "a.pptx"}) put(root / f);
  // The attachable flag is on because alpha.txt would otherwise be left out of the flat list.
  EXPECT_EQ(values(files("", false, true).at("files")),
            (std::vector<std::string>{"B.pptx", "Zeta.pptx", "a.pptx", "alpha.docx", "alpha.txt", "zeta/in.pptx"}));
  const Json t = tree();
  EXPECT_EQ(values(t.at("entries"), "name"),
            (std::vector<std::string>{"zeta", "a.pptx", "alpha.docx", "alpha.txt", "B.pptx", "Zeta.pptx"}));
  // The whole folder node is compared, so an extra member would fail too. The child's time depends
  // on when the test runs and is therefore copied from the answer itself.
  EXPECT_EQ(t.at("entries")[0], (Json{{"name", "zeta"}, {"path", "zeta"}, {"folder", true},
                                      {"children", Json::array({{{"name", "in.pptx"}, {"path", "zeta/in.pptx"},
                                                                 {"kind", "presentation"}, {"bytes", 0},
                                                                 {"modified_ms", t["entries"][0]["children"][0]["modified_ms"]}}})}}));
  EXPECT_EQ(t.at("root"), root.string());
  EXPECT_EQ(t.at("google"), Json::array());
  EXPECT_EQ(t.at("truncated"), false);
}

// Extensions are matched without regard to case, as photo.PNG and letter.RTF show. Each flag
// widens the base set of documents, and the tree takes no flags.
TEST_F(ProjectListing, KindsFollowTheFlags) {
  for (const char* f : {"notes.csv", "table.tsv", "photo.PNG", "report.pdf", "Report.PPTX", "readme", "a.txt", "b.json",
                        "plan.md", "odd.", "letter.RTF"})
    put(root / f);
  using Kinds = std::map<std::string, std::string>;
  const Kinds documents = {{"Report.PPTX", "presentation"}, {"plan.md", "markdown"}, {"letter.RTF", "document"}};
  Kinds attachable = documents;
  attachable.insert({{"notes.csv", "table"}, {"table.tsv", "table"}, {"photo.PNG", "image"}, {"report.pdf", "pdf"},
                     {"a.txt", "text"}, {"b.json", "text"}});
  // The data flag adds notes.csv but not table.tsv.
  Kinds data = documents;
  data["notes.csv"] = "csv";
  // With both flags on, the csv kind wins over table. Assignment through [] is needed here, since
  // insert would leave the existing entry as it was.
  Kinds both = attachable;
  both["notes.csv"] = "csv";
  const struct {
    bool data, attachable;
    Kinds expected;
  } cases[] = {{false, false, documents}, {true, false, data}, {false, true, attachable}, {true, true, both}};
  for (const auto& c : cases)
    EXPECT_EQ(kinds(files("", c.data, c.attachable).at("files")), c.expected) << c.data << c.attachable;

  // The tree leaves out no file for its kind: a name with no extension, or with nothing after the
  // dot, appears as other. Here notes.csv is a table.
  Kinds all = both;
  all["notes.csv"] = "table";
  all["readme"] = "other";
  all["odd."] = "other";
  EXPECT_EQ(kinds(tree().at("entries")), all);
}

// The query is trimmed and compared without case against the relative path or the Google title. So
// "q3 r" finds "Q3 Results/deck.pptx" across the folder name, while two inner spaces are not
// merged and find nothing. A query of blanks filters nothing, and Google files come first in the
// answer.
TEST_F(ProjectListing, SearchSeesFolderNamesAndGoogleTitles) {
  for (const char* f : {"Q3 Results/deck.pptx", "plans/q3.docx", "plans/other.pptx", "Ärger.docx"}) put(root / f);
  set_google({{"gslides:a", "Plan for q3 review"}, {"gdocs:b", "Budget"}});
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"  Q3  ", {"gslides:a", "Q3 Results/deck.pptx", "plans/q3.docx"}},
      {"q3 r", {"gslides:a", "Q3 Results/deck.pptx"}},
      {"q3  r", {}},
      {"   ", {"gslides:a", "gdocs:b", "Q3 Results/deck.pptx", "plans/other.pptx", "plans/q3.docx", "Ärger.docx"}},
      {"ÄRGER", {"Ärger.docx"}},
      {"budget", {"gdocs:b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(values(files(c.query).at("files")), c.expected) << c.query;
}

// The flag goes up when the count reaches 400, not when something is dropped: exactly 400 files
// are all listed and still reported as truncated.
TEST_F(ProjectListing, FlatListStopsAtFourHundredNodes) {
  const struct {
    int files;
    std::size_t nodes;
    bool truncated;
  } cases[] = {{399, 399, false}, {400, 400, true}, {401, 400, true}};
  // Files stay from one case to the next, so each case only adds the difference: 399, then one,
  // then one more.
  int made = 0;
  for (const auto& c : cases) {
    for (; made < c.files; ++made) put(root / numbered(made));
    const Json out = files();
    EXPECT_EQ(out.at("files").size(), c.nodes) << c.files;
    // With 401 files the last node is f00399.pptx, so the file left out is the last in order.
    EXPECT_EQ(out.at("files").back().at("path"), numbered(static_cast<int>(c.nodes) - 1)) << c.files;
    EXPECT_EQ(out.at("truncated"), c.truncated) << c.files;
  }
}

// The cap does not cut Google files: all 450 are listed. They already exceed 400, so the walk adds
// nothing, deck.pptx is missing and the list counts as truncated.
TEST_F(ProjectListing, GoogleFilesFillTheCapBeforeTheWalk) {
  put(root / "deck.pptx");
  std::vector<GoogleFile> google;
  for (int i = 0; i < 450; ++i) google.push_back({"gslides:" + std::to_string(i), "Deck " + std::to_string(i)});
  set_google(google);
  const Json out = files();
  EXPECT_EQ(out.at("files").size(), 450u);
  EXPECT_EQ(out.at("files").back().at("path"), "gslides:449");
  EXPECT_EQ(out.at("truncated"), true);
  EXPECT_EQ(tree().at("google").size(), 450u);
}

// The folder h is the eighth level and its files are still listed. The folder i inside it appears
// in the tree as a node, but with no children, because its contents are not read.
TEST_F(ProjectListing, ReadsEightLevelsBelowTheProject) {
  put(root / "a/b/c/d/e/f/g/h/x.pptx");
  put(root / "a/b/c/d/e/f/g/h/i/x.pptx");
  EXPECT_EQ(values(files().at("files")), std::vector<std::string>{"a/b/c/d/e/f/g/h/x.pptx"});
  const Json t = tree();
  // The pointer descends through the one tree held in t, which must therefore stay alive and
  // unchanged during the loop.
  const Json* level = &t.at("entries");
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    const Json* folder_node = find_node(*level, name);
    ASSERT_NE(folder_node, nullptr) << name;
    level = &folder_node->at("children");
  }
  EXPECT_EQ(values(*level, "name"), (std::vector<std::string>{"i", "x.pptx"}));
  EXPECT_EQ(find_node(*level, "i")->at("children"), Json::array());
}

// Names of build folders are matched with case, so build is skipped while Build is listed.
TEST_F(ProjectListing, LeavesOutHiddenLockBuildFoldersAndLinks) {
  for (const char* f : {".env", "~$Deck.pptx", ".git/x.pptx", "dist/x.pptx", "build/x.pptx", "target/x.pptx",
                        "vendor/x.pptx", "Library/x.pptx", "__pycache__/x.pptx", "node_modules/x.pptx", "Build/x.pptx",
                        "deck.pptx"})
    put(root / f);
  // The link targets are real and one has a listable extension, so their absence comes from being
  // links. The pipe is likewise named .md, so only its file type can keep it out.
  put(outside.path() / "away.pptx");
  fs::create_symlink(outside.path(), root / "linked");
  fs::create_symlink(outside.path() / "away.pptx", root / "link.pptx");
  ::mkfifo((root / "pipe.md").c_str(), 0600);
  // Both flags are on, which gives the flat list its widest set of kinds.
  EXPECT_EQ(values(files("", true, true).at("files")), (std::vector<std::string>{"Build/x.pptx", "deck.pptx"}));
  const Json t = tree();
  EXPECT_EQ(values(t.at("entries"), "name"), (std::vector<std::string>{"Build", "deck.pptx"}));
  EXPECT_EQ(values(t.at("entries")[0].at("children")), std::vector<std::string>{"Build/x.pptx"});
}

TEST_F(ProjectListing, SizesTimesAndNamesFromTheListing) {
  put(root / "new.pptx", 1234);
  put(root / "old.pptx", 7);
  // The byte 0xff cannot occur in UTF-8. The listing shows it as the replacement character U+FFFD,
  // so the reported path no longer names the file on disk.
  put(root / "bad\xff.pptx");
  // UTIME_OMIT leaves the access time alone. 1,700,000,000 s and 123,456,789 ns become
  // 1700000000123 ms, the rest of the nanoseconds being cut off.
  const timespec recent[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "new.pptx").c_str(), recent, 0), 0);
  // One day before 1970 gives a negative time, which is reported as null rather than as a number.
  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-86'400, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "old.pptx").c_str(), before_1970, 0), 0);

  const Json flat = files().at("files");
  ASSERT_EQ(values(flat), (std::vector<std::string>{"bad\xEF\xBF\xBD.pptx", "new.pptx", "old.pptx"}));
  EXPECT_EQ(flat[1], (Json{{"path", "new.pptx"}, {"kind", "presentation"}, {"bytes", 1234}, {"modified_ms", 1'700'000'000'123}}));
  EXPECT_EQ(flat[2].at("modified_ms"), nullptr);
  EXPECT_EQ(flat[2].at("bytes"), 7);
  EXPECT_EQ(flat[1].dump(), R"({"bytes":1234,"kind":"presentation","modified_ms":1700000000123,"path":"new.pptx"})");
  const Json entries = tree().at("entries");
  EXPECT_EQ(find_node(entries, "old.pptx")->at("modified_ms"), nullptr);
  EXPECT_NE(find_node(entries, "bad\xEF\xBF\xBD.pptx"), nullptr);
}

// A folder that is gone is not an error: the stored root is still reported and the Google files
// still show. An unknown id is an error for both listings, but gives an empty list of Google
// files.
TEST_F(ProjectListing, MissingFolderListsEmptyAndUnknownProjectFails) {
  set_google({{"gslides:a", "A"}});
  (*store.lock())->index.workspaces[0].root = (root / "gone").string();
  EXPECT_EQ(files(), (Json{{"root", (root / "gone").string()}, {"files", Json::array({google_file_listing_node({"gslides:a", "A"})})},
                          {"truncated", false}}));
  EXPECT_EQ(tree().at("entries"), Json::array());
  EXPECT_EQ(tree().at("truncated"), false);
  EXPECT_EQ(list_workspace_files("zz", "", false, false, store).error(), "That workspace is no longer in Hub.");
  EXPECT_EQ(list_workspace_tree("zz", store).error(), "That workspace is no longer in Hub.");
  EXPECT_TRUE(workspace_google_files("zz", store).empty());
}

using ProjectTree = ProjectListing;

// A folder counts toward the cap before its contents, so a stopped walk keeps the started folder.
TEST_F(ProjectTree, StopsAtFiveThousandNodes) {
  // The folder a and z.txt take two nodes beside the files inside. 4997 makes 4999, under the cap;
  // 4998 makes exactly 5000, all listed yet flagged; with 4999 the folder and its files use up
  // 5000 and z.txt has no place.
  const struct {
    int inside;
    bool last_file_listed;
    bool truncated;
  } cases[] = {{4997, true, false}, {4998, true, true}, {4999, false, true}};
  put(root / "z.txt");
  int made = 0;
  for (const auto& c : cases) {
    for (; made < c.inside; ++made) put(root / "a" / numbered(made));
    const Json t = tree();
    EXPECT_EQ(t.at("truncated"), c.truncated) << c.inside;
    ASSERT_FALSE(t.at("entries").empty());
    EXPECT_EQ(t.at("entries")[0].at("children").size(), static_cast<std::size_t>(c.inside));
    EXPECT_EQ(find_node(t.at("entries"), "z.txt") != nullptr, c.last_file_listed) << c.inside;
  }
}

// The prefix decides the kind and the address, and the id is what follows it. A reference with an
// unknown prefix is shown as a presentation with an empty id.
TEST(GoogleFilesListing, NodeKindAndAddress) {
  const struct {
    GoogleFile file;
    const char* kind;
    const char* url;
  } cases[] = {
      {{"gslides:abc", "Deck"}, "presentation", "https://docs.google.com/presentation/d/abc/edit"},
      {{"gdocs:xyz", "Notes"}, "document", "https://docs.google.com/document/d/xyz/edit"},
      {{"other:1", "Odd"}, "presentation", "https://docs.google.com/presentation/d//edit"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(google_file_listing_node(c.file), (Json{{"path", c.file.preview_ref}, {"name", c.file.title},
                                                      {"kind", c.kind}, {"google", true}, {"url", c.url}}));
}

}  // namespace
}  // namespace pelnor
