/*
 * Carries out the document work behind loads, saves and package reads. The jobs hand the real work
 * to the functions of DocumentServices and add the choice of saver by document kind, the backup
 * folder and the error text for unreadable files. Beside them stand comparisons of an old and a
 * next document that list what would be lost: charts for decks, features for Word files, the
 * latter from the views that read_word_package extracts.
 */
#include "documents/document_jobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "base/zip.h"

namespace pelnor::documents {
namespace fs = std::filesystem;

namespace {
// Whole documents are read into memory; this bounds one read.
constexpr uint64_t kMaxDocumentBytes = 2ull << 30;
}  // namespace

base::json::Json revision_summary(const SlideRevision& revision) {
  // JSON has no form for NaN or infinity, so such a size throws instead of giving an error result;
  // deck_load_job lets the exception pass to its caller.
  if (!std::isfinite(revision.width_pt) || !std::isfinite(revision.height_pt))
    throw std::domain_error("the slide size is not a finite number");
  base::json::Json slides = base::json::Json::array();
  for (const auto& s : revision.slides) slides.push_back({{"id", s.id}, {"signature", s.signature}});
  return {{"revision", revision.id},
          {"width_pt", revision.width_pt},
          {"height_pt", revision.height_pt},
          {"slides", std::move(slides)}};
}

bool carries_chart_data(ChartPayload payload) {
  return payload == ChartPayload::TagsAndPng || payload == ChartPayload::Tags || payload == ChartPayload::Png;
}

std::vector<std::string> pptx_lost_charts(const std::vector<ChartEntry>& target, const std::vector<ChartEntry>& next) {
  // Keyed by slide id and shape id, not by slide number or name, so a moved slide or a renamed
  // chart is not reported. A chart that stays but no longer carries its data is reported, as it
  // never enters this set.
  std::set<std::pair<uint32_t, uint32_t>> kept;
  for (const auto& e : next)
    if (carries_chart_data(e.payload)) kept.emplace(e.slide_id, e.shape_id);
  std::vector<std::string> lost;
  for (const auto& e : target)
    if (carries_chart_data(e.payload) && !kept.contains({e.slide_id, e.shape_id}))
      lost.push_back(fmt::format("slide {}: {}", e.slide_number, e.name));
  return lost;
}

base::Result<WordPackageView> read_word_package(std::string_view bytes) {
  base::ZipLimits limits;
  limits.max_entries = kWordMaxEntries;
  auto zip = base::ZipArchive::open_bytes(bytes, limits);
  if (!zip) {
    // Relies on the wording of the zip reader's error; with any other text the general message
    // below is used.
    if (zip.error().starts_with("too many entries ("))
      return std::unexpected(fmt::format("not a .docx (a zip archive): more than {} entries", kWordMaxEntries));
    return std::unexpected("not a .docx (a zip archive): " + zip.error());
  }
  WordPackageView view;
  std::optional<uint64_t> document_index;
  const uint64_t count = zip->entry_count();
  for (uint64_t i = 0; i < count; ++i) {
    auto name = zip->entry_name(i);
    // An entry whose name cannot be read is skipped, but i still counts it, so document_index
    // stays an index into the archive.
    if (!name) continue;
    view.entry_names.push_back(std::move(*name));
    // Of several entries with this name the last one wins.
    if (view.entry_names.back() == "word/document.xml") document_index = i;
  }
  if (!document_index)
    return std::unexpected("the file has no word/document.xml, so it is not a Word document.");
  auto entry = zip->open_entry(*document_index);
  if (!entry) return std::unexpected("could not read word/document.xml: " + entry.error());
  // The recorded size is checked before any data is read, so an oversized entry is refused without
  // unpacking it.
  const uint64_t declared = entry->declared_size();
  if (declared > kWordMaxDocumentXml)
    return std::unexpected(fmt::format("could not read word/document.xml: larger than {} bytes", kWordMaxDocumentXml));
  // Read no more than the recorded size; a stream that claims less than it holds is cut.
  base::ZipRead got = entry->read_bounded(declared);
  if (got.error) return std::unexpected("could not read word/document.xml: " + *got.error);
  if (got.over(declared)) got.bytes.resize(static_cast<std::size_t>(declared));
  view.document_xml.assign(got.bytes.begin(), got.bytes.end());
  return view;
}

namespace {

struct WordFeature {
  std::string_view label;
  bool in_names;  // else in the text of word/document.xml
  std::string_view pattern;
};

// Losses are reported in the order of these rows. "PrChange" is a fragment, so that one search
// finds rPrChange, pPrChange and the like.
constexpr WordFeature kWordFeatures[] = {
    {"charts", true, "word/charts/"},
    {"SmartArt", true, "word/diagrams/"},
    {"embedded objects", true, "word/embeddings/"},
    {"ink", true, "word/ink/"},
    {"grouped drawings", false, "<wpg:wgp"},
    {"formatting revisions", false, "PrChange"},
};

bool has_feature(const WordPackageView& p, const WordFeature& f) {
  if (!f.in_names) return p.document_xml.find(f.pattern) != std::string::npos;
  // Folder patterns must match from the start of the entry name, and case counts.
  return std::ranges::any_of(p.entry_names, [&](const std::string& n) { return n.starts_with(f.pattern); });
}

}  // namespace

std::vector<std::string> docx_lost_features(const std::optional<WordPackageView>& target, const WordPackageView& next) {
  std::vector<std::string> lost;
  // Without an old document nothing can be lost.
  if (!target) return lost;
  for (const auto& f : kWordFeatures)
    if (has_feature(*target, f) && !has_feature(next, f)) lost.emplace_back(f.label);
  return lost;
}

base::Result<SaveReply> document_save_job(const DocumentServices& services, const fs::path& target, std::string bytes,
                                          const fs::path& base_folder, const std::optional<fs::path>& copy_path) {
  const std::string kind = document_kind_for_path(target.string());
  if (kind == "markdown") return services.markdown_save(target, bytes);
  if (kind == "spreadsheet")
    return services.office_save_xlsx(target, base_folder / "spreadsheet-backups", std::move(bytes));
  // A copy path reaches only this saver and the deck saver; for Markdown and workbooks it is
  // ignored.
  if (kind == "document")
    return services.office_save_docx(target, copy_path, base_folder / "document-backups", std::move(bytes));
  // Every kind not named above ends at the deck saver.
  return services.office_save_pptx(target, copy_path, base_folder / "presentation-backups", std::move(bytes));
}

base::Result<base::json::Json> deck_load_job(const DocumentServices& services, std::string bytes) {
  auto revision = BASE_TRY(services.slide_deck_load(std::move(bytes)));
  return revision_summary(*revision);
}

namespace {

// "Could not read <path>: <reason>" from a failed whole-file read.
base::Result<std::string> read_whole(const fs::path& path) {
  auto bytes = base::read_file(path, kMaxDocumentBytes);
  if (bytes) return bytes;
  std::string why = bytes.error();
  // base::read_file says "cannot read <path>: <reason>"; keep only the reason.
  const std::string prefix = "cannot read " + path.string() + ": ";
  // Without this cut the path would appear twice, as in "Could not read a.docx: cannot read
  // a.docx: reason". A text of another shape is kept whole.
  if (why.starts_with(prefix)) why.erase(0, prefix.size());
  return std::unexpected(fmt::format("Could not read {}: {}", path.string(), why));
}

}  // namespace

base::Result<std::vector<std::string>> document_fonts_job(const DocumentServices& services, const fs::path& path) {
  // A failed read returns here, before either font service is called.
  auto bytes = BASE_TRY(read_whole(path));
  return services.installed_font_files(services.document_font_names(path, bytes));
}

base::Result<PptxPackage> pptx_package_job(const DocumentServices& services, const fs::path& path) {
  auto bytes = BASE_TRY(read_whole(path));
  return services.pptx_package_open(std::move(bytes));
}

}  // namespace pelnor::documents
