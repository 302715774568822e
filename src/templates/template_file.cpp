/*
 * Converts between the JSON text of the template store and TemplateLists, and reads and replaces
 * the file that holds it. Parsing goes through a struct shaped like the file's keys and then
 * regroups it: Slides and Docs entries become GoogleTemplate records, while the Excel and Word
 * lists merge into one office list told apart by kind. Writing undoes that grouping. The two
 * readers share the same parse and differ in how they show a failure. The writer parses the file
 * already on disk before replacing it, so content it cannot read is moved aside first.
 */
#include "templates/template_file.h"

#include <cerrno>
#include <system_error>

#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/json_record.h"
#include "templates/template_records.h"

namespace pelnor::templates {

namespace json = base::json;

namespace {

// A store file larger than this is not a store the Hub wrote.
constexpr std::uint64_t kTemplateFileMaxStoreBytes = 256ull << 20;
constexpr std::string_view kTemplateFileStoreError = "Could not store templates: ";

// The file as its keys stand.
struct TemplateFileStoreFile {
  std::vector<SlideTemplate> google_slides;
  std::vector<PptxTemplate> powerpoint;
  std::vector<DocTemplate> google_docs;
  // Excel and Word entries share one type; template_file_parse sets their kind from the key they
  // were listed under.
  std::vector<OfficeTemplate> excel;
  std::vector<OfficeTemplate> word;
  std::optional<std::string> blank_chart_defaults_id;
  std::vector<Origin> origins;
};

base::Result<TemplateFileStoreFile> json_read(json::Source& in, json::Tag<TemplateFileStoreFile>) {
  using json::Presence;
  // Built once, on the first call, and shared by later reads.
  static const auto record =
      json::Record<TemplateFileStoreFile>("File")
          .optional("google_slides", &TemplateFileStoreFile::google_slides, Presence::optional_trailing)
          .optional("powerpoint", &TemplateFileStoreFile::powerpoint, Presence::optional_trailing)
          .optional("google_docs", &TemplateFileStoreFile::google_docs, Presence::optional_trailing)
          .optional("excel", &TemplateFileStoreFile::excel, Presence::optional_trailing)
          .optional("word", &TemplateFileStoreFile::word, Presence::optional_trailing)
          .optional("blank_chart_defaults_id", &TemplateFileStoreFile::blank_chart_defaults_id, Presence::optional_trailing)
          .optional("origins", &TemplateFileStoreFile::origins, Presence::optional_trailing);
  return record.read(in);
}

// Slide and doc templates carry the same fields except for the file id, which each names
// differently, so the caller passes that one in.
template <class T>
GoogleTemplate google_of(const T& t, std::string kind, const std::string& file_id) {
  GoogleTemplate g;
  g.kind = std::move(kind);
  g.id = t.id;
  g.name = t.name;
  g.file_id = file_id;
  g.url = t.url;
  g.chart_defaults_id = t.chart_defaults_id;
  g.space = t.shared.space;
  g.inherited_chart_defaults_id = t.shared.inherited_chart_defaults_id;
  g.can_edit = t.shared.can_edit;
  g.version = t.shared.version;
  g.guide_version = t.shared.guide_version;
  return g;
}

}  // namespace

base::Result<TemplateLists> template_file_parse(std::string_view text) {
  auto in = json::text_source(text, {.max_depth = kStoredRecordDepth});
  TemplateFileStoreFile file = BASE_TRY(json_read(*in, json::Tag<TemplateFileStoreFile>{}));
  // Must follow the read: the record ends at its closing brace, and this is what rejects further
  // text after it.
  BASE_TRY_VOID(in->finish());
  TemplateLists lists;
  for (const auto& t : file.google_slides) lists.slides.push_back(google_of(t, "gslides", t.presentation_id));
  for (const auto& t : file.google_docs) lists.docs.push_back(google_of(t, "gdocs", t.document_id));
  lists.pptx = std::move(file.powerpoint);
  // Excel goes in before Word, so a list holding a docx and then an xlsx comes back from a write
  // and a read with the xlsx first. Order within one kind is kept. The kind is overwritten
  // whatever the entry held.
  for (auto& t : file.excel) {
    t.kind = "xlsx";
    lists.office.push_back(std::move(t));
  }
  for (auto& t : file.word) {
    t.kind = "docx";
    lists.office.push_back(std::move(t));
  }
  lists.blank_chart_defaults_id = std::move(file.blank_chart_defaults_id);
  lists.origins = std::move(file.origins);
  return lists;
}

std::string template_file_text(const TemplateLists& lists) {
  json::OrderedJson out = json::OrderedJson::object();
  // Keys come out in the order they are added here. Each list is filled before the next key is
  // added, because adding a key to an ordered object may move the values already in it and leave
  // the reference dangling.
  auto& slides = out["google_slides"] = json::OrderedJson::array();
  for (const auto& g : lists.slides) slides.push_back(slide_template_to_json(slide_template_of(g)));
  out["powerpoint"] = records_to_json(lists.pptx, pptx_template_to_json);
  auto& docs = out["google_docs"] = json::OrderedJson::array();
  for (const auto& g : lists.docs) docs.push_back(doc_template_to_json(doc_template_of(g)));
  for (const char* kind : {"xlsx", "docx"}) {
    // The loop variable is a plain char pointer; the string_view makes this a comparison of text
    // instead of addresses.
    auto& list = out[kind == std::string_view("xlsx") ? "excel" : "word"] = json::OrderedJson::array();
    for (const auto& t : lists.office)
      if (t.kind == kind) list.push_back(office_template_to_json(t));
  }
  // The five lists are written even when empty; these last two keys appear only when they hold
  // something.
  if (lists.blank_chart_defaults_id) out["blank_chart_defaults_id"] = *lists.blank_chart_defaults_id;
  if (!lists.origins.empty()) out["origins"] = records_to_json(lists.origins, origin_to_json);
  return json::write(out, json::Style::pretty);
}

TemplateLists template_store_read(const std::filesystem::path& path) {
  auto bytes = base::read_file_bounded(path, kTemplateFileMaxStoreBytes);
  // Missing, too large and unreadable all look the same to the caller here. Use
  // template_store_read_known where the difference matters.
  if (!bytes) return {};
  auto lists = template_file_parse(*bytes);
  return lists ? std::move(*lists) : TemplateLists{};
}

std::optional<TemplateLists> template_store_read_known(const std::filesystem::path& path) {
  auto bytes = base::read_file_bounded(path, kTemplateFileMaxStoreBytes);
  if (bytes) {
    auto lists = template_file_parse(*bytes);
    if (!lists) return std::nullopt;
    return std::move(*lists);
  }
  // Only a file that is truly absent may count as empty; any other read error means the content is
  // unknown.
  if (bytes.error() != ENOENT) return std::nullopt;
  // For "slide-templates.json" this looks for names starting with
  // "slide-templates.json.unreadable-".
  const std::string aside = path.filename().string() + ".unreadable-";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(aside)) return std::nullopt;
  }
  // A missing folder cannot hold a kept copy, so it still means an empty store. Any other listing
  // error leaves that question open.
  if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
  return TemplateLists{};
}

base::Status template_store_write(const std::filesystem::path& path, const TemplateLists& lists) {
  const std::string text = template_file_text(lists);
  // A file this store cannot parse may still hold the user's templates: keep it rather than
  // overwrite it. A missing file is simply created.
  auto current = base::read_file_bounded(path, kTemplateFileMaxStoreBytes);
  std::optional<std::string> unreadable;
  if (current) {
    if (auto parsed = template_file_parse(*current); !parsed) unreadable = parsed.error();
  } else if (current.error() != ENOENT) {
    // Error 0 is how the bounded read reports a file over the size limit, where there is no system
    // error to word.
    unreadable = current.error() == 0 ? std::string("larger than a template store") : base::errno_text(current.error());
  }
  if (unreadable) {
    // Has to succeed before the write below, which would replace the only copy. If the write then
    // fails, the kept copy makes template_store_read_known answer nothing instead of an empty
    // store.
    if (auto kept = base::keep_aside(path, "templates", *unreadable, app::hub_runtime().clock()); !kept)
      return base::fail(std::string(kTemplateFileStoreError) + kept.error());
  }
  // A bare file name has an empty parent, and there is no folder to create.
  if (auto folder = path.parent_path(); !folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return base::fail(std::string(kTemplateFileStoreError) + ec.message());
  }
  if (auto written = base::write_file_atomic(path, text); !written)
    return base::fail(std::string(kTemplateFileStoreError) + written.error());
  return {};
}

}  // namespace pelnor::templates
