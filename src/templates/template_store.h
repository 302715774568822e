#pragma once
// The template store: the Google Slides and Docs templates, the PowerPoint templates, the Word
// and Excel templates and the "made from" records, kept in "slide-templates.json" beside the
// templates folder that holds the template files. The application reads it through the managed
// `TemplateStore` of its handle; when none is managed, one over the app data folder is made on
// first use. Tests manage their own store over a temporary folder and may subclass it to make
// loading or saving fail.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/origin.h"
#include "templates/shared_file.h"
#include "templates/template_space.h"

namespace pelnor::templates {

// Where the project links read the Google Slides and Docs templates: their names and the space
// each is shared in.
struct TemplateRef {
  std::string name;
  std::optional<TemplateSpace> space;
};

class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  virtual base::Result<std::vector<TemplateRef>> slide_templates_load() = 0;
  virtual base::Result<std::vector<TemplateRef>> doc_templates_load() = 0;
};

// A source with fixed lists (the stand-in has empty ones; tests give their own).
class ListTemplateSource : public TemplateSource {
 public:
  ListTemplateSource() = default;
  ListTemplateSource(std::vector<TemplateRef> slides, std::vector<TemplateRef> docs)
      : slides_(std::move(slides)), docs_(std::move(docs)) {}
  base::Result<std::vector<TemplateRef>> slide_templates_load() override { return slides_; }
  base::Result<std::vector<TemplateRef>> doc_templates_load() override { return docs_; }

 private:
  std::vector<TemplateRef> slides_;
  std::vector<TemplateRef> docs_;
};

// The process-wide source: the template store of the installed application (empty lists until
// one is installed).
TemplateSource& template_source();
void template_source_install(const platform::AppHandle& app);

inline constexpr std::string_view kBlankTemplateId = "blank";
inline constexpr std::string_view kBlankTemplateName = "Blank";
inline constexpr std::string_view kTemplateNotSaved = "That template is no longer saved.";

struct PptxTemplate {
  std::string id;
  std::string name;
  std::string file_name;  // the file it was added from; its copy is "{id}.pptx" in the templates folder
  uint64_t slides = 0;
  bool builtin = false;
  std::vector<std::string> colors;  // theme accents, "#RRGGBB"
  std::optional<std::string> chart_defaults_id;
  std::optional<SharedFile> shared_file;
  bool operator==(const PptxTemplate&) const = default;
};

// A Google Slides ("gslides") or Google Docs ("gdocs") template. `space` is set for a template
// that a sharing space lists.
struct GoogleTemplate {
  std::string kind;
  std::string id;
  std::string name;
  std::string file_id;  // the presentation or document id
  std::string url;
  std::optional<std::string> chart_defaults_id;
  std::optional<TemplateSpace> space;
  std::optional<std::string> inherited_chart_defaults_id;
  bool can_edit = true;
  uint64_t version = 0;
  uint64_t guide_version = 0;
};

// One template as a sharing space lists it (built by the sharing sync).
struct SpaceTemplate {
  std::string kind;
  std::string id;
  std::string name;
  std::string file_id;
  std::string url;
  std::optional<std::string> chart_defaults_id;
  TemplateSpace space;
  std::optional<std::string> inherited_chart_defaults_id;
  bool can_edit = false;
  uint64_t version = 0;
  uint64_t guide_version = 0;
};

// A Word ("docx") or Excel ("xlsx") template; its file is "{id}.{kind}" in the templates folder,
// `file_name` the name of the file it was added from.
struct OfficeTemplate {
  std::string kind;
  std::string id;
  std::string name;
  std::string file_name;
  bool operator==(const OfficeTemplate&) const = default;
};

// The whole store file: "google_slides", "google_docs", "powerpoint", "excel" and "word" (the
// last two kept in `office`, each kind in its own order), "blank_chart_defaults_id" and
// "origins" (at most kMaxOrigins, oldest first).
struct TemplateLists {
  std::vector<GoogleTemplate> slides;
  std::vector<GoogleTemplate> docs;
  std::vector<PptxTemplate> pptx;  // without the built-in Blank
  std::vector<OfficeTemplate> office;
  std::optional<std::string> blank_chart_defaults_id;
  std::vector<Origin> origins;
};

inline constexpr std::size_t kMaxOrigins = 400;
inline constexpr std::string_view kTemplateStoreFileName = "slide-templates.json";

// Also the source of the Google template names that the project links show.
class TemplateStore : public TemplateSource {
 public:
  // `folder`: the templates folder, or the reason it is unknown.
  explicit TemplateStore(base::Result<std::filesystem::path> folder, TemplateLists lists = {});
  ~TemplateStore() override = default;
  TemplateStore(const TemplateStore&) = delete;
  TemplateStore& operator=(const TemplateStore&) = delete;

  // The templates folder (not created here).
  base::Result<std::filesystem::path> folder() const { return folder_; }
  // "slide-templates.json" beside the templates folder.
  base::Result<std::filesystem::path> file_path() const;

  // The store as the file holds it; a missing, unreadable or unparseable file reads as the
  // empty store and is left as it is.
  virtual base::Result<TemplateLists> load();
  // Writes the whole store atomically (the folder created when missing). A file that exists
  // but cannot be parsed is first kept aside; errors: "Could not store templates: <why>".
  virtual base::Status save(const TemplateLists& lists);

  base::Result<std::vector<TemplateRef>> slide_templates_load() override;
  base::Result<std::vector<TemplateRef>> doc_templates_load() override;

  // Serialises read-change-write cycles (`template_store_update`).
  std::mutex& mutex() { return mutex_; }

 private:
  base::Result<std::filesystem::path> folder_;
  std::mutex mutex_;
};

// One read-change-write cycle under the store's lock: `change` works on what was read and says
// whether it changed anything; only then is the store written. Never hold it across a dialog
// or a network call. Errors: the load's, the change's, the save's.
using TemplateChange = std::function<base::Result<bool>(TemplateLists&)>;
base::Status template_store_update(const platform::AppHandle& app, const TemplateChange& change);

// The managed store of the application, or the stand-in (made on first use).
TemplateStore& template_store(const platform::AppHandle& app);

// Removes the template copies ("{id}.pptx", "{id}.docx", "{id}.xlsx") that no template of the
// store lists and that were last written at least `min_age` ago: what a Hub killed while adding a
// template left. Nothing is removed when the store file cannot be read (it may list them). Gives
// how many were removed.
std::size_t template_copies_sweep(const platform::AppHandle& app,
                                  std::chrono::seconds min_age = std::chrono::hours(1));
// The same over one store.
std::size_t template_copies_sweep(TemplateStore& store, std::chrono::seconds min_age = std::chrono::hours(1));

// The built-in Blank as a template record (one slide, its theme's accents).
PptxTemplate blank_pptx_template();

// The PowerPoint templates, the built-in Blank first.
base::Result<std::vector<PptxTemplate>> pptx_templates_load(const platform::AppHandle& app);
// The stored template with exactly this id, or "That template is no longer saved.".
base::Result<PptxTemplate> pptx_template_find(const platform::AppHandle& app, std::string_view id);
// "{id}.pptx" in the templates folder.
base::Result<std::filesystem::path> pptx_template_file_path(const platform::AppHandle& app, std::string_view id);
// Removes every shared PowerPoint template whose id is not in `keep`, then deletes their files.
base::Status pptx_templates_prune_shared(const platform::AppHandle& app, const std::vector<std::string>& keep);
// Inserts or replaces the template with the shared template's id, recording its shared file
// with `unsynced_copy`, its slide count and theme colours read from `bytes`; an existing
// template keeps its chart-defaults id.
base::Status pptx_template_store_downloaded(const platform::AppHandle& app, const SharedPptxTemplate& shared,
                                            std::string_view bytes, std::optional<std::string> unsynced_copy);

// The Google Slides, then Google Docs templates that belong to no space; an unreadable store
// gives none. They are remembered as the running sync's upload candidates.
std::vector<GoogleTemplate> google_templates_unshared(const platform::AppHandle& app);
// Replaces the shared Google templates with `listed` (kinds "gslides" and "gdocs", in order);
// the unshared ones follow when their upload failed (`failed_ids`) or they were not among the
// sync's candidates (saved meanwhile); the other unshared ones were uploaded and are dropped.
base::Status google_templates_merge_shared(const platform::AppHandle& app, const std::vector<SpaceTemplate>& listed,
                                           const std::vector<std::string>& failed_ids);


}  // namespace pelnor::templates
