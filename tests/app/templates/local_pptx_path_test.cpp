// Local PowerPoint paths against Google references.
#include <gtest/gtest.h>

#include "templates/local_pptx_path.h"

namespace pelnor::templates {
namespace {

// Only the ending counts, in any letter case and with its dot: ".pptx" passes without a name
// before it, "pptx" does not. A web address is refused despite ending in .pptx.
TEST(LocalPptxPath, EndsInPptxWithoutAScheme) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/home/a/Plan.pptx", true},        {"/home/a/PLAN.PPTX", true}, {"Plan.pptx.bak", false},
      {"https://x.example/deck.pptx", false}, {"/home/a/Plan.potx", false}, {".pptx", true},
      {"pptx", false},
  };
  for (const auto& [text, local] : cases) EXPECT_EQ(is_local_pptx_path(text), local) << text;
}

}  // namespace
}  // namespace pelnor::templates
