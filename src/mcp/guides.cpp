/*
 * Links six Markdown files into the program's read-only data and serves them as text, so no guide
 * is read from disk at run time. One constant table supplies both the listing and the URIs that
 * the lookup compares against. The lookup turns a matching URI into a view of the linked bytes,
 * except for the recipes guide, whose text comes from recipes.h. The instruction text is linked in
 * the same way but has no table row, so it is neither listed nor readable by URI.
 */
#include "mcp/guides.h"

#include <array>

#include "mcp/recipes.h"

// The guides are linked in as data, beside the other built-in documents.
#define PELNOR_EMBED_GUIDE(symbol, file)                                 \
  asm(".pushsection .rodata\n"                                           \
      ".global " #symbol "_begin\n"                                      \
      ".balign 16\n" #symbol "_begin:\n"                                 \
      ".incbin \"" PELNOR_DATA_DIR "/guides/" file "\"\n"                \
      ".global " #symbol "_end\n" #symbol "_end:\n"                      \
      ".byte 0\n"                                                        \
      ".popsection\n");                                                  \
  extern "C" const char symbol##_begin[];                                \
  extern "C" const char symbol##_end[];

// Each name yields a global _begin and _end pair, so it must be unique in the whole program. A
// file that cannot be found stops the build.
PELNOR_EMBED_GUIDE(pelnor_guide_workflow, "workflow.md")
PELNOR_EMBED_GUIDE(pelnor_guide_chart_types, "chart-types.md")
PELNOR_EMBED_GUIDE(pelnor_guide_troubleshooting, "troubleshooting.md")
PELNOR_EMBED_GUIDE(pelnor_guide_tool_contract, "tool-contract.md")
PELNOR_EMBED_GUIDE(pelnor_guide_capabilities, "capabilities.md")
PELNOR_EMBED_GUIDE(pelnor_guide_instructions, "instructions.md")

namespace pelnor::mcp {

namespace {

using base::json::Json;

// The view points into the linked data and copies nothing, so it stays valid as long as the
// program runs.
std::string_view embedded(const char* begin, const char* end) {
  // The _end label stands before the macro's zero byte, so the length leaves that byte out.
  std::string_view text(begin, static_cast<std::size_t>(end - begin));
  // The files end in a line feed; the texts do not.
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

struct Guide {
  std::string_view uri;
  std::string_view name;
  std::string_view description;
};

// Positions matter: mcp_read_guide_resource pairs each index with its text, so reordering rows
// here alone would serve the wrong guide. With fewer rows than the stated size, the rest would be
// listed with empty fields.
constexpr std::array<Guide, 6> kGuides = {{
    {"halvestrom://guide/recipes", "Analysis recipes",
     "Ready-made consulting-grade exhibits for common business questions (bridges, cohorts, churn, segmentation, "
     "market maps, KPIs). Check before building a chart from scratch."},
    {"halvestrom://guide/workflow", "Chart authoring workflow",
     "One-call authoring, the ordering rules between mutations, the verification ladder, and the gotchas that most "
     "often produce a wrong-looking chart."},
    {"halvestrom://guide/chart-types", "Chart type reference",
     "Every supported chart type, its required data layout, and how to choose between look-alikes. Same content as "
     "describe_chart_types."},
    {"halvestrom://guide/troubleshooting", "Troubleshooting",
     "What each failure class means: Hub not running, login gate, chart not ready, CE session limits."},
    {"halvestrom://guide/tool-contract", "Halvestrom MCP tool contract",
     "Tool planes, kinds, release maturity, heads, and compatibility guarantees."},
    {"halvestrom://guide/capabilities", "Chart head capabilities",
     "What Hub chart windows, Google Slides CE sessions, and presentation-file charts support."},
}};

}  // namespace

Json mcp_guide_resources() {
  Json list = Json::array();
  for (const Guide& g : kGuides) {
    list.push_back(Json{{"uri", g.uri}, {"name", g.name}, {"description", g.description}, {"mimeType", "text/markdown"}});
  }
  return list;
}

std::optional<std::string_view> mcp_read_guide_resource(std::string_view uri) {
  if (uri == kGuides[0].uri) return std::string_view(recipes_guide_text());
  if (uri == kGuides[1].uri) return embedded(pelnor_guide_workflow_begin, pelnor_guide_workflow_end);
  if (uri == kGuides[2].uri) return embedded(pelnor_guide_chart_types_begin, pelnor_guide_chart_types_end);
  if (uri == kGuides[3].uri) return embedded(pelnor_guide_troubleshooting_begin, pelnor_guide_troubleshooting_end);
  if (uri == kGuides[4].uri) return embedded(pelnor_guide_tool_contract_begin, pelnor_guide_tool_contract_end);
  if (uri == kGuides[5].uri) return embedded(pelnor_guide_capabilities_begin, pelnor_guide_capabilities_end);
  return std::nullopt;
}

std::string_view mcp_instructions() {
  return embedded(pelnor_guide_instructions_begin, pelnor_guide_instructions_end);
}

}  // namespace pelnor::mcp
