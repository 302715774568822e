/*
 * Checks how a chart reference is split into a kind and a remainder, how kinds map to names, and
 * how a refused capability is reported as JSON. The parts build on each other: classification
 * yields the kind, and the kind's name appears as "head" in the error text. A reference without a
 * known prefix is not an error but falls to the hub kind with its trimmed text intact.
 */
#include <gtest/gtest.h>

#include "app/chart_ref.h"

using namespace pelnor::app;

namespace {

using pelnor::app::ChartRefKind;

// Only the outer whitespace goes, including Unicode spaces such as U+3000: "ce: abc" keeps the
// blank after the colon and gives " abc". The prefix is case-sensitive and includes its colon, so
// "pptx-file:f1/2/3" cannot be taken for "pptx:", and "pptx-fil" stays a hub reference.
TEST(ChartRef, ClassifiesByExactPrefixAfterTrimming) {
  struct Case {
    std::string reference;
    ChartRefKind kind;
    std::string rest;
  };
  const Case cases[] = {
      {"", ChartRefKind::hub, ""},
      {"   ", ChartRefKind::hub, ""},
      {"  ce:abc\n", ChartRefKind::ce, "abc"},
      {"ce:", ChartRefKind::ce, ""},
      {"ce: abc", ChartRefKind::ce, " abc"},
      {"CE:abc", ChartRefKind::hub, "CE:abc"},
      {"Pptx:abc", ChartRefKind::hub, "Pptx:abc"},
      {"pptx:s-1", ChartRefKind::pptx, "s-1"},
      {"pptx-file:f1/2/3", ChartRefKind::pptx_file, "f1/2/3"},
      {"pptx-file:", ChartRefKind::pptx_file, ""},
      {"pptx-fil", ChartRefKind::hub, "pptx-fil"},
      {"pptx-filex:1", ChartRefKind::hub, "pptx-filex:1"},
      {"gslides:deck/slide/img", ChartRefKind::gslides, "deck/slide/img"},
      {"gslides", ChartRefKind::hub, "gslides"},
      {"gdocs:doc/obj", ChartRefKind::hub, "gdocs:doc/obj"},
      {"chart-1234", ChartRefKind::hub, "chart-1234"},
      {"my chart", ChartRefKind::hub, "my chart"},
      {"\xC2\xA0" "ce:abc", ChartRefKind::ce, "abc"},        // U+00A0
      {"\xE3\x80\x80" "ce:abc", ChartRefKind::ce, "abc"},    // U+3000
      {"\xC2\x85pptx:x\xE2\x80\xA8", ChartRefKind::pptx, "x"},  // U+0085, U+2028
  };
  for (const auto& c : cases) {
    const auto r = pelnor::app::chart_ref_classify(c.reference);
    // PrintToString escapes the control and non-ASCII bytes, which keeps a failing row readable.
    EXPECT_EQ(r.kind, c.kind) << testing::PrintToString(c.reference);
    EXPECT_EQ(r.rest, c.rest) << testing::PrintToString(c.reference);
  }
}

TEST(ChartRef, KindNamesAndOrder) {
  const char* names[] = {"hub", "ce", "pptx", "pptx_file", "gslides"};
  // Each enum value must equal its position in the list, and names[] uses the same index, so a
  // reordered or added kind needs a change in both places.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<int>(pelnor::app::kAllChartRefKinds[i]), i);
    EXPECT_EQ(pelnor::app::chart_ref_kind_name(pelnor::app::kAllChartRefKinds[i]), names[i]);
  }
}

// The expected text is compact JSON with its keys in alphabetical order, compared byte for byte.
TEST(ChartRef, CapabilityErrorNamesCapabilityHeadAndToolInKeyOrder) {
  using pelnor::app::ChartCapability;
  EXPECT_EQ(pelnor::app::mcp_capability_error("export_chart_svg", pelnor::app::ChartRefKind::pptx,
                                              ChartCapability::export_svg),
            R"({"error":{"capability":"export_svg","code":"halvestrom.capability_unavailable","head":"pptx",)"
            R"("tool":"export_chart_svg"}})");
  // The quote in the tool name must come out escaped; the raw string below therefore holds a real
  // backslash.
  EXPECT_EQ(pelnor::app::mcp_capability_error("a\"b", pelnor::app::ChartRefKind::gslides,
                                              ChartCapability::presentation_access),
            R"({"error":{"capability":"presentation_access","code":"halvestrom.capability_unavailable",)"
            R"("head":"gslides","tool":"a\"b"}})");
}

}  // namespace
