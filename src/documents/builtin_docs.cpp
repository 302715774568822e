#include "documents/builtin_docs.h"

#include <cstdio>

#include "base/json_member.h"
#include "base/text.h"

// The documents are linked in as data, not compiled as arrays.
#define PELNOR_EMBED(symbol, file)                                       \
  asm(".pushsection .rodata\n"                                           \
      ".global " #symbol "_begin\n"                                      \
      ".balign 16\n" #symbol "_begin:\n"                                 \
      ".incbin \"" PELNOR_DATA_DIR "/" file "\"\n"                       \
      ".global " #symbol "_end\n" #symbol "_end:\n"                      \
      ".byte 0\n"                                                        \
      ".popsection\n");                                                  \
  extern "C" const char symbol##_begin[];                                \
  extern "C" const char symbol##_end[];

PELNOR_EMBED(pelnor_recipes_json, "recipes.json")
PELNOR_EMBED(pelnor_pptx_channels_json, "pptx-channels.json")
PELNOR_EMBED(pelnor_settings_json, "settings.json")
PELNOR_EMBED(pelnor_project_tools_json, "project_tools.json")

namespace pelnor::documents {

void builtin_document_failed(std::string_view message, std::string_view reason) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(message.size()), message.data(),
               static_cast<int>(reason.size()), reason.data());
  std::fflush(stderr);
  std::_Exit(kBuiltinDocumentExit);
}

std::string_view builtin_recipes_json() {
  return {pelnor_recipes_json_begin, static_cast<std::size_t>(pelnor_recipes_json_end - pelnor_recipes_json_begin)};
}

std::string_view builtin_pptx_channels_json() {
  return {pelnor_pptx_channels_json_begin,
          static_cast<std::size_t>(pelnor_pptx_channels_json_end - pelnor_pptx_channels_json_begin)};
}

std::string_view builtin_settings_json() {
  return {pelnor_settings_json_begin, static_cast<std::size_t>(pelnor_settings_json_end - pelnor_settings_json_begin)};
}

std::string_view builtin_project_tools_json() {
  return {pelnor_project_tools_json_begin,
          static_cast<std::size_t>(pelnor_project_tools_json_end - pelnor_project_tools_json_begin)};
}

const SettingsFile& chart_settings_policy() {
  static FirstUse<SettingsFile> value([] {
    auto parsed = read_settings_file(builtin_settings_json());
    if (!parsed) builtin_document_failed("settings.json is valid", parsed.error());
    return std::move(*parsed);
  });
  return value.get();
}

const base::json::Json& builtin_project_tools() {
  static FirstUse<base::json::Json> value([] {
    auto parsed = base::json::parse(builtin_project_tools_json());
    if (!parsed) builtin_document_failed("project_tools.json is valid JSON", parsed.error());
    if (!parsed->is_object()) builtin_document_failed("project_tools.json is valid JSON", "not an object");
    return std::move(*parsed);
  });
  return value.get();
}

const base::json::Json& builtin_recipes() {
  static FirstUse<base::json::Json> value([] {
    auto parsed = base::json::parse(builtin_recipes_json());
    if (!parsed) builtin_document_failed("recipes.json is valid JSON", parsed.error());
    if (!parsed->is_array()) builtin_document_failed("recipes.json is valid JSON", "not a list of recipes");
    return std::move(*parsed);
  });
  return value.get();
}

namespace {

constexpr std::string_view kRecipesIntro =
    "# Analysis recipes\n"
    "\n"
    "Check this list before building a chart from scratch. A recipe is a finished, consulting-grade exhibit for one "
    "business question: chart type, label scheme, highlights, callouts and number formats are decided, and colors "
    "follow the organization's brand.\n"
    "\n"
    "1. Pick the recipe whose use-when matches the question (or call `get_recipe { query }`).\n"
    "2. `get_recipe { id }` gives the data shape, headline guidance and a worked example.\n"
    "3. `create_chart { recipe, title, subtitle, footnote, categories, series }` builds it. Without data it renders "
    "the example. Styling sections you add (annotations, axes, \xe2\x80\xa6) apply on top. `insert_chart` in "
    "`update_presentation` takes the same `chart: { recipe, \xe2\x80\xa6 }`.\n"
    "4. Write the title as the finding (\"Churn peaked at 3.4% in August\"), not the topic (\"Churn\").\n"
    "\n"
    "No recipe fits? Build with `create_chart` as usual.\n";

constexpr std::pair<std::string_view, std::string_view> kRecipeCategories[] = {
    {"finance", "Finance"},
    {"customers", "Customers"},
    {"market", "Market and strategy"},
    {"operations", "Operations and people"},
};

}  // namespace

std::string recipes_markdown(const base::json::Json& recipes) {
  std::string out(kRecipesIntro);
  for (const auto& [key, heading] : kRecipeCategories) {
    out += "\n## ";
    out += heading;
    out += "\n\n";
    if (!recipes.is_array()) continue;
    for (const auto& r : recipes) {
      if (base::json::string_view_member(r, "category") != key) continue;
      out += "- **";
      out += base::json::string_view_member(r, "id");
      out += "** (";
      out += base::json::string_view_member(r, "type");
      out += ") \xe2\x80\x94 ";
      out += base::json::string_view_member(r, "summary");
      out += " Use when: ";
      out += base::json::string_view_member(r, "useWhen");
      out += '\n';
    }
  }
  return out;
}

const std::string& builtin_recipes_markdown() {
  static FirstUse<std::string> value([] { return recipes_markdown(builtin_recipes()); });
  return value.get();
}

const OfficeChannelTable& builtin_pptx_channels() {
  static FirstUse<OfficeChannelTable> value([] {
    auto table = read_office_channel_table(builtin_pptx_channels_json());
    if (!table) builtin_document_failed("build/config/pptx-channels.json must be valid", table.error());
    return std::move(*table);
  });
  return value.get();
}

std::optional<std::string> office_channel_for_origin(const OfficeChannelTable& table, std::string_view origin) {
  const std::string wanted = base::ascii_lower(origin);
  for (const auto& [key, channel] : table)
    if (base::ascii_lower(channel.origin) == wanted) return key;
  return std::nullopt;
}

}  // namespace pelnor::documents
