#include "templates/template_store.h"

#include <algorithm>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "platform/shell/app.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_theme_colors.h"

namespace pelnor::templates {

TemplateStore::TemplateStore(base::Result<std::filesystem::path> folder, TemplateLists lists)
    : folder_(std::move(folder)), lists_(std::move(lists)) {}

base::Result<TemplateLists> TemplateStore::load() {
  std::lock_guard lock(lists_mutex_);
  return lists_;
}

base::Status TemplateStore::save(const TemplateLists& lists) {
  std::lock_guard lock(lists_mutex_);
  lists_ = lists;
  return {};
}

namespace {

std::vector<TemplateRef> refs_of(const std::vector<GoogleTemplate>& list) {
  std::vector<TemplateRef> out;
  out.reserve(list.size());
  for (const auto& t : list) out.push_back({t.name, t.space});
  return out;
}

}  // namespace

base::Result<std::vector<TemplateRef>> TemplateStore::slide_templates_load() { return refs_of(BASE_TRY(load()).slides); }

base::Result<std::vector<TemplateRef>> TemplateStore::doc_templates_load() { return refs_of(BASE_TRY(load()).docs); }

void TemplateStore::record_origin(std::string path, std::string kind, std::string template_id) {
  std::lock_guard lock(lists_mutex_);
  std::erase_if(origins_, [&](const TemplateOrigin& o) { return o.path == path; });
  origins_.push_back({std::move(path), std::move(kind), std::move(template_id)});
}

std::vector<TemplateOrigin> TemplateStore::origins() const {
  std::lock_guard lock(lists_mutex_);
  return origins_;
}

TemplateStore& template_store(const platform::AppHandle& app) {
  if (auto store = app.try_state<TemplateStore>()) return *store;
  auto folder = app::app_data_dir();
  auto made = std::make_shared<TemplateStore>(folder ? base::Result<std::filesystem::path>(*folder / "templates")
                                                     : base::fail(folder.error()));
  platform::AppHandle handle = app;
  handle.manage<TemplateStore>(made);  // a store managed meanwhile by another thread wins
  return *app.try_state<TemplateStore>();
}

PptxTemplate blank_pptx_template() {
  PptxTemplate t;
  t.id = std::string(kBlankTemplateId);
  t.name = std::string(kBlankTemplateName);
  t.slides = 1;
  t.builtin = true;
  t.colors = blank_theme_accents();
  return t;
}

base::Result<std::vector<PptxTemplate>> pptx_templates_load(const platform::AppHandle& app) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  std::vector<PptxTemplate> out;
  out.reserve(lists.pptx.size() + 1);
  out.push_back(blank_pptx_template());
  out.insert(out.end(), lists.pptx.begin(), lists.pptx.end());
  return out;
}

base::Result<PptxTemplate> pptx_template_find(const platform::AppHandle& app, std::string_view id) {
  for (auto& t : BASE_TRY(pptx_templates_load(app))) {
    if (t.id == id) return std::move(t);
  }
  return base::fail(std::string(kTemplateNotSaved));
}

base::Result<std::filesystem::path> pptx_template_file_path(const platform::AppHandle& app, std::string_view id) {
  const auto folder = BASE_TRY(template_store(app).folder());
  // Ids come from the store and the account service; one that could leave the folder is refused.
  if (!template_id_valid(id)) return base::fail("\"" + std::string(id) + "\" is not a template id.");
  return folder / (std::string(id) + ".pptx");
}

base::Status pptx_templates_prune_shared(const platform::AppHandle& app, const std::vector<std::string>& keep) {
  TemplateStore& store = template_store(app);
  std::vector<std::string> removed;
  {
    std::lock_guard lock(store.mutex());
    TemplateLists lists = BASE_TRY(store.load());
    std::erase_if(lists.pptx, [&](const PptxTemplate& t) {
      const bool drop = t.shared_file.has_value() && std::ranges::find(keep, t.id) == keep.end();
      if (drop) removed.push_back(t.id);
      return drop;
    });
    if (removed.empty()) return {};
    BASE_TRY_VOID(store.save(lists));
  }
  for (const auto& id : removed) {
    const auto path = BASE_TRY(pptx_template_file_path(app, id));
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a file already gone or locked does not matter
  }
  return {};
}

base::Status pptx_template_store_downloaded(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                            std::string_view bytes, std::optional<std::string> unsynced_copy) {
  PptxTemplate record;
  record.id = shared.id;
  record.name = shared.name;
  record.file_name = shared.id + ".pptx";
  record.slides = pptx_slide_count(bytes).value_or(0);
  record.colors = pptx_theme_colors(bytes);
  record.shared_file = shared.shared_file;
  record.shared_file->unsynced_copy = std::move(unsynced_copy);

  TemplateStore& store = template_store(app);
  std::lock_guard lock(store.mutex());
  TemplateLists lists = BASE_TRY(store.load());
  const auto it = std::ranges::find(lists.pptx, shared.id, &PptxTemplate::id);
  if (it == lists.pptx.end()) {
    lists.pptx.push_back(std::move(record));
  } else {
    record.chart_defaults_id = it->chart_defaults_id;
    *it = std::move(record);
  }
  return store.save(lists);
}

std::vector<GoogleTemplate> google_templates_unshared(const platform::AppHandle& app) {
  std::vector<GoogleTemplate> out;
  const auto lists = template_store(app).load();
  if (!lists) return out;
  for (const auto* list : {&lists->slides, &lists->docs}) {
    for (const auto& t : *list) {
      if (!t.space) out.push_back(t);
    }
  }
  return out;
}

namespace {

GoogleTemplate from_space(const SpaceTemplate& s) {
  GoogleTemplate t;
  t.kind = s.kind;
  t.id = s.id;
  t.name = s.name;
  t.file_id = s.file_id;
  t.url = s.url;
  t.chart_defaults_id = s.chart_defaults_id;
  t.space = s.space;
  t.inherited_chart_defaults_id = s.inherited_chart_defaults_id;
  t.can_edit = s.can_edit;
  t.version = s.version;
  t.guide_version = s.guide_version;
  return t;
}

std::vector<GoogleTemplate> merged(std::string_view kind, const std::vector<SpaceTemplate>& listed,
                                   const std::vector<GoogleTemplate>& stored, const std::vector<std::string>& failed) {
  std::vector<GoogleTemplate> out;
  for (const auto& s : listed) {
    if (s.kind == kind) out.push_back(from_space(s));
  }
  for (const auto& t : stored) {
    if (!t.space && std::ranges::find(failed, t.id) != failed.end()) out.push_back(t);
  }
  return out;
}

}  // namespace

base::Status google_templates_merge_shared(const platform::AppHandle& app, const std::vector<SpaceTemplate>& listed,
                                           const std::vector<std::string>& failed_ids) {
  TemplateStore& store = template_store(app);
  std::lock_guard lock(store.mutex());
  TemplateLists lists = BASE_TRY(store.load());
  lists.slides = merged("gslides", listed, lists.slides, failed_ids);
  lists.docs = merged("gdocs", listed, lists.docs, failed_ids);
  return store.save(lists);
}

base::Result<std::vector<TemplateEntry>> templates_all_kinds(const platform::AppHandle& app) {
  const TemplateLists lists = BASE_TRY(template_store(app).load());
  std::vector<TemplateEntry> out;
  for (const auto* list : {&lists.slides, &lists.docs}) {
    for (const auto& t : *list) out.push_back({t.kind, t.id, t.name, t.space.has_value(), t.guide_version});
  }
  for (const auto& t : lists.pptx) {
    const auto& f = t.shared_file;
    out.push_back({"pptx", t.id, t.name, f.has_value(), f ? f->guide_version : 0});
  }
  return out;
}

base::Result<std::string> office_file_template_copy(const platform::AppHandle& app, std::string_view kind,
                                                    std::string_view id) {
  const std::string_view wanted = kind == "xlsx" ? "xlsx" : "docx";
  TemplateStore& store = template_store(app);
  const TemplateLists lists = BASE_TRY(store.load());
  const auto it = std::ranges::find_if(lists.office, [&](const OfficeTemplate& t) {
    return t.kind == wanted && t.id == id;
  });
  if (it == lists.office.end()) return base::fail(std::string(kTemplateNotSaved));
  const auto missing = "Hub's copy of \"" + it->name + "\" is missing. Remove it and add the file again.";
  const auto folder = store.folder();
  const std::filesystem::path name(it->file_name);
  if (!folder || name.empty() || name.has_parent_path() || name.is_absolute()) return base::fail(missing);
  auto bytes = base::read_file(*folder / name, 512ull << 20);
  if (!bytes) return base::fail(missing);
  return std::move(*bytes);
}

TemplateSource& template_source() {
  static ListTemplateSource none;
  return none;
}

}  // namespace pelnor::templates
