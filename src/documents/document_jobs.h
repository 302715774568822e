#pragma once
// Work on whole documents that runs on the blocking pool: saves, deck loads, font reads and
// package opens, with the rules that keep the user's files intact (lost charts, lost Word
// features). Each job takes owned inputs and gives a value or an error text; the services it
// calls are passed in, so tests drive fakes.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/async.h"
#include "base/json_fwd.h"
#include "base/result.h"
#include "documents/document_save.h"

namespace pelnor::documents {

// ---- What the jobs need of other parts of the Hub -------------------------------------

// A presentation package with every part in memory, by part name.
struct PptxPackage {
  std::map<std::string, std::string> parts;
};

// A deck loaded into the slide renderer.
struct SlideRevision {
  struct Slide {
    uint32_t id = 0;
    std::string signature;
  };
  std::string id;
  double width_pt = 0;
  double height_pt = 0;
  std::vector<Slide> slides;
};

// {"revision", "width_pt", "height_pt", "slides": [{"id", "signature"}]}. A slide size that is
// not finite cannot be written and throws std::domain_error, which a job runner reports as its
// failure.
base::json::Json revision_summary(const SlideRevision& revision);

struct DocumentServices {
  // Savers: (target, copy path, backup folder, bytes).
  std::function<base::Result<SaveReply>(const std::filesystem::path&, const std::filesystem::path&, std::string)>
      office_save_xlsx;
  std::function<base::Result<SaveReply>(const std::filesystem::path&, const std::optional<std::filesystem::path>&,
                                        const std::filesystem::path&, std::string)>
      office_save_pptx;
  std::function<base::Result<SaveReply>(const std::filesystem::path&, const std::optional<std::filesystem::path>&,
                                        const std::filesystem::path&, std::string)>
      office_save_docx;
  std::function<base::Result<SaveReply>(const std::filesystem::path&, std::string_view)> markdown_save =
      documents::markdown_save;
  // Slide renderer.
  std::function<base::Result<std::shared_ptr<const SlideRevision>>(std::string)> slide_deck_load;
  // Fonts: the family names a document uses (by extension and bytes), and the installed
  // font files of those families.
  std::function<std::vector<std::string>(const std::filesystem::path&, std::string_view)> document_font_names;
  std::function<std::vector<std::string>(const std::vector<std::string>&)> installed_font_files;
  // Presentation packages.
  std::function<base::Result<PptxPackage>(std::string)> pptx_package_open;
};

// ---- Rules the savers apply -----------------------------------------------------------

enum class ChartPayload : uint8_t { TagsAndPng, Tags, Png, Missing, None };

// One chart of a deck, in deck order.
struct ChartEntry {
  uint32_t slide_number = 0;  // 1-based position in the deck
  uint32_t slide_id = 0;
  uint32_t shape_id = 0;
  std::string name;
  ChartPayload payload = ChartPayload::None;
};

bool carries_chart_data(ChartPayload payload);

// The target's charts whose data the new deck drops, named "slide <n>: <name>" in the
// target's order. A chart survives only where the new deck has chart data under the same
// slide id and shape id.
std::vector<std::string> pptx_lost_charts(const std::vector<ChartEntry>& target, const std::vector<ChartEntry>& next);

// What of a Word package the feature test reads: its entry names and its main document text.
struct WordPackageView {
  std::vector<std::string> entry_names;
  std::string document_xml;
};

// Reads a Word package within the ZIP limits below. Errors: "not a .docx (a zip archive): <why>",
// "could not read word/document.xml: <why>", "the file has no word/document.xml, so it is not
// a Word document.".
base::Result<WordPackageView> read_word_package(std::string_view bytes);

inline constexpr uint64_t kWordMaxEntries = 20'000;
inline constexpr uint64_t kWordMaxDocumentXml = 256ull << 20;

// Labels of the features the target has and the new package lacks, in the fixed order
// "charts", "SmartArt", "embedded objects", "ink", "grouped drawings", "formatting revisions".
// No target (unreadable) loses nothing.
std::vector<std::string> docx_lost_features(const std::optional<WordPackageView>& target, const WordPackageView& next);

// ---- The jobs -------------------------------------------------------------------------

// Picks the saver by the target's extension (ASCII case-insensitive): Markdown, workbook
// ("spreadsheet-backups"), Word document ("document-backups"), else presentation
// ("presentation-backups"), the backup folders under `base_folder`.
base::Result<SaveReply> document_save_job(const DocumentServices& services, const std::filesystem::path& target,
                                          std::string bytes, const std::filesystem::path& base_folder,
                                          const std::optional<std::filesystem::path>& copy_path);

// Loads the deck into the slide renderer; gives its revision summary.
base::Result<base::json::Json> deck_load_job(const DocumentServices& services, std::string bytes);

// The installed font files the document at `path` uses. "Could not read <path>: <why>".
base::Result<std::vector<std::string>> document_fonts_job(const DocumentServices& services,
                                                          const std::filesystem::path& path);

// Opens the presentation at `path`. "Could not read <path>: <why>".
base::Result<PptxPackage> pptx_package_job(const DocumentServices& services, const std::filesystem::path& path);

// ---- Running a job on the blocking pool -----------------------------------------------

// A job that could not finish: an exception escaped it or the runtime shut down.
struct JobNotFinished {
  std::string reason;
};

template <class T>
using JobOutcome = std::variant<T, std::string, JobNotFinished>;  // value, error text, not finished

template <class T>
base::Task<JobOutcome<T>> run_document_job(base::Runtime& runtime, std::function<base::Result<T>()> job) {
  if (runtime.stopped()) co_return JobOutcome<T>(JobNotFinished{"the runtime shut down"});
  std::optional<base::Result<T>> result;
  std::string failure;
  try {
    result.emplace(co_await runtime.run_blocking(std::move(job)));
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "the job stopped";
  }
  if (!result) co_return JobOutcome<T>(JobNotFinished{std::move(failure)});
  if (!*result) co_return JobOutcome<T>(std::in_place_index<1>, std::move(result->error()));
  co_return JobOutcome<T>(std::in_place_index<0>, std::move(**result));
}

// A starter's reading of an outcome: the value, the job's error text, or `prefix` and the
// reason ("save failed: ", "the slide renderer stopped: ", "reading fonts failed: ").
template <class T>
base::Result<T> job_result(JobOutcome<T> outcome, std::string_view prefix) {
  if (auto* v = std::get_if<0>(&outcome)) return std::move(*v);
  if (auto* e = std::get_if<1>(&outcome)) return std::unexpected(std::move(*e));
  return std::unexpected(std::string(prefix) + std::get<2>(outcome).reason);
}

// The HTTP status the presentation-file target answers a job failure with: 500 when it could
// not finish, 400 for the job's own error, 200 otherwise.
template <class T>
int job_http_status(const JobOutcome<T>& outcome) {
  return outcome.index() == 2 ? 500 : outcome.index() == 1 ? 400 : 200;
}

}  // namespace pelnor::documents
