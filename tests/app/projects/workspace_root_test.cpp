/*
 * Checks that a workspace id leads to its root folder or to a fixed error, and that showing a file
 * goes through the replaceable platform opener.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/test/fake_clock.h"
#include "documents/file_reveal.h"
#include "platform/opener.h"
#include "projects/workspaces.h"
#include "testing/temp_home.h"

using namespace pelnor::documents;
using namespace pelnor::projects;

namespace pelnor {
namespace {

TEST(ProjectCommandsRoot, FolderByIdOrGone) {
  testing::TempHome home;
  home.env().set("HOME", home.home().string());
  base::FakeClock clock{1000};
  WorkspaceStore store{clock};
  (*store.lock())->index.workspaces = {{"a1", "A", "/p/a", 0, {}, {}}};
  EXPECT_EQ(workspace_root("a1", store).value(), "/p/a");
  EXPECT_EQ(workspace_root("zz", store).error(), "That workspace is no longer in Hub.");
}

TEST(ProjectCommandsRoot, RevealGoesThroughTheOpener) {
  auto recording = std::make_shared<platform::RecordingOpener>();
  // The opener is shared by the whole process, so the previous one is put back at the end. The
  // checks in between use EXPECT, which does not return early and skip that step.
  auto previous = platform::opener();
  platform::set_opener(recording);
  EXPECT_TRUE(reveal_in_explorer("/p/a/deck.pptx"));
  recording->fail_with("no desktop");
  EXPECT_EQ(reveal_in_explorer("/p/a").error(), "Could not show the file in File Explorer: no desktop");
  platform::set_opener(previous);
  EXPECT_EQ(recording->calls().front(), (platform::RecordingOpener::Call{"reveal", "/p/a/deck.pptx"}));
}

}  // namespace
}  // namespace pelnor
