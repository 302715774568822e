/*
 * Loads, changes and saves the template lists, and keeps the files on disk and the shared
 * templates in step with them. Changes go through template_store_update, which holds the store's
 * lock from load to save. A sharing sync first calls google_templates_unshared, which notes the
 * ids it hands out, and later google_templates_merge_shared, which uses those ids to decide which
 * personal templates stay. The application owns the store, and a weakly held application feeds the
 * process-wide template source.
 */
#include "templates/template_store.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "app/app_paths.h"
#include "platform/shell/app.h"
#include "templates/template_file.h"

namespace pelnor::templates {

// Empty lists write nothing, so opening a store this way leaves an existing file untouched. A
// folder that could not be found is kept as an error and comes back from each load or save.
TemplateStore::TemplateStore(base::Result<std::filesystem::path> folder, TemplateLists lists)
    : folder_(std::move(folder)) {
  // A store handed its first lists starts from them (tests, and stores seeded by their caller).
  const bool seeded = !lists.slides.empty() || !lists.docs.empty() || !lists.pptx.empty() || !lists.office.empty() ||
                      lists.blank_chart_defaults_id || !lists.origins.empty();
  if (seeded) (void)TemplateStore::save(lists);
}

// The lists stand beside the templates folder, not in it: a folder "data/templates" puts the file
// in "data". The sweep of the folder therefore does not meet it.
base::Result<std::filesystem::path> TemplateStore::file_path() const {
  const auto folder = BASE_TRY(folder_);
  return folder.parent_path() / kTemplateStoreFileName;
}

base::Result<TemplateLists> TemplateStore::load() { return template_store_read(BASE_TRY(file_path())); }

base::Status TemplateStore::save(const TemplateLists& lists) {
  return template_store_write(BASE_TRY(file_path()), lists);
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

// Creates the store on first use. The last line asks the application again instead of returning
// the new one, so callers racing here share one store and one lock. The reference is good only
// while the application keeps that store.
TemplateStore& template_store(const platform::AppHandle& app) {
  if (auto store = app.try_state<TemplateStore>()) return *store;
  auto folder = app::app_data_dir();
  auto made = std::make_shared<TemplateStore>(folder ? base::Result<std::filesystem::path>(*folder / "templates")
                                                     : base::fail(folder.error()));
  platform::AppHandle handle = app;
  handle.manage<TemplateStore>(made);  // a store managed meanwhile by another thread wins
  return *app.try_state<TemplateStore>();
}

std::size_t template_copies_sweep(const platform::AppHandle& app, std::chrono::seconds min_age) {
  // The managed store when there is one; otherwise one over the app data folder that is not
  // managed, so that a store the application manages later still wins.
  std::shared_ptr<TemplateStore> store = app.try_state<TemplateStore>();
  if (!store) {
    auto data = app::app_data_dir();
    store = std::make_shared<TemplateStore>(data ? base::Result<std::filesystem::path>(*data / "templates")
                                                 : base::fail(data.error()));
  }
  return template_copies_sweep(*store, min_age);
}

// Deletes template copies that no list names, and returns how many went. A file goes only when its
// extension is one of three, its id is valid, it is unlisted, and it is at least min_age old.
std::size_t template_copies_sweep(TemplateStore& store, std::chrono::seconds min_age) {
  const auto folder = store.folder();
  const auto file = store.file_path();
  if (!folder || !file) return 0;
  // Under the store's lock: a template being added writes its copy before the store lists it.
  std::lock_guard lock(store.mutex());
  const std::optional<TemplateLists> lists = template_store_read_known(*file);
  // Without lists each copy would look unlisted, so nothing is deleted.
  if (!lists) return 0;
  // Office templates must match in kind as well, so an Excel template with id "a1" does not
  // protect "a1.docx".
  const auto listed = [&](std::string_view id, std::string_view extension) {
    if (extension == "pptx") return std::ranges::any_of(lists->pptx, [&](const PptxTemplate& t) { return t.id == id; });
    return std::ranges::any_of(lists->office,
                               [&](const OfficeTemplate& t) { return t.id == id && t.kind == extension; });
  };
  std::size_t removed = 0;
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // The error_code forms keep a folder that is missing or fails midway from throwing; the loop
  // just ends.
  for (std::filesystem::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The last dot splits the name: "a.b.pptx" gives id "a.b" and extension "pptx".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string_view id = std::string_view(name).substr(0, dot);
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension != "pptx" && extension != "docx" && extension != "xlsx") continue;
    if (!template_id_valid(id) || listed(id, extension)) continue;
    std::error_code fe;
    if (!it->is_regular_file(fe) || fe) continue;
    const auto written = std::filesystem::last_write_time(it->path(), fe);
    // With a min_age of 60 seconds, a file written 20 seconds ago stays. One dated in the future
    // has a negative age and stays too.
    if (fe || now - written < min_age) continue;
    if (std::filesystem::remove(it->path(), fe) && !fe) ++removed;
  }
  return removed;
}

// The lock spans load, change and save, so two updates cannot overwrite each other's work. The
// change runs under that lock; when it returns false or an error, the file is not written.
base::Status template_store_update(const platform::AppHandle& app, const TemplateChange& change) {
  TemplateStore& store = template_store(app);
  std::lock_guard lock(store.mutex());
  TemplateLists lists = BASE_TRY(store.load());
  if (!BASE_TRY(change(lists))) return {};
  return store.save(lists);
}

// Drops the shared PowerPoint templates whose ids are not in keep; those without a shared_file are
// left alone. With keep {a} and stored a and b shared, c not, only b goes.
base::Status pptx_templates_prune_shared(const platform::AppHandle& app, const std::vector<std::string>& keep) {
  std::vector<std::string> removed;
  BASE_TRY_VOID(template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    std::erase_if(lists.pptx, [&](const PptxTemplate& t) {
      const bool drop = t.shared_file.has_value() && std::ranges::find(keep, t.id) == keep.end();
      if (drop) removed.push_back(t.id);
      return drop;
    });
    return !removed.empty();
  }));
  // Files go only after the lists are saved, so a failed save leaves no listed template without
  // its file. A copy that stays behind is unlisted, which the sweep can pick up later.
  for (const auto& id : removed) {
    const auto path = BASE_TRY(pptx_template_file_path(app, id));
    std::error_code ec;
    std::filesystem::remove(path, ec);  // a file already gone or locked does not matter
  }
  return {};
}

namespace {

// The upload candidates of the running sync (one runs at a time): the merge keeps the user's own
// templates that were saved after they were taken, since those were never offered for upload.
struct SyncCandidates {
  std::mutex mutex;
  std::vector<std::string> ids;
};

SyncCandidates& sync_candidates() {
  static SyncCandidates candidates;
  return candidates;
}

}  // namespace

// Starts a sync by returning the personal templates of both Google kinds. Their ids replace those
// of the previous run. If the store cannot be read, both the result and the ids are empty, and the
// merge then keeps the personal templates it finds.
std::vector<GoogleTemplate> google_templates_unshared(const platform::AppHandle& app) {
  std::vector<GoogleTemplate> out;
  const auto lists = template_store(app).load();
  if (lists) {
    for (const auto* list : {&lists->slides, &lists->docs}) {
      for (const auto& t : *list) {
        if (!t.space) out.push_back(t);
      }
    }
  }
  std::lock_guard lock(sync_candidates().mutex);
  sync_candidates().ids.clear();
  for (const auto& t : out) sync_candidates().ids.push_back(t.id);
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

// Shared templates come only from listed, so a stored one that is no longer listed disappears. A
// personal one stays if its upload failed or it was never a candidate. With candidates p1 and p2,
// failed p2, and stored p1, p2 and p3, p1 is dropped while p2 and p3 stay.
std::vector<GoogleTemplate> merged(std::string_view kind, const std::vector<SpaceTemplate>& listed,
                                   const std::vector<GoogleTemplate>& stored, const std::vector<std::string>& failed,
                                   const std::vector<std::string>& candidates) {
  std::vector<GoogleTemplate> out;
  for (const auto& s : listed) {
    if (s.kind == kind) out.push_back(from_space(s));
  }
  const auto among = [](const std::vector<std::string>& ids, const std::string& id) {
    return std::ranges::find(ids, id) != ids.end();
  };
  for (const auto& t : stored) {
    if (!t.space && (among(failed, t.id) || !among(candidates, t.id))) out.push_back(t);
  }
  return out;
}

}  // namespace

base::Status google_templates_merge_shared(const platform::AppHandle& app, const std::vector<SpaceTemplate>& listed,
                                           const std::vector<std::string>& failed_ids) {
  std::vector<std::string> candidates;
  {
    // Taken in a scope of its own, so this lock is released before the store's lock is acquired.
    std::lock_guard lock(sync_candidates().mutex);
    candidates = std::move(sync_candidates().ids);
    // A moved-from vector has no promised content, so it is cleared. A second merge without a new
    // sync start then drops no personal template.
    sync_candidates().ids.clear();
  }
  // Both lists change in one update, so they are saved together or not at all.
  return template_store_update(app, [&](TemplateLists& lists) -> base::Result<bool> {
    lists.slides = merged("gslides", listed, lists.slides, failed_ids, candidates);
    lists.docs = merged("gdocs", listed, lists.docs, failed_ids, candidates);
    return true;
  });
}

namespace {

// Reads the store of the installed application; empty lists before it is installed or after it
// went away.
class InstalledStoreSource final : public TemplateSource {
 public:
  void install(const platform::AppHandle& app) {
    std::lock_guard lock(mutex_);
    // Held weakly, so this process-long object does not keep the application alive. A later
    // install replaces the earlier one.
    app_ = app.weak();
  }
  base::Result<std::vector<TemplateRef>> slide_templates_load() override {
    auto app = application();
    if (!app) return std::vector<TemplateRef>();
    return template_store(*app).slide_templates_load();
  }
  base::Result<std::vector<TemplateRef>> doc_templates_load() override {
    auto app = application();
    if (!app) return std::vector<TemplateRef>();
    return template_store(*app).doc_templates_load();
  }

 private:
  // Turns the weak handle into a strong one, which keeps the application alive while the caller
  // loads. The mutex covers only this step, not the file read.
  std::optional<platform::AppHandle> application() {
    std::lock_guard lock(mutex_);
    if (auto app = app_.lock()) return *app;
    return std::nullopt;
  }
  std::mutex mutex_;
  platform::WeakAppHandle app_;
};

InstalledStoreSource& installed_source() {
  static InstalledStoreSource source;
  return source;
}

}  // namespace

TemplateSource& template_source() { return installed_source(); }

void template_source_install(const platform::AppHandle& app) { installed_source().install(app); }

}  // namespace pelnor::templates
