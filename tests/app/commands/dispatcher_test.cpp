// The fixed command rows and the commands the dispatcher carries out itself.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <set>
#include <sstream>

#include "base/fs.h"
#include "commands/command_rows.h"
#include "commands/inline_commands.h"
#include "commands/table.h"
#include "platform/opener.h"
#include "platform/shell/script.h"
#include "projects/presentations_state.h"
#include "projects/recent_files.h"
#include "templates/template_store.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/commands/command_rows_fixture.h"
#include "tests/app/hub_fixture.h"

// Counts every allocation of this test binary, to show a name lookup makes none.
namespace {
// Shared by all threads, so it is atomic. Only the difference between two reads means anything,
// because the test framework allocates too.
std::atomic<std::size_t> g_allocations{0};
}
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Replaces the global operator for the whole binary, so library code is counted as well. A failed
// malloc throws at once, without calling a new-handler.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the next line would take for exhausted memory, so a request
  // for zero bytes asks for one.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// Forwards to the single-object form, so an array counts as one allocation.
void* operator new[](std::size_t n) { return operator new(n); }
// Blocks come from malloc above, so each replaced delete has to hand them to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The compiler may pick the sized forms when it knows the size. free needs no size, so it is
// dropped.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The non-throwing forms too (std::stable_sort's buffer uses them), so that every block this
// binary frees came from the same allocator.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // Counts before allocating, so a failed request is counted too. Failure is reported by the null
  // from malloc, since this form must not throw.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Called when a constructor throws inside a new (std::nothrow) expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace pelnor::commands {
namespace {

namespace fs = std::filesystem;

// One line of the fixture text, with the kind kept as its word so that a mismatch prints readably.
struct FixtureRow {
  std::string name;
  std::string kind;
  int owner;
};

// Parses the fixture text into rows in the order of its lines, which the order check below relies
// on.
std::vector<FixtureRow> fixture_rows() {
  std::istringstream in(kCommandRowsFixture);
  std::vector<FixtureRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    // The empty test comes first, so line[0] is only read from a line that has a character.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    FixtureRow row;
    // Whitespace separates the three columns, and anything after the third is ignored.
    fields >> row.name >> row.kind >> row.owner;
    rows.push_back(row);
  }
  return rows;
}

// Translates the enum to the fixture's words, so that both sides of the comparison are strings.
std::string kind_name(RowKind kind) {
  switch (kind) {
    case RowKind::Sync: return "sync";
    case RowKind::Async: return "async";
    case RowKind::Inline: return "inline";
  }
  // Reached only by a value outside the three enumerators.
  return "?";
}

// Compares position by position, so two swapped rows fail even though the set of names is
// unchanged. Adding a command means changing the fixture, the total of 203 and one of the counts
// per kind.
TEST(DispatcherRows, EqualTheCommandListInOrder) {
  const auto expected = fixture_rows();
  ASSERT_EQ(expected.size(), 203u);
  const auto rows = command_rows();
  // Fatal, because the loop indexes both lists with the same i.
  ASSERT_EQ(rows.size(), expected.size());
  std::set<std::string_view> names;
  std::map<RowKind, int> kinds;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
    EXPECT_EQ(kind_name(rows[i].kind), expected[i].kind) << rows[i].name;
    EXPECT_EQ(rows[i].owner, expected[i].owner) << rows[i].name;
    const std::size_t n = rows[i].name.size();
    // Pins the name lengths in use, from 9 bytes (hub_login) to 40
    // (presentation_template_set_chart_defaults), with gaps. A new command of 31 bytes fails here
    // until 31 is taken out of the exclusions.
    EXPECT_TRUE(n >= 9 && n <= 40 && n != 31 && n != 33 && n != 35 && n != 36 && n != 37 && n != 39) << rows[i].name;
    // insert reports false for a name already seen, so a duplicate row fails at its second
    // occurrence.
    EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
    ++kinds[rows[i].kind];
  }
  // A kind that never occurred reads as 0 here. The three counts add up to the total: 117 + 80 + 6
  // = 203.
  EXPECT_EQ(kinds[RowKind::Sync], 117);
  EXPECT_EQ(kinds[RowKind::Async], 80);
  EXPECT_EQ(kinds[RowKind::Inline], 6);
}

// Checks one direction only: each bound name must have a row of a fitting kind. A row without a
// binding is not reported here.
TEST(DispatcherRows, EveryBindingOfTheTableIsARow) {
  HubRuntime runtime;
  // Declared after the runtime it refers to, so it is destroyed first.
  ScopedHubRuntime scoped{runtime};
  const CommandTable& table = command_table();
  for (std::string_view name : table.names()) {
    const CommandRow* row = find_command_row(name);
    // Fatal, because the row is dereferenced just below.
    ASSERT_NE(row, nullptr) << name;
    // The dispatcher's own rows are bound inline; a synchronous row may hand its work to a task.
    if (row->kind == RowKind::Inline) {
      EXPECT_EQ(table.kind(name), CommandKind::Inline) << name;
    } else if (row->kind == RowKind::Async) {
      EXPECT_EQ(table.kind(name), CommandKind::Async) << name;
    } else {
      // A synchronous row passes with either a synchronous or an asynchronous binding. Only an
      // inline one is refused.
      EXPECT_NE(table.kind(name), CommandKind::Inline) << name;
    }
  }
  // The loop above would pass on an empty table, so these seven names are required outright.
  for (const char* name : {"popover_log", "resize_popover", "remove_recent_presentation", "pptx_templates_reveal_unsynced",
                           "workspace_presentation_templates", "open_powerpoint_install_guide",
                           "prepare_drag_export_files"})
    EXPECT_TRUE(table.contains(name)) << name;
}

// Tries near misses of the shortest and the longest name: one byte less, one byte more, another
// case, another last byte. Both lookups must refuse them without touching the heap.
TEST(DispatcherRows, LookupsAreExactAndAllocateNothing) {
  HubRuntime runtime;
  ScopedHubRuntime scoped{runtime};
  const CommandTable& table = command_table();
  // Built before any counting starts. At 40 bytes it is too long for the usual small-string
  // buffer, so a lookup that copied its argument into a std::string would show up in the count,
  // while hub_login could slip through.
  const std::string longest = "presentation_template_set_chart_defaults";
  struct Case {
    std::string name;
    bool row;
  };
  const Case cases[] = {
      {"hub_login", true},
      {longest, true},
      {"hub_logi", false},                 // 8 bytes
      {longest + "s", false},              // 41 bytes
      {"Hub_login", false},                // case counts
      {"hub_logiN", false},                // last byte differs
      {"presentation_template_set_chart_defaultz", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Only the two lookups may stand between the two reads of the counter. The expectations come
    // afterwards because they may allocate themselves.
    const std::size_t before = g_allocations.load();
    const bool row = find_command_row(c.name) != nullptr;
    const bool bound = table.contains(c.name);
    EXPECT_EQ(g_allocations.load(), before) << c.name;
    EXPECT_EQ(row, c.row) << c.name;
    // For a true row the binding is not judged here, only that looking it up allocated nothing.
    if (!c.row) {
      EXPECT_FALSE(bound) << c.name;
    }
  }
}

// Puts a recording opener in place for the length of each test, so tests can see what would have
// been opened and make opening fail.
class DispatcherInline : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    // Has to be read before the replacement below, or TearDown would restore the recording opener.
    previous_ = platform::opener();
    platform::set_opener(opener_);
  }
  void TearDown() override {
    platform::set_opener(previous_);
    // This override hides the base version, so the base cleanup must be called explicitly.
    testing_hub::HubFixture::TearDown();
  }
  // Returns the error text of a refused call. A reply that succeeded is recorded as a failure but
  // does not stop the test.
  std::string error_text(const platform::Reply& reply) {
    EXPECT_FALSE(reply.ok) << reply.json;
    // An error that is not a JSON string is returned as raw JSON, so the failed comparison shows
    // what arrived.
    return reply.value().is_string() ? reply.value().get<std::string>() : reply.json;
  }
  // Shared with the platform layer, so a test can read the calls and set failures on the very
  // object in use.
  std::shared_ptr<platform::RecordingOpener> opener_ = std::make_shared<platform::RecordingOpener>();
  std::shared_ptr<platform::Opener> previous_;
};

TEST_F(DispatcherInline, UnknownNamesAreRefusedWithTheNameAsSent) {
  start();
  // One byte short, one byte long, a capital first letter and a capital last letter. The text
  // repeats the name unchanged, as in "Command Hub_login not found".
  for (std::string name : {"hub_logi", "presentation_template_set_chart_defaultss", "Hub_login", "hub_logiN"})
    EXPECT_EQ(error_text(invoke(name, Json::object())), "Command " + name + " not found");
}

TEST_F(DispatcherInline, PopoverLogWritesOneLineOrTheArgumentError) {
  start();
  make_window("popover-menu-1234");
  {
    // Lives in its own block, so this capture ends before the next one begins.
    testing::LogCapture log;
    auto reply = invoke("popover_log", {{"level", "warn"}, {"message", "x"}}, "popover-menu-1234");
    EXPECT_EQ(reply.json, "null");
    // The label in brackets is that of the calling window. It is not among the arguments.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"[popover:popover-menu-1234] warn: x"});
  }
  testing::LogCapture log;
  // The missing key is answered with an error, and nothing may have been logged by then.
  EXPECT_EQ(error_text(invoke("popover_log", {{"level", "warn"}}, "popover-menu-1234")),
            "invalid args `message` for command `popover_log`: command popover_log missing required key message");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(DispatcherInline, ResizePopoverPlacesAnchoredPopoversAndLeavesPrewarmedPanelsHidden) {
  start();
  make_window("parent-window");
  // Starts hidden, so that being visible afterwards is the work of the command.
  auto popover = make_window("popover-menu-1", false);
  (**state()->popover_anchors.lock())["popover-menu-1"] = windows::PopoverAnchor{"parent-window", 10, 20};

  // Sizes below 1 are raised to 1 on each axis: 0 and -5 give a window of 1 by 1.
  EXPECT_EQ(invoke("resize_popover", {{"width", 0}, {"height", -5}}, "popover-menu-1").json, "null");
  EXPECT_EQ(popover.inner_size().value(), (platform::LogicalSize{1, 1}));
  // Next to the anchor, measured from the parent's client area (scale 1 on the default display).
  const platform::LogicalPosition parent = app().window("parent-window")->outer_position().value();
  // The anchor is an offset from the parent. With the parent at (100, 50), the anchor (10, 20)
  // puts the popover at (110, 70).
  EXPECT_EQ(popover.outer_position().value(), (platform::LogicalPosition{parent.x + 10, parent.y + 20}));
  EXPECT_TRUE(popover.is_visible().value());
  EXPECT_TRUE(popover.is_focused().value());

  // A chart window has no anchor: nothing moves.
  auto chart = make_window("chart-abc", false);
  const auto before = chart.inner_size().value();
  // The missing anchor is reported before anything is applied, so the size and the hidden state
  // below are unchanged.
  EXPECT_EQ(error_text(invoke("resize_popover", {{"width", 300}, {"height", 200}}, "chart-abc")),
            "no anchor recorded for popover: chart-abc");
  EXPECT_EQ(chart.inner_size().value(), before);
  EXPECT_FALSE(chart.is_visible().value());

  // Panels: a prewarmed one stays hidden; one opened for the user is shown and focused at its size.
  auto prewarmed = make_window("popover-control-panel-1", false);
  // Both panels are entered as persistent, but only the first is also in the hidden set. That
  // entry alone makes the difference in the results below.
  auto opened = make_window("popover-control-panel-2", false);
  for (const char* label : {"popover-control-panel-1", "popover-control-panel-2"})
    (**state()->persistent_popovers.lock()).insert(label);
  (**windows::hidden_popovers().lock()).insert("popover-control-panel-1");
  // Read before the calls, to show that the requested 5 by 5 is ignored for a panel.
  const auto panel_size = opened.inner_size().value();
  EXPECT_EQ(invoke("resize_popover", {{"width", 5}, {"height", 5}}, "popover-control-panel-1").json, "null");
  EXPECT_FALSE(prewarmed.is_visible().value());
  EXPECT_EQ(invoke("resize_popover", {{"width", 5}, {"height", 5}}, "popover-control-panel-2").json, "null");
  EXPECT_TRUE(opened.is_visible().value());
  EXPECT_TRUE(opened.is_focused().value());
  EXPECT_EQ(opened.inner_size().value(), panel_size);
  (**windows::hidden_popovers().lock()).erase("popover-control-panel-1");
}

// Fails one window operation at a time and expects the text to name that step. Anchored popovers
// and persistent panels have separate wordings.
TEST_F(DispatcherInline, ResizePopoverAnswersEachRefusalOfTheShell) {
  start();
  make_window("parent-window");
  make_window("popover-menu-1", false);
  make_window("popover-control-panel-9", false);
  (**state()->popover_anchors.lock())["popover-menu-1"] = windows::PopoverAnchor{"parent-window", 1, 2};
  (**state()->persistent_popovers.lock()).insert("popover-control-panel-9");
  struct Case {
    const char* operation;
    const char* label;
    std::string expected;
  };
  const Case cases[] = {
      {"set_position", "popover-menu-1", "failed to position popover: shell refuses: no"},
      {"set_size", "popover-menu-1", "failed to size popover: shell refuses: no"},
      {"show", "popover-menu-1", "failed to show popover: shell refuses: no"},
      {"set_focus", "popover-menu-1", "failed to focus popover: shell refuses: no"},
      {"show", "popover-control-panel-9", "failed to show panel: shell refuses: no"},
      {"set_focus", "popover-control-panel-9", "failed to focus panel: shell refuses: no"},
  };
  for (const Case& c : cases) {
    // The fault applies to one operation on one window, so the other steps succeed. The reason
    // "no" comes back at the end of the error text.
    script().inject_fault(c.operation, c.label, "no");
    EXPECT_EQ(error_text(invoke("resize_popover", {{"width", 10}, {"height", 10}}, c.label)), c.expected);
    // Without this, an earlier fault would still be active and could stop the next case at the
    // wrong step.
    script().clear_faults();
  }
  (**state()->popover_anchors.lock())["popover-menu-1"].parent = "gone";
  // The anchor is still there but names a window that does not exist, which has a different text
  // from a missing anchor.
  EXPECT_EQ(error_text(invoke("resize_popover", {{"width", 10}, {"height", 10}}, "popover-menu-1")),
            "popover parent not found: gone");
}

// The file is written and the event sent even when the reference matches no entry.
TEST_F(DispatcherInline, RemoveRecentPresentationTakesEachPrefixAndAlwaysWritesAndSends) {
  start();
  make_window("other-window");
  auto sent = [&](const char* label) {
    std::size_t n = 0;
    // The comparison adds 1 for a matching event and 0 for any other.
    for (const auto& [name, payload] : script().event_log(label)) n += name == "recent-presentations-changed";
    return n;
  };
  const fs::path list = home_.app_data() / "recent-presentations.json";
  // The first four all lead to the entry aaaaaaaaaa, three by a prefix and one bare. The last
  // matches nothing.
  for (std::string ref : {"pptx-file:aaaaaaaaaa", "gslides:aaaaaaaaaa", "gdocs:aaaaaaaaaa", "aaaaaaaaaa", "unknown"}) {
    {
      // The enclosing block releases this guard before invoke, since the command works on the same
      // state.
      auto guard = projects::presentations_state().lock();
      auto& data = **guard;
      // Each pass starts again from two entries, because the previous one may have removed one.
      data.recent.reset();
      projects::recent_add_path(data.recent, "aaaaaaaaaa", "/p/a.pptx", 1000);
      projects::recent_add_path(data.recent, "bbbbbbbbbb", "/p/b.pptx", 2000);
      // The active presentation is the entry to be removed, so its clearing can be checked too.
      data.active = projects::ActivePresentation{"aaaaaaaaaa", "/p/a.pptx", false, nullptr};
    }
    std::error_code ec;
    // Deleted so that its existence afterwards proves this pass wrote it. The error_code form
    // keeps a failed removal from throwing.
    fs::remove(list, ec);
    // The event log grows over the passes, so only the increase by one is checked.
    const std::size_t before = sent("other-window");
    EXPECT_EQ(invoke("remove_recent_presentation", {{"previewRef", ref}}).json, "null");
    const bool removes = ref != "unknown";
    auto guard = projects::presentations_state().lock();
    auto& data = **guard;
    EXPECT_EQ(data.recent->size(), removes ? 1u : 2u) << ref;
    // Removing the entry also clears the active presentation. An unmatched reference leaves it
    // set.
    EXPECT_EQ(data.active.has_value(), !removes) << ref;
    EXPECT_TRUE(fs::exists(list)) << ref;
    EXPECT_EQ(sent("other-window"), before + 1) << ref;
  }
}

TEST_F(DispatcherInline, RevealUnsyncedCopyAnswersItsThreeTexts) {
  start();
  templates::SharedFile kept;
  // The space in the path shows that it reaches the opener unchanged.
  kept.unsynced_copy = "/tmp/kept aside.pptx";
  templates::TemplateLists lists;
  lists.pptx.push_back(templates::PptxTemplate{"t1", "One", "t1.pptx", 1, false, {}, std::nullopt, templates::SharedFile{}});
  lists.pptx.push_back(templates::PptxTemplate{"t2", "Two", "t2.pptx", 1, false, {}, std::nullopt, kept});
  // Handed to the app before the first call, so the commands below find t1 and t2.
  app().manage(std::make_shared<templates::TemplateStore>(home_.home() / "templates", lists));

  EXPECT_EQ(error_text(invoke("pptx_templates_reveal_unsynced", {{"id", "nope"}})), "That template is no longer saved.");
  // t1 exists, but its SharedFile is the default one with no copy set aside.
  EXPECT_EQ(error_text(invoke("pptx_templates_reveal_unsynced", {{"id", "t1"}})),
            "Hub kept no copy of this template aside.");
  EXPECT_EQ(invoke("pptx_templates_reveal_unsynced", {{"id", "t2"}}).json, "null");
  // Exactly one call was recorded, so the two refusals above never reached the opener.
  EXPECT_EQ(opener_->calls(), (std::vector<platform::RecordingOpener::Call>{{"reveal", "/tmp/kept aside.pptx"}}));
  opener_->fail_with("no file manager");
  // The opener's own reason is replaced by a fixed text.
  EXPECT_EQ(error_text(invoke("pptx_templates_reveal_unsynced", {{"id", "t2"}})),
            "Could not show the file in File Explorer");
}

TEST_F(DispatcherInline, WorkspacePresentationTemplatesIsAnsweredInPlace) {
  start();
  auto reply = invoke("workspace_presentation_templates", Json::object());
  ASSERT_TRUE(reply.ok) << reply.json;
  // Fatal, because the first element is read next.
  ASSERT_TRUE(reply.value().is_array());
  EXPECT_EQ(reply.value().at(0).at("builtin"), true);
  EXPECT_EQ(reply.value().at(0).at("name"), "Blank");
}

TEST_F(DispatcherInline, InstallGuideOpensTheLinkThenTheGuideFile) {
  start();
  EXPECT_EQ(invoke("open_powerpoint_install_guide", Json::object()).json, "null");
  // Fatal, because the first call is indexed below.
  ASSERT_EQ(opener_->calls().size(), 1u);
  EXPECT_EQ(opener_->calls()[0].kind, "url");
  // Only the scheme is fixed here, not the rest of the link.
  EXPECT_TRUE(opener_->calls()[0].target.starts_with("ms-powerpoint:"));

  // The link cannot be started: the guide is looked for in the folders in order.
  opener_->fail_with("no handler");
  testing::TempDir empty, holder;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the search.
  std::ofstream(holder.path() / std::string(kInstallGuideFile)) << "pptx";
  const std::vector<fs::path> none{empty.path()};
  EXPECT_EQ(powerpoint_install_guide_open(none).error(), "PowerPoint install guide is not in this Hub build.");
  const std::vector<fs::path> found{empty.path(), holder.path()};
  // The guide is found this time, but the opener still fails, which gives a different text from a
  // missing guide.
  EXPECT_EQ(powerpoint_install_guide_open(found).error(), "failed to open install guide");
  // The path in the second folder shows that the search went past the empty one. The opener
  // records a call even when it fails it.
  EXPECT_EQ(opener_->calls().back(),
            (platform::RecordingOpener::Call{"path", (holder.path() / std::string(kInstallGuideFile)).string()}));
}

}  // namespace
}  // namespace pelnor::commands
