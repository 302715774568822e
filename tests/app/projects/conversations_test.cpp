/*
 * Exercises conversations kept in two places: a summary in the store's index, and a JSON file
 * named after the id. Creating one makes only the summary, saving writes the file and then updates
 * the summary, and deleting removes both. Tool records go into the file's mcp_log by a separate
 * append, which a save from the page has to preserve. The tests share a temporary home and a fake
 * clock, so timestamps and the names of files set aside can be compared exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "base/fs.h"
#include "base/log.h"
#include "base/test/log_capture.h"
#include "projects/conversations.h"
#include "testing/temp_home.h"

using namespace pelnor::projects;

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

// A failed read gives "<missing>", which matches none of the contents the tests expect, so the
// comparison fails and says why.
std::string read_all(const fs::path& p) { return base::read_file(p, 1 << 24).value_or("<missing>"); }

class Conversations : public ::testing::Test {
 protected:
  // The second project lies inside the first, so a path under /P/Sub fits both and the lookup has
  // to choose. The index is saved while the lock is still held.
  void SetUp() override {
    auto guard = store.lock();
    ASSERT_TRUE(guard);
    (*guard)->index.workspaces = {{"p1", "One", "/P", 1, {}, {}}, {"p2", "Sub", "/P/Sub", 2, {}, {}}};
    ASSERT_TRUE(store.save((*guard)->index));
  }
  fs::path file(std::string_view id) const { return home.app_data() / "conversations" / (std::string(id) + ".json"); }
  // Returns a copy made while the temporary lock is held. The lock is gone by the time the caller
  // has the list, so a test can go straight on to calls that lock the store themselves.
  std::vector<ConversationSummary> summaries() { return (*store.lock())->index.conversations; }

  testing::TempHome home;
  base::FakeClock clock{1000};
  WorkspaceStore store{clock};
};

// An id becomes a file name, so separators, dots, blanks and the empty string are refused. Loading
// applies the same rule before it looks for a file.
TEST_F(Conversations, IdRules) {
  for (const char* good : {"0123456789", "Chat-2"}) EXPECT_TRUE(conversation_path(good)) << good;
  for (const char* bad : {"", "../x", "a.b", "a b"}) {
    auto path = conversation_path(bad);
    ASSERT_FALSE(path) << bad;
    EXPECT_EQ(path.error(), "Invalid conversation id.");
    EXPECT_EQ(load_conversation(bad).error(), "Invalid conversation id.");
  }
}

TEST_F(Conversations, CreateLoadSaveMergeDelete) {
  EXPECT_EQ(create_conversation("nope", store).error(), "That workspace is no longer in Hub.");
  auto made = create_conversation("p1", store);
  ASSERT_TRUE(made) << made.error();
  const std::string id = (*made)["id"];
  EXPECT_EQ(made->dump(), R"({"id":")" + id + R"(","title":"New chat","updated_at_ms":1000,"workspace_id":"p1"})");
  EXPECT_EQ(summaries().front().id, id);
  EXPECT_EQ(*load_conversation(id), Json(nullptr));  // no file until the first save

  // A second conversation gives the save below something to move ahead of, and the later clock
  // time shows that the save stamps the summary.
  auto other = create_conversation("p1", store);
  clock.set_unix_ms(2000);
  ASSERT_TRUE(save_conversation(id, " Plan ", Json{{"b", 1}, {"a", "x"}}, store));
  // Keys are written in sorted order, whatever order the body had. The title is kept as given,
  // blanks included.
  EXPECT_EQ(read_all(file(id)), R"({"a":"x","b":1})");
  EXPECT_EQ(summaries().front().id, id);
  EXPECT_EQ(summaries().front().title, " Plan ");
  EXPECT_EQ(summaries().front().updated_at_ms, 2000);

  // Merging keeps the place; null clears.
  ASSERT_TRUE(set_conversation_merged(id, std::string("zz"), store));
  EXPECT_EQ(summaries().front().merged_into, "zz");
  ASSERT_TRUE(set_conversation_merged(id, std::nullopt, store));
  EXPECT_EQ(summaries().front().id, id);
  EXPECT_FALSE(summaries().front().merged_into);
  EXPECT_EQ(set_conversation_merged("unknown", std::nullopt, store).error(), "No such conversation");

  // A save of a conversation whose summary is gone writes the file, then fails.
  EXPECT_EQ(save_conversation("gone", "t", Json::object(), store).error(), "That conversation is no longer in Hub.");
  EXPECT_TRUE(fs::exists(file("gone")));

  ASSERT_TRUE(delete_conversation(id, store));
  EXPECT_FALSE(fs::exists(file(id)));
  // What remains is the second conversation; the failed save of "gone" added no summary.
  EXPECT_EQ(summaries().size(), 1u);
  EXPECT_TRUE(delete_conversation(id, store));  // nothing left: no error

  fs::create_directories(file("bad").parent_path());
  std::ofstream(file("bad")) << "{oops";
  EXPECT_TRUE(load_conversation("bad").error().starts_with("Could not read the conversation: "));
}

TEST_F(Conversations, McpLogBelongsToTheNativeSide) {
  // The file lies under both /P and /P/Sub, and the deeper project, p2, is chosen. Neither path
  // has to exist on disk for this.
  auto found = project_mcp_conversation("/P/Sub/deck.pptx", store);
  ASSERT_TRUE(found) << found.error();
  const std::string id = (*found)["conversation_id"];
  EXPECT_EQ(found->dump(), R"({"conversation_id":")" + id +
                               R"(","created_workspace":false,"path":"","workspace_id":"p2","workspace_root":"/P/Sub"})");
  EXPECT_EQ(summaries().front().title, "MCP");
  EXPECT_EQ(summaries().front().kind, "mcp");
  EXPECT_EQ((*project_mcp_conversation("/P/Sub", store))["conversation_id"], id);  // found again, not made

  // The first append creates the file, since making the conversation wrote only its summary.
  ASSERT_TRUE(conversation_append_mcp_log(id, Json{{"tool", "a"}}, store));
  EXPECT_EQ(read_all(file(id)), R"({"mcp_log":[{"tool":"a"}]})");

  // The stored log wins over the body's; the MCP title stays.
  ASSERT_TRUE(save_conversation(id, "Renamed", Json{{"mcp_log", Json::array()}, {"m", 1}}, store));
  EXPECT_EQ(read_all(file(id)), R"({"m":1,"mcp_log":[{"tool":"a"}]})");
  EXPECT_EQ(summaries().front().title, "MCP");

  // A deleted MCP conversation is made anew, with an empty log.
  ASSERT_TRUE(delete_conversation(id, store));
  const std::string again = (*project_mcp_conversation("/P/x.pptx", store))["conversation_id"];
  EXPECT_NE(again, id);
  EXPECT_EQ(*load_conversation(again), Json(nullptr));

  // An append without a summary still writes and succeeds.
  EXPECT_TRUE(conversation_append_mcp_log("orphan", Json{{"n", 1}}, store));
  EXPECT_EQ(read_all(file("orphan")), R"({"mcp_log":[{"n":1}]})");
}

// The log is written to disk directly with 500 records, numbered 1 to 500. Appending number 501
// pushes out the oldest, leaving 2 to 501.
TEST_F(Conversations, LogKeepsNewest500) {
  Json log = Json::array();
  for (int i = 1; i <= 500; ++i) log.push_back(Json{{"n", i}});
  fs::create_directories(file("c").parent_path());
  std::ofstream(file("c")) << Json{{"mcp_log", log}}.dump();
  ASSERT_TRUE(conversation_append_mcp_log("c", Json{{"n", 501}}, store));
  const Json stored = *load_conversation("c");
  ASSERT_EQ(stored["mcp_log"].size(), 500u);
  EXPECT_EQ(stored["mcp_log"].front()["n"], 2);
  EXPECT_EQ(stored["mcp_log"].back()["n"], 501);
}

TEST_F(Conversations, UnreadableFileIsKeptAsideNotLost) {
  fs::create_directories(file("c").parent_path());
  // Covers text that does not parse and valid JSON that is not an object; neither can take a log
  // record.
  for (const char* content : {"not json", "[1,2]"}) {
    SCOPED_TRACE(content);
    std::ofstream(file("c"), std::ios::trunc) << content;
    base::LogCapture log;
    ASSERT_TRUE(conversation_append_mcp_log("c", Json{{"n", 1}}, store));
    EXPECT_EQ(read_all(file("c")), R"({"mcp_log":[{"n":1}]})");
    // The old content is moved to a name ending in the clock's time, so the first round gives
    // ".unreadable-1000".
    EXPECT_EQ(read_all(file("c").string() + ".unreadable-" + std::to_string(clock.unix_ms())), content);
    EXPECT_EQ(log.lines().size(), 1u);
    // Moving the clock on gives the next round a different name, ".unreadable-1001", so the two
    // kept files do not collide.
    clock.set_unix_ms(clock.unix_ms() + 1);
  }
}

TEST_F(Conversations, SavingOverAFileThatIsNotAConversationKeepsItAside) {
  // A save succeeds only for a conversation with a summary, so one is created here; the append
  // test above could do without.
  const auto made = create_conversation("p1", store);
  ASSERT_TRUE(made);
  const std::string id = (*made)["id"].get<std::string>();
  fs::create_directories(file(id).parent_path());
  for (const char* content : {"not json", "[1,2]", "\"text\""}) {
    SCOPED_TRACE(content);
    std::ofstream(file(id), std::ios::trunc) << content;
    base::LogCapture log;
    ASSERT_TRUE(save_conversation(id, "Title", Json{{"messages", Json::array()}}, store));
    EXPECT_EQ(read_all(file(id)), R"({"messages":[]})");
    EXPECT_EQ(read_all(file(id).string() + ".unreadable-" + std::to_string(clock.unix_ms())), content);
    EXPECT_EQ(log.lines().size(), 1u);
    clock.set_unix_ms(clock.unix_ms() + 1);
  }
}

TEST_F(Conversations, NoProjectAnswersTheFolders) {
  EXPECT_EQ(project_mcp_conversation("/Q/x.pptx", store).error(),
            "No Hub project holds /Q/x.pptx. Hub's project folders: /P, /P/Sub.");
  // SetUp saved its index under the first home. A second home keeps the new store apart from it,
  // so the list of folders comes out as "none".
  testing::TempHome empty_home;
  WorkspaceStore empty;
  EXPECT_EQ(project_mcp_conversation("/Q/x.pptx", empty).error(),
            "No Hub project holds /Q/x.pptx. Hub's project folders: none.");
}

// A save must read the stored log and write the file as one step. If it read 10 records, an append
// then wrote the 11th and the save wrote its 10 back, the 11th would be lost. The final loop also
// checks that the records kept their order.
TEST_F(Conversations, SaveRacingAppendsLosesNoRecord) {
  const std::string id = (*project_mcp_conversation("/P/x.pptx", store))["conversation_id"];
  constexpr int kRecords = 60;
  std::thread appender([&] {
    // A failed ASSERT here leaves only this lambda; the thread ends early, and the count after the
    // join fails as well.
    for (int i = 0; i < kRecords; ++i) ASSERT_TRUE(conversation_append_mcp_log(id, Json{{"n", i}}, store));
  });
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(save_conversation(id, "t", Json{{"page", i}}, store));
  appender.join();
  const Json stored = *load_conversation(id);
  ASSERT_EQ(stored["mcp_log"].size(), static_cast<std::size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) EXPECT_EQ(stored["mcp_log"][i]["n"], i);
}

TEST_F(Conversations, AFileThatCannotBeReadLoadsAsNoneAndIsReported) {
  // A folder in the file's place stands for any file the Hub may not read (root reads all).
  fs::create_directories(file("c"));
  base::LogCapture log;
  // The answer is the same null as for a conversation never saved, so the log line is the only
  // sign of trouble. A file that can be read but not parsed gives an error instead.
  EXPECT_EQ(*load_conversation("c"), Json(nullptr));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("[workspaces] cannot load conversation c: cannot read ")) << log.lines()[0];
  EXPECT_TRUE(fs::is_directory(file("c")));
}

}  // namespace
}  // namespace pelnor
