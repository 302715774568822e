#include "templates/pptx_template_resolve.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "templates/office_new_files.h"
#include "templates/pptx_templates.h"
#include "templates/template_hooks.h"
#include "templates/template_names.h"
#include "templates/template_origins.h"

namespace pelnor::templates {

namespace fs = std::filesystem;
namespace json = base::json;

namespace {

// A file that stands at the path: one the Hub may not replace (read-only, immutable, another
// user's in a shared folder) is said so, and no overwrite is offered for it.
std::string already_exists(std::string_view path) {
  if (auto refused = base::file_write_refusal(fs::path(std::string(path))))
    return *refused + ". Choose another file_path.";
  return std::string(path) + " already exists. Choose another file_path, or pass overwrite: true to replace it.";
}

// The refusal of a file Hub may not replace, in the words update_presentation's write gives it.
std::string not_replaced(std::string why) { return std::move(why) + "; nothing was written."; }

bool same_name(std::string_view a, std::string_view b) {
  return base::equals_ignore_ascii_case(base::trim(a), base::trim(b));
}

base::Result<PptxTemplate> choose(const platform::AppHandle& app, const std::optional<std::string>& text) {
  if (!text || base::trim(*text).empty()) return blank_pptx_template();
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  const auto catalogue = BASE_TRY(pptx_templates_load(app));
  if (auto found = pptx_template_find_by_name(catalogue, *text)) return std::move(*found);
  std::string names(kBlankTemplateName);
  for (const auto& t : catalogue)
    if (!t.builtin) names += ", " + t.name;
  const auto named_in = [&](const std::vector<GoogleTemplate>& list) {
    return std::ranges::any_of(list, [&](const GoogleTemplate& g) { return same_name(g.name, *text); });
  };
  for (const auto& [list, what] : {std::pair{&lists.slides, "Google Slides"}, std::pair{&lists.docs, "Google Docs"}}) {
    if (named_in(*list))
      return base::fail("\"" + *text + "\" is a " + what +
                        " template. Leave out file_path to copy it to Google Drive, or use a PowerPoint template: " +
                        names + ".");
  }
  return base::fail("No saved PowerPoint template \"" + *text + "\". Hub has " + names + ".");
}

// Writes the new file. Without overwrite only a path that is still free is written: a file that
// appeared after the existence check is kept. An overwrite replaces the file the path names (a
// link is followed, as an update of the deck follows it), never one Hub may not replace, looked
// at again right before the rename; what the new file could not keep of the old one goes to
// `notes`.
base::Status write_presentation(const fs::path& path, const std::string& shown, std::string_view bytes, bool overwrite,
                                std::vector<std::string>& notes) {
  if (overwrite) {
    base::WriteReport report;
    auto written = base::write_file_atomic(path, bytes, {.follow_link = true, .refuse_protected = true, .report = &report});
    if (!written && report.refused) return base::fail(not_replaced(std::move(*report.refused)));
    notes = std::move(report.notes);
    return written;
  }
  if (auto created = base::create_new_file(path, bytes); !created) {
    if (created.error() == EEXIST) return base::fail(already_exists(shown));
    return base::fail("could not create " + shown + ": " + base::errno_text(created.error()));
  }
  return {};
}

}  // namespace

std::optional<PptxTemplate> pptx_template_find_by_name(const std::vector<PptxTemplate>& catalogue,
                                                       std::string_view name) {
  for (const auto& t : catalogue)
    if (same_name(t.name, name)) return t;
  return std::nullopt;
}

base::Result<json::Json> pptx_template_resolve(const platform::AppHandle& app,
                                               const std::optional<std::string>& template_text,
                                               std::string_view path_text, bool overwrite, const RecentAdd& add_to_recent) {
  const std::string shown(path_text);
  const fs::path path(shown);
  if (!path_text.starts_with('/')) return base::fail("file_path must be absolute; got " + shown + ".");
  const std::string ext = path.extension().string();
  if (ext.size() != 5 || !base::equals_ignore_ascii_case(std::string_view(ext).substr(1), "pptx"))
    return base::fail("file_path must end in .pptx; got " + shown + ".");
  std::error_code ec;
  if (fs::is_directory(fs::status(path, ec))) return base::fail(shown + " is a folder.");
  if (!overwrite && fs::exists(fs::symlink_status(path, ec))) return base::fail(already_exists(shown));
  if (overwrite) {
    if (auto refused = base::file_write_refusal(path)) return base::fail(not_replaced(std::move(*refused)));
  }

  const PptxTemplate chosen = BASE_TRY(choose(app, template_text));
  const std::string bytes = BASE_TRY(pptx_template_bytes(app, chosen));

  if (const fs::path folder = path.parent_path(); !folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return base::fail("Could not create " + base::path_text(folder) + ": " + ec.message());
  }
  std::vector<std::string> notes;
  BASE_TRY_VOID(write_presentation(path, shown, bytes, overwrite, notes));

  const std::string key = file_origin_key(shown);
  if (add_to_recent) add_to_recent(key);
  template_origin_record(app, "pptx", key, chosen.id);
  json::Json reply{{"file_path", key}, {"slides", chosen.slides}, {"template", chosen.name}};
  if (!notes.empty()) reply["notes"] = notes;
  return reply;
}

base::Result<std::optional<json::Json>> pptx_templates_copy(const platform::AppHandle& app, std::string_view id) {
  const PptxTemplate t = BASE_TRY(pptx_template_find(app, id));
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::SaveFile;
  dialog.filters = {{"PowerPoint presentation", {"pptx"}}};
  dialog.file_name = file_name_sanitize(t.name + " " + template_local_date() + ".pptx");
  auto chosen = app.file_dialog_blocking(std::move(dialog));
  if (!chosen || chosen->empty()) return std::nullopt;
  fs::path path(chosen->front());
  if (!path.has_extension()) path += ".pptx";
  const TemplateHooks hooks = template_hooks();
  json::Json result = BASE_TRY(pptx_template_resolve(app, t.name, base::path_text(path), true,
                                                     hooks.recent_presentations_touch));
  BASE_TRY(hooks.document_preview_open_file(app, result["file_path"].get<std::string>()));
  return result;
}

}  // namespace pelnor::templates
