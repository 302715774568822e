#pragma once
// The template store: the Google Slides and Docs templates, the PowerPoint templates and the
// Word and Excel templates the Hub keeps, with their files in one templates folder. The
// application reads it through the managed `TemplateStore` of its handle; when none is
// managed, a store that starts empty (records kept in memory, files in the app data folder's
// "templates") stands in. Tests manage their own store over a temporary folder and may
// subclass it to make loading or saving fail.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/shell/fwd.h"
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

// The process-wide source.
TemplateSource& template_source();

inline constexpr std::string_view kBlankTemplateId = "blank";
inline constexpr std::string_view kBlankTemplateName = "Blank";
inline constexpr std::string_view kTemplateNotSaved = "That template is no longer saved.";

struct PptxTemplate {
  std::string id;
  std::string name;
  std::string file_name;  // "{id}.pptx" in the templates folder; empty for the built-in Blank
  uint64_t slides = 0;
  bool builtin = false;
  std::vector<std::string> colors;  // theme accents, "#RRGGBB"
  std::optional<std::string> chart_defaults_id;
  std::optional<SharedFile> shared_file;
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

// A Word ("docx") or Excel ("xlsx") template; its file is `file_name` in the templates folder.
struct OfficeTemplate {
  std::string kind;
  std::string id;
  std::string name;
  std::string file_name;
};

// Any template, as the guide sync sees it.
struct TemplateEntry {
  std::string kind;  // "gslides", "gdocs" or "pptx"
  std::string id;
  std::string name;
  bool shared = false;  // belongs to a space
  uint64_t guide_version = 0;
};

// A file made from a template.
struct TemplateOrigin {
  std::string path;
  std::string kind;  // "pptx", "docx" or "xlsx"
  std::string template_id;
};

struct TemplateLists {
  std::vector<GoogleTemplate> slides;
  std::vector<GoogleTemplate> docs;
  std::vector<PptxTemplate> pptx;  // without the built-in Blank
  std::vector<OfficeTemplate> office;
};

// Also the source of the Google template names that the project links show.
class TemplateStore : public TemplateSource {
 public:
  // `folder`: the templates folder, or the reason it is unknown.
  explicit TemplateStore(base::Result<std::filesystem::path> folder, TemplateLists lists = {});
  ~TemplateStore() override = default;
  TemplateStore(const TemplateStore&) = delete;
  TemplateStore& operator=(const TemplateStore&) = delete;

  base::Result<std::filesystem::path> folder() const { return folder_; }

  virtual base::Result<TemplateLists> load();
  virtual base::Status save(const TemplateLists& lists);

  base::Result<std::vector<TemplateRef>> slide_templates_load() override;
  base::Result<std::vector<TemplateRef>> doc_templates_load() override;

  // Serialises read-change-write sequences of the operations below.
  std::mutex& mutex() { return mutex_; }

  // Which template each file made here came from (kept for this run of the program).
  void record_origin(std::string path, std::string kind, std::string template_id);
  std::vector<TemplateOrigin> origins() const;

 private:
  base::Result<std::filesystem::path> folder_;
  mutable std::mutex lists_mutex_;
  TemplateLists lists_;
  std::vector<TemplateOrigin> origins_;
  std::mutex mutex_;
};

// The managed store of the application, or the stand-in (made on first use).
TemplateStore& template_store(const platform::AppHandle& app);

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
// gives none.
std::vector<GoogleTemplate> google_templates_unshared(const platform::AppHandle& app);
// Replaces the shared Google templates with `listed` (kinds "gslides" and "gdocs", in order);
// the unshared ones whose id is in `failed_ids` follow; other unshared ones are dropped.
base::Status google_templates_merge_shared(const platform::AppHandle& app, const std::vector<SpaceTemplate>& listed,
                                           const std::vector<std::string>& failed_ids);
// Google Slides, Google Docs, then PowerPoint templates (the built-in Blank left out).
base::Result<std::vector<TemplateEntry>> templates_all_kinds(const platform::AppHandle& app);

// The bytes of a Word ("docx", any kind but "xlsx") or Excel ("xlsx") template's file.
base::Result<std::string> office_file_template_copy(const platform::AppHandle& app, std::string_view kind,
                                                    std::string_view id);

}  // namespace pelnor::templates
