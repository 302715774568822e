#include "dev/dev_invoke.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/json_record.h"
#include "base/json_member.h"
#include "dev/dev_args.h"

namespace pelnor::dev {

namespace {

using base::json::Json;

constexpr std::array<std::string_view, 30> kNames = {
    "list_workspaces",          "add_workspace",         "remove_workspace",
    "rename_workspace",         "sharing_state",         "sharing_refresh",
    "slide_templates_list",     "doc_templates_list",    "slide_templates_add",
    "doc_templates_add",        "slide_templates_remove", "doc_templates_remove",
    "document_template_copy_to", "template_guides_list", "template_guide_get",
    "template_guide_save",      "template_guide_slides", "template_editions",
    "template_guide_for_file",  "deck_slide_map",        "add_workspace_google_file",
    "create_workspace_google_file", "copy_workspace_google_deck", "pptx_templates_list",
    "pptx_templates_add",       "pptx_templates_remove", "pptx_templates_upload",
    "pptx_templates_shareable", "pptx_template_orphans", "answer_project_change"};

// The reading kinds of the developer commands' arguments.
enum class Kind { text, opt_text, flag, space, version, apply, guide, keep };

struct Arg {
  std::string_view key;
  Kind kind;
};

struct Command {
  std::string_view name;
  std::vector<Arg> args;
};

const std::vector<Command>& command_args_table() {
  using enum Kind;
  static const std::vector<Command> kTable = {
      {"list_workspaces", {}},
      {"add_workspace", {{"name", opt_text}, {"root", text}, {"create", flag}}},
      {"remove_workspace", {{"workspaceId", text}}},
      {"rename_workspace", {{"workspaceId", text}, {"name", text}}},
      {"sharing_state", {}},
      {"sharing_refresh", {}},
      {"slide_templates_list", {}},
      {"doc_templates_list", {}},
      {"slide_templates_add", {{"name", text}, {"url", text}, {"space", space}, {"viaAgent", flag}}},
      {"doc_templates_add", {{"name", text}, {"url", text}, {"space", space}, {"viaAgent", flag}}},
      {"slide_templates_remove", {{"id", text}, {"viaAgent", flag}}},
      {"doc_templates_remove", {{"id", text}, {"viaAgent", flag}}},
      {"document_template_copy_to", {{"id", text}, {"space", space}, {"name", opt_text}, {"viaAgent", flag}}},
      {"template_guides_list", {}},
      {"template_guide_get", {{"template", text}, {"fresh", flag}}},
      {"template_guide_save", {{"version", version}, {"template", text}, {"guide", guide}, {"viaAgent", flag}}},
      {"template_guide_slides", {{"template", text}}},
      {"template_editions", {{"template", text}}},
      {"template_guide_for_file", {{"reference", text}}},
      {"deck_slide_map", {{"reference", text}}},
      {"add_workspace_google_file", {{"workspaceId", text}, {"link", text}}},
      {"create_workspace_google_file", {{"workspaceId", text}, {"kind", text}, {"title", opt_text}, {"template", opt_text}}},
      {"copy_workspace_google_deck", {{"keep", keep}, {"workspaceId", text}, {"source", text}, {"title", text}}},
      {"pptx_templates_list", {}},
      {"pptx_templates_add", {{"name", text}, {"path", text}}},
      {"pptx_templates_remove", {{"id", text}}},
      {"pptx_templates_upload", {{"id", text}, {"projectId", text}, {"path", opt_text}}},
      {"pptx_templates_shareable", {}},
      {"pptx_template_orphans", {{"id", text}}},
      {"answer_project_change", {{"apply", apply}, {"workspaceId", text}}},
  };
  return kTable;
}

std::mutex g_runner_mutex;
DevCommandRunner g_runner;

using base::json::member;

// Reads one argument into `out`; nothing is written for an argument that is not given.
base::Status read_arg(const Arg& arg, const Json& args, Json& out) {
  const std::string key(arg.key);
  const Json* value = member(args, arg.key);
  switch (arg.kind) {
    case Kind::text:
      out[key] = BASE_TRY(dev_arg_str(args, arg.key));
      return {};
    case Kind::opt_text:
      if (auto text = dev_arg_opt_str(args, arg.key)) out[key] = *text;
      return {};
    case Kind::flag:
      if (value && value->is_boolean()) out[key] = *value;
      return {};
    case Kind::space:
      if (BASE_TRY(space_ref_from_json(args))) out[key] = *value;
      return {};
    case Kind::version:
      if (!value || !value->is_number_unsigned()) return base::fail("version is required.");
      out[key] = *value;
      return {};
    case Kind::apply:
      if (!value || !value->is_boolean()) return base::fail("apply is required.");
      out[key] = *value;
      return {};
    case Kind::guide:
      out[key] = value ? *value : Json(nullptr);
      return {};
    case Kind::keep: {
      const Json null_value;
      out[key] = BASE_TRY_CONTEXT(base::json::read_value<std::vector<std::uint32_t>>(value ? *value : null_value),
                                  "keep: ");
      return {};
    }
  }
  return {};
}

std::string unknown_command_text(std::string_view name) {
  Json out = Json::object();
  Json names = Json::array();
  for (std::string_view n : kNames) names.push_back(std::string(n));
  out["commands"] = std::move(names);
  out["error"] = std::string(name) + " is not a dev command.";
  return base::json::write(out);
}

base::Result<Json> answer_project_change(const platform::AppHandle& app, const Json& read) {
  Json payload = Json::object();
  payload["apply"] = read["apply"];
  payload["workspace_id"] = read["workspaceId"];
  BASE_TRY_VOID(app.emit("mcp-confirm-answer", payload));
  return Json{{"sent", true}};
}

}  // namespace

const std::array<std::string_view, 30>& dev_command_names() { return kNames; }

void dev_command_runner_set(DevCommandRunner runner) {
  std::lock_guard l(g_runner_mutex);
  g_runner = std::move(runner);
}

base::Result<Json> dev_command_args(std::string_view name, const Json& args) {
  const auto& table = command_args_table();
  const auto it = std::ranges::find(table, name, &Command::name);
  if (it == table.end()) return base::fail(unknown_command_text(name));
  Json read = Json::object();
  for (const Arg& arg : it->args) BASE_TRY_VOID(read_arg(arg, args, read));
  return read;
}

base::Task<base::Result<Json>> dev_invoke_run(platform::AppHandle app, std::string name, Json args) {
  auto read = dev_command_args(name, args);
  if (!read) co_return base::fail(read.error());
  if (name == "answer_project_change") co_return answer_project_change(app, *read);
  DevCommandRunner runner;
  {
    std::lock_guard l(g_runner_mutex);
    runner = g_runner;
  }
  if (!runner) co_return base::fail(name + " is not built yet");
  auto run = runner(std::move(app), std::move(name), std::move(*read));
  co_return co_await std::move(run);
}

}  // namespace pelnor::dev
