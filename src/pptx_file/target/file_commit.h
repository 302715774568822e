#pragma once
// Writing charts and slide edits into a .pptx on disk in one pass: the charts of open sessions
// (and charts that slide edits inserted or resized) are rendered at their placed size and put
// back into their pictures with their chart data, the deck is written once by an atomic
// replacement, read back and verified per chart.
//
// The slide edits themselves are the office editor's (office_slide_editor.h); tests install a
// stand-in SlideEditor.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/chart_ops.h"
#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "pptx_file/package.h"

namespace pelnor::pptx_file::target {

// A chart that an insert_chart edit placed: its data and the placeholder picture to fill.
struct InsertedChartPlacement {
  base::json::Json chart_data;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
};

// What applying a list of slide edits did to the package.
struct SlideEditsApplied {
  std::vector<base::json::Json> results;  // one report per edit
  std::size_t failed = 0;
  std::vector<InsertedChartPlacement> inserted_charts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resized_pictures;  // (slide id, shape id)
  std::vector<std::uint32_t> touched_slide_ids;
};

struct SlideEditor {
  // Applies the edits to the package, each edit all or nothing.
  std::function<SlideEditsApplied(PptxPackage&, const std::vector<base::json::Json>&)> apply;
  // The inspection answer ({"slide_count", "slides", ...}) for these slide numbers. `written`: the
  // deck as the commit wrote it (a dry run's in a scratch file), read back from its file, or null
  // when none could be made (the text is then estimated). Called on the blocking pool.
  std::function<base::Result<base::json::Json>(const PptxPackage&, std::string_view file_id,
                                               const std::vector<std::uint64_t>& slide_numbers,
                                               std::shared_ptr<const base::ZipSource> written)>
      inspect;
};

// Why the deck a dry run would write could not be made.
struct ScratchFailure {
  // damaged: a part as read is not what its file says of it (`part`), so the real write would be
  // refused too; changed: the deck changed on disk since it was read, a conflict for the real
  // write; unreadable: a part could not be read from the file (`reason` says why), so the real
  // write would fail there too; no_room: no folder took the copy (its report is then estimated).
  enum class Kind { damaged, changed, unreadable, no_room } kind = Kind::no_room;
  std::string part;
  std::string reason;  // the failed write's own text
};
using ScratchDeck = std::expected<std::shared_ptr<const base::ZipSource>, ScratchFailure>;
// Which files the scratch copy may use: unnamed ones (O_TMPFILE) where the folder makes them;
// tests turn them off to take the last road, a named file unlinked at once.
struct ScratchFolders {
  bool unnamed = true;
};

// The package written into a file that has no name, in `folder` or else in the system's
// temporary folder (an empty `folder`: there alone; where that folder makes no unnamed files, a
// file made there and unlinked at once), read back as a deck source: the deck a dry run would
// write, for its report to read as a written deck's, never held whole in memory. The file goes
// when the source does. A damaged part ends it at the first write that meets it.
ScratchDeck pptx_package_scratch_file(const PptxPackage& package, const std::filesystem::path& folder,
                                      ScratchFolders folders = {});

// At the Hub's start: removes the temporaries that this Hub's deck writes (its own mark names
// them) left beside `known_decks` (Recent files) and beside the decks it wrote lately, last
// written before `started`, whatever their age: a write that was killed, or whose temporary the
// folder would not let go, is over once this Hub starts again. Another program's file, or
// another Hub's temporary, is never touched. A write's own temporary that its folder kept is
// also tried again every few seconds while the Hub runs.
void pptx_file_own_temporaries_sweep(const std::vector<std::string>& known_decks,
                                     std::chrono::system_clock::time_point started);

// Why a write of the deck at `deck` would be refused before anything is written, as an editor
// refuses to save over a file: "<path> is read-only" (it has no write bit, which binds the
// superuser too, or the Hub's user may not write it), or what the system would refuse of
// replacing it (base::file_replace_refusal: an immutable or append-only deck or folder, another
// user's deck in a sticky shared folder): base::file_write_refusal, the check of every road that
// replaces a file the user names. Nothing where the write would go on.
std::optional<std::string> pptx_deck_write_refusal(const std::filesystem::path& deck);

// Replaces the slide editor (the office editor's) for every later commit.
void pptx_file_slide_editor_set(SlideEditor editor);

struct FileCommitRequest {
  std::optional<std::string> file_path;
  std::optional<std::string> preview_ref;
  std::vector<std::string> chart_refs;
  std::vector<base::json::Json> slide_edits;
  bool dry_run = false;
  // /mcp/save keeps the charts' sessions open, marked as written; /mcp/file/commit closes them.
  bool keep_sessions = false;
  // Runs once the new file is in place, before it is read back.
  std::function<void(const std::filesystem::path&)> after_write;
  // Runs once the new deck is whole in its temporary, right before the last look at the deck
  // and the rename (tests land another program's save there).
  std::function<void(const std::filesystem::path&)> while_writing;
  // Stopped when the caller went away (its connection closed: the call was cancelled, or its
  // assistant ended): a commit whose write has not begun is dropped then, and writes nothing.
  std::stop_token caller_gone;
};

// The commit's reply ({"charts", "dry_run", "file_path", "preview_ref", "slides_changed",
// "written", ...}) or its failure. A deck that changed on disk while the commit ran is not
// written: (409, "<path> changed on disk while the commit ran; nothing was written. Call again."),
// also for a save that lands while the deck streams into its temporary (the deck is looked at
// again right before the rename, the path itself, so a link put there is such a change too).
// This Hub's writes of one deck (of its file: two names of one file are one deck) take their
// turns in order of arrival, however long each takes. Another writer of the deck (another Hub, a
// program that locks it) is waited for before the deck is read, and its write is then the deck
// this commit reads; the wait holds no other deck's commit, and a hold that keeps a write waiting
// a minute from its sending, whether at its turn or behind this Hub's other writes of the deck
// that wait for it too, gives (409, "<path> is being written by another program; nothing was
// written. Call again."). A commit whose caller goes away before its write begins is dropped,
// wherever it waits. A dry run never waits: "dry_run_refused" says what the write would meet
// ("the write would be refused: ...": a damaged part, the deck changed or held by another writer,
// and then how many of this Hub's updates wait for that writer too, a deck the write may not
// replace, a folder that takes no new file or has no room or inode left for it), and
// "dry_run_copy" the scratch copy of the whole deck it wrote to find it; one beside a write of its
// deck from this Hub that is under way answers at once that it tried nothing ("dry_run_waits"),
// since the deck the write would edit is the one that write leaves. A deck the
// write may not replace (pptx_deck_write_refusal) is refused before anything is read, rendered or
// waited for, again right before its write, and at the last look before the rename, so that a
// deck made read-only or immutable while it streams is left as it is: (422 typed as a refusal,
// "<path> is read-only; nothing was written.", and so for the other reasons). What the written
// deck could not keep of the old one (another name of it, which keeps the old content; an access
// list its file system refused; an owner or group the Hub's user may not give) is said in
// "notes" (a list of texts), which a dry run fills with what it foresees. A part the write's copy
// cannot read from the file (a read error of its disk) is the read's own failure, typed as a
// refusal: (422, "<path>: could not read <part>: <reason>; nothing was written."). The new deck
// keeps the old one's mode, its extended attributes and access list, and its owner and group
// where the Hub's user may give them. Nor is a deck written
// whose write a stop of the Hub called off (app/write_call_off.h) before it began: (503, "the Hub
// is stopping; this write was called off before it replaced <path>, so nothing was written.
// ..."), answered when the call-off comes, whatever step the commit is in, which then ends at its
// next step.
base::Task<api::ApiResult<base::json::Json>> pptx_file_commit(platform::AppHandle app, FileCommitRequest request);

}  // namespace pelnor::pptx_file::target
