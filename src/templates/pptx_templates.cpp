/*
 * Manages the user's PowerPoint templates: a record in the template store plus a file in the
 * template folder, tied together by id. Blank is the exception, built in code and put in front of
 * the stored list on each load, so lookups find it but the store does not hold it. Lookups go
 * through pptx_templates_load, changes go through template_store_update. Files enter through
 * pptx_templates_add or the sharing code, and pptx_set_template_content_type makes a .potx usable
 * as a presentation.
 */
#include "templates/pptx_templates.h"

#include <algorithm>
#include <system_error>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "pptx_file/package.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_theme_colors.h"
#include "templates/template_hooks.h"
#include "templates/template_names.h"

namespace pelnor::templates {

namespace fs = std::filesystem;

namespace {

// The main part's content type is what sets a .potx apart from a .pptx inside the package, so
// conversion swaps the first of these for the second.
constexpr std::string_view kTemplateContentType =
    "application/vnd.openxmlformats-officedocument.presentationml.template.main+xml";
constexpr std::string_view kPresentationContentType =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";

// "pptx" or "potx" in any ASCII case, exactly four characters.
bool pptx_or_potx(const fs::path& path) {
  const std::string ext = path.extension().string();
  // The extension includes its dot, so "deck.PPTX" gives ".PPTX" with five characters, and the dot
  // is dropped before comparing.
  if (ext.size() != 5 || !base::is_valid_utf8(ext)) return false;
  const std::string lower = base::ascii_lower(std::string_view(ext).substr(1));
  return lower == "pptx" || lower == "potx";
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, or the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

PptxTemplate blank_pptx_template() {
  PptxTemplate t;
  t.id = std::string(kBlankTemplateId);
  t.name = std::string(kBlankTemplateName);
  t.file_name = "blank-presentation.pptx";
  t.slides = 1;
  // Marks the record as having no file of its own; callers test this flag before they touch the
  // template folder.
  t.builtin = true;
  t.colors = blank_theme_accents();
  return t;
}

std::string template_copy_missing(std::string_view name) {
  return "Hub's copy of \"" + std::string(name) + "\" is missing. Remove it and add the file again.";
}

base::Result<std::vector<PptxTemplate>> pptx_templates_load(const platform::AppHandle& app) {
  TemplateStore& store = template_store(app);
  TemplateLists lists;
  {
    // The lock covers load, fill and save, so another holder of the mutex cannot change the lists
    // in between and have its change overwritten.
    std::lock_guard lock(store.mutex());
    lists = BASE_TRY(store.load());
    bool changed = false;
    for (auto& t : lists.pptx) {
      // Only records without colours cost a file read. One whose file is missing or yields no
      // colours stays empty and is tried again on the next load.
      if (!t.colors.empty()) continue;
      const auto path = pptx_template_file_path(app, t.id);
      if (!path) continue;
      const auto bytes = base::read_file_bounded(*path, pptx_file::kMaxDeckFileBytes);
      if (!bytes) continue;
      auto colours = pptx_theme_colors(*bytes);
      // Without this check a template that has no theme colours would cause a save on each load.
      if (colours.empty()) continue;
      t.colors = std::move(colours);
      changed = true;
    }
    if (changed) (void)store.save(lists);  // the filled colours are listed even when not kept
  }
  std::vector<PptxTemplate> out;
  out.reserve(lists.pptx.size() + 1);
  out.push_back(blank_pptx_template());
  // Blank has no stored record, so its chart defaults are kept beside the list and put on it here.
  out.front().chart_defaults_id = lists.blank_chart_defaults_id;
  for (auto& t : lists.pptx) out.push_back(std::move(t));
  return out;
}

// Loads the whole list, Blank included, so a caller that needs a stored file has to check builtin.
// sync_one compares the error with kTemplateNotSaved to tell an unknown template from an
// unreadable store, so the text must stay exactly that.
base::Result<PptxTemplate> pptx_template_find(const platform::AppHandle& app, std::string_view id) {
  for (auto& t : BASE_TRY(pptx_templates_load(app))) {
    if (t.id == id) return std::move(t);
  }
  return base::fail(std::string(kTemplateNotSaved));
}

base::Result<fs::path> pptx_template_file_path(const platform::AppHandle& app, std::string_view id) {
  return template_file_in_folder(app, id, "pptx");
}

base::Result<std::string> pptx_template_bytes(const platform::AppHandle& app, const PptxTemplate& t) {
  // Blank's bytes come from the program itself, so it works even when the template folder is
  // empty.
  if (t.builtin) return std::string(blank_presentation_bytes());
  const fs::path path = BASE_TRY(pptx_template_file_path(app, t.id));
  auto bytes = base::read_file_bounded(path, pptx_file::kMaxDeckFileBytes);
  if (!bytes) return base::fail(template_copy_missing(t.name));
  return std::move(*bytes);
}

base::Result<std::string> pptx_template_bytes_by_id(const platform::AppHandle& app, std::string_view id) {
  return pptx_template_bytes(app, BASE_TRY(pptx_template_find(app, id)));
}

base::Result<std::string> pptx_template_name_by_id(const platform::AppHandle& app, std::string_view id) {
  return BASE_TRY(pptx_template_find(app, id)).name;
}

// Inserts a record or replaces the one with the same id in its place, which keeps the list's
// order.
base::Status pptx_template_upsert(const platform::AppHandle& app, PptxTemplate record) {
  return template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    const auto it = std::ranges::find(lists.pptx, record.id, &PptxTemplate::id);
    if (it == lists.pptx.end()) {
      lists.pptx.push_back(std::move(record));
      return true;
    }
    // Records built from a shared entry carry no chart defaults, so the stored choice is taken
    // over instead of being lost. As a result, leaving the field empty does not clear it.
    if (!record.chart_defaults_id) record.chart_defaults_id = it->chart_defaults_id;
    *it = std::move(record);
    return true;
  });
}

// Builds the record from the shared entry and from what the bytes contain. The bytes are only
// inspected, not saved, so the caller has to put the file in place itself.
base::Status pptx_template_store_downloaded(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                            std::string_view bytes, std::optional<std::string> unsynced_copy) {
  PptxTemplate record;
  record.id = shared.id;
  record.name = shared.name;
  // The name of the file it was added from stays; a template first seen here is named after itself.
  const auto stored = pptx_template_find(app, shared.id);
  record.file_name = stored && !stored->file_name.empty() ? stored->file_name : shared.name + ".pptx";
  // A slide count that cannot be determined is stored as 0 rather than failing the sync.
  record.slides = pptx_slide_count(bytes).value_or(0);
  record.colors = pptx_theme_colors(bytes);
  record.shared_file = shared.shared_file;
  // The argument replaces whatever the shared entry held, so nullopt clears the reference to a
  // kept copy.
  record.shared_file->unsynced_copy = std::move(unsynced_copy);
  return pptx_template_upsert(app, std::move(record));
}

// Answers the package as a presentation together with its slide count. Opening it and listing its
// slides come first, so a damaged or empty file is refused even when no conversion is needed.
base::Result<std::pair<std::string, uint64_t>> pptx_set_template_content_type(std::string_view bytes) {
  auto package = pptx_file::pptx_package_open(bytes);
  if (!package) return base::fail("This file is " + package.error());
  const auto slides = BASE_TRY(pptx_file::pptx_slide_id_list(*package));
  if (slides.empty()) return base::fail("This presentation has no slides. Add at least one slide, then add it again.");
  const std::string_view types = BASE_TRY(pptx_file::pptx_package_text(*package, "[Content_Types].xml"));
  // An ordinary presentation is returned byte for byte, which keeps its checksum unchanged.
  if (types.find(kTemplateContentType) == std::string_view::npos)
    return std::pair{std::string(bytes), static_cast<uint64_t>(slides.size())};
  // The text is copied before the part is replaced, because types is only a view of the package's
  // content.
  std::string converted = replace_all(std::string(types), kTemplateContentType, kPresentationContentType);
  pptx_file::pptx_package_put(*package, "[Content_Types].xml", std::move(converted));
  std::string written = BASE_TRY(pptx_file::pptx_package_write(*package));
  return std::pair{std::move(written), static_cast<uint64_t>(slides.size())};
}

base::Result<PptxTemplate> pptx_templates_add(const platform::AppHandle& app, std::string_view name_text,
                                              std::string_view path_text) {
  // The cheap checks on name and extension run before the file is read.
  const std::string name = BASE_TRY(template_name_check(name_text));
  const std::string shown(base::trim(path_text));
  const fs::path path(shown);
  if (!pptx_or_potx(path)) return base::fail("Choose a .pptx or .potx file.");
  auto read = base::read_file_bounded(path, pptx_file::kMaxDeckFileBytes);
  if (!read) return base::fail("Hub could not read " + shown + ".");
  auto [bytes, slides] = BASE_TRY(pptx_set_template_content_type(*read));

  PptxTemplate record;
  record.id = base::uuid_v4();
  // The name is copied rather than moved because the update below still checks it against the
  // stored ones.
  record.name = name;
  record.file_name = base::path_text(path.filename());
  record.slides = slides;
  record.colors = pptx_theme_colors(bytes);
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    // The check runs on the lists being updated, not on an earlier load, so a name added in the
    // meantime is noticed.
    if (auto taken = template_name_taken(lists, name)) return base::fail(template_name_taken_message(*taken));
    lists.pptx.push_back(record);
    const fs::path file = BASE_TRY(pptx_template_file_path(app, record.id));
    // Writing inside the update lets a failed write end the update with an error instead of
    // reporting a change.
    BASE_TRY_VOID(base::write_file_atomic(file, bytes));
    return true;
  }));
  return record;
}

base::Status pptx_templates_remove(const platform::AppHandle& app, std::string_view id) {
  // Blank is not in the stored list, so without this test its removal would be answered as an
  // unsaved template.
  if (id == kBlankTemplateId) return base::fail("Blank is built in and stays available.");
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    if (std::erase_if(lists.pptx, [&](const PptxTemplate& t) { return t.id == id; }) == 0)
      return base::fail(std::string(kTemplateNotSaved));
    return true;
  }));
  // The record goes first: a file that cannot be deleted is then merely left over, while the
  // reverse order could leave a listed template without its file.
  const fs::path file = BASE_TRY(pptx_template_file_path(app, id));
  std::error_code ec;
  fs::remove(file, ec);  // a copy already gone does not matter
  return {};
}

base::Status pptx_templates_open(const platform::AppHandle& app, std::string_view id) {
  const PptxTemplate t = BASE_TRY(pptx_template_find(app, id));
  if (t.builtin) return base::fail("Blank is built in. Create a copy to edit it.");
  const fs::path file = BASE_TRY(pptx_template_file_path(app, t.id));
  std::error_code ec;
  // With the error code form, a path that cannot be examined gives false and is reported as
  // missing instead of throwing.
  if (!fs::is_regular_file(file, ec)) return base::fail(template_copy_missing(t.name));
  return template_hooks().open_with_default_app(base::path_text(file));
}

std::optional<std::string> pptx_templates_pick(const platform::AppHandle& app) {
  platform::FileDialog dialog;
  dialog.kind = platform::DialogKind::OpenFile;
  dialog.filters = {{"PowerPoint presentation or template", {"pptx", "potx"}}};
  auto picked = app.file_dialog_blocking(std::move(dialog));
  // A failed dialog and one closed without a choice look the same to the caller.
  // pptx_templates_add checks the extension again, since it takes its path as plain text.
  if (!picked || picked->empty()) return std::nullopt;
  return std::move(picked->front());
}

}  // namespace pelnor::templates
