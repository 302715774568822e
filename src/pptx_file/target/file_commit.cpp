#include "pptx_file/target/file_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "app/chart_ref.h"
#include "app/app_paths.h"
#include "app/hub_lock.h"
#include "app/hub_runtime.h"
#include "app/write_call_off.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/json_member.h"
#include "base/log.h"
#include "documents/chart_png.h"
#include "mcp/hub_terms.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_render.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/deck_write_lock.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_ids.h"
#include "pptx_file/target/office_slide_editor.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;
namespace fs = std::filesystem;

// Evaluation mode only: the milliseconds (at most a minute) in the environment variable `name`,
// zero where it is unset or not a whole number.
std::chrono::milliseconds test_hold(const char* name) {
  if (!app::eval_home_override()) return {};
  const char* raw = std::getenv(name);
  if (raw == nullptr) return {};
  const std::string_view text(raw);
  unsigned ms = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size()) return {};
  return std::chrono::milliseconds(std::min(ms, 60'000u));
}

// HALVESTROM_TEST_COMMIT_HOLD_MS holds each commit's write that long just before the deck is
// written, after one "[mcp-editor]" line, so that a test stops or cancels the Hub provably in the
// middle of a commit.
std::chrono::milliseconds commit_hold() { return test_hold("HALVESTROM_TEST_COMMIT_HOLD_MS"); }

// HALVESTROM_TEST_EDIT_HOLD_MS holds each commit that long once its slide edits are applied, after
// one "[mcp-editor]" line, its thread taken as a long edit of a large deck takes it: a stop that
// comes meanwhile finds the write not begun.
std::chrono::milliseconds edit_hold() { return test_hold("HALVESTROM_TEST_EDIT_HOLD_MS"); }

// How long a write waits for another Hub's write of the same deck to end (a large deck on a
// slow disk takes seconds) before it answers that the deck is being written.
constexpr std::chrono::milliseconds kDeckLockWait = std::chrono::seconds(60);

// The answer of a commit dropped before its write began because its caller went away (nobody
// reads it: the connection is closed).
api::ApiFailure dropped_failure(const fs::path& deck_path) {
  return api::ApiFailure{499, "the caller went away before the write of " + base::path_text(deck_path) +
                                  " began, so nothing was written."};
}

// The answer of a commit whose write a stop of the Hub called off before it began.
api::ApiFailure called_off_failure(const fs::path& deck_path) {
  std::string message(mcp::kHubStoppingText);
  message.append("this write was called off before it replaced ")
      .append(base::path_text(deck_path))
      .append(", so nothing was written. Send the call again once the Hub runs.");
  return api::ApiFailure{503, std::move(message)};
}

// ---- the temporaries of this Hub's deck writes ----

// The mark that begins the uuid of this Hub's deck temporaries: of its host and its lock (one
// Hub holds it at a time), so that what a killed or refused write of this Hub left is known as
// its own at the next start, and a temporary of another program or Hub never is.
const std::string& own_temporary_mark() {
  static const std::string mark = [] {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    auto lock = app::hub_lock_path();
    const std::string identity = std::string(host) + "\n" + (lock ? base::path_text(*lock) : std::string());
    return base::sha256_hex(identity).substr(0, 8);
  }();
  return mark;
}

// The decks this Hub wrote lately, kept in the app data folder, so that a start knows where a
// killed write may have left its temporary, whether or not the deck is among Recent files.
constexpr std::size_t kWrittenDecksKept = 64;
constexpr std::uint64_t kWrittenDecksFileMax = 1u << 20;

std::optional<fs::path> written_decks_file() {
  auto data = app::app_data_dir();
  if (!data) return std::nullopt;
  return *data / "written-decks.json";
}

std::vector<std::string> written_decks_read(const fs::path& file) {
  std::vector<std::string> decks;
  auto bytes = base::read_file_bounded(file, kWrittenDecksFileMax);
  if (!bytes) {
    if (bytes.error() != ENOENT) (void)base::keep_aside(file, "mcp-editor", base::file_read_error_text(bytes.error()));
    return decks;
  }
  auto parsed = base::json::parse(*bytes);
  if (!parsed || !parsed->is_array()) {
    (void)base::keep_aside(file, "mcp-editor", parsed ? std::string("not a list of paths") : parsed.error());
    return decks;
  }
  for (const Json& deck : *parsed) {
    if (deck.is_string()) decks.push_back(deck.get<std::string>());
  }
  return decks;
}

struct WrittenDecks {
  std::mutex mutex;
  bool loaded = false;
  std::vector<std::string> decks;  // newest last
  // Decks beside which a temporary of ours could not be removed, with when the write that left it
  // had ended: one of ours written since is a later write's.
  std::map<std::string, std::chrono::system_clock::time_point> leftovers;
  bool retrying = false;
};
WrittenDecks& written_decks() {
  static WrittenDecks decks;
  return decks;
}

// Notes `deck` among the decks written, before its write begins.
void written_deck_note(const std::string& deck) {
  WrittenDecks& state = written_decks();
  std::lock_guard lock(state.mutex);
  const auto file = written_decks_file();
  if (!file) return;
  if (!state.loaded) {
    state.decks = written_decks_read(*file);
    state.loaded = true;
  }
  if (std::find(state.decks.begin(), state.decks.end(), deck) != state.decks.end()) return;
  state.decks.push_back(deck);
  if (state.decks.size() > kWrittenDecksKept) state.decks.erase(state.decks.begin());
  // Not flushed to the disk: it serves after the Hub was killed, which keeps what it wrote.
  (void)base::write_file_atomic(*file, base::json::write(Json(state.decks)), {.create_parents = true, .durable = false});
}

// Takes back this Hub's temporaries beside `deck` last written before `before`; true when none
// of them stayed.
bool own_temporaries_remove(const std::string& deck, std::chrono::system_clock::time_point before) {
  const base::MarkedTemporaries swept = base::remove_marked_temporaries_of(deck, own_temporary_mark(), before);
  if (swept.removed > 0) {
    base::log("mcp-editor", fmt::format("removed {} temporary file(s) of an earlier write beside {}", swept.removed, deck));
  }
  return swept.left == 0;
}

// Takes back the temporaries whose removal failed, once their folders let it, on a worker that
// tries every few seconds while any is left.
void leftovers_retry() {
  WrittenDecks& state = written_decks();
  {
    std::lock_guard lock(state.mutex);
    if (state.retrying || state.leftovers.empty()) return;
    state.retrying = true;
  }
  app::HubRuntime& runtime = app::hub_runtime();
  runtime.spawn([&state, &runtime] {
    using namespace std::chrono_literals;
    for (;;) {
      const bool awake = runtime.sleep(5s);
      std::map<std::string, std::chrono::system_clock::time_point> decks;
      {
        std::lock_guard lock(state.mutex);
        decks = state.leftovers;
      }
      std::set<std::string> taken;
      for (const auto& [deck, ended] : decks) {
        if (own_temporaries_remove(deck, ended)) taken.insert(deck);
      }
      std::lock_guard lock(state.mutex);
      for (const std::string& deck : taken) {
        // (A later write's leftover beside the same deck stays listed.)
        if (state.leftovers[deck] == decks[deck]) state.leftovers.erase(deck);
      }
      if (state.leftovers.empty() || !awake) {
        state.retrying = false;
        return;
      }
    }
  });
}

// After a write of `deck` (the commit lock held): whatever its end, no temporary of it is ours
// to keep.
void own_temporaries_after_write(const std::string& deck) {
  const auto ended = std::chrono::system_clock::now();
  if (own_temporaries_remove(deck, ended)) return;
  {
    WrittenDecks& state = written_decks();
    std::lock_guard lock(state.mutex);
    state.leftovers[deck] = ended;
  }
  base::log("mcp-editor", "a temporary file beside " + deck + " could not be removed; it is tried again");
  leftovers_retry();
}

std::mutex& editor_mutex() {
  static std::mutex m;
  return m;
}
SlideEditor& installed_editor() {
  static SlideEditor editor = office_slide_editor();
  return editor;
}
SlideEditor slide_editor() {
  std::lock_guard l(editor_mutex());
  return installed_editor();
}

// What the commit saw of the deck when it read it; compared again just before the write.
struct FileStamp {
  std::uintmax_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(const struct stat& st) {
  return FileStamp{static_cast<std::uintmax_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                   static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

// The stamp of what is at `path` itself: a link put there is not the file it names.
std::optional<FileStamp> file_stamp(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

// The stamp of the file a descriptor is open on.
std::optional<FileStamp> file_stamp(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return stamp_of(st);
}

struct WriteRecord {
  PptxFileChartRef ref;
  std::string png;
  std::string payload;
  std::string chart_id;
  std::size_t entry = 0;  // index into charts
};

// The outcome of the write job: written, or the status and message of the failure.
struct WriteOutcome {
  int status = 0;  // 0: written
  std::string message;
  bool refused = false;  // a refusal (api::ApiFailure::refused)
};

Json failed_entry(const std::string& text, std::string error) {
  return Json{{"chart_ref", text}, {"status", "failed"}, {"error", std::move(error)}};
}

// Chart data for an insert_chart that names another chart. Failures end the commit.
base::Task<api::ApiResult<Json>> chart_data_of(platform::AppHandle app, std::string from) {
  Json answer;
  if (from.size() >= 10 && from.starts_with("pptx-file:")) {
    auto parsed = pptx_file_chart_ref_parse(from);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto reading = pptx_file_get_chart_data(app, *parsed);
    auto data = co_await std::move(reading);
    if (!data) co_return std::unexpected(data.error());
    answer = std::move(*data);
  } else {
    auto running = mcp_chart_op_run(app, from, "get_chart_data", Json::object());
    auto data = co_await std::move(running);
    if (!data) co_return std::unexpected(data.error());
    answer = std::move(*data);
  }
  Json chart = answer.is_object() && answer.contains("chart_data") ? answer["chart_data"] : Json(nullptr);
  if (!chart.is_object()) co_return api::api_failure(400, from + " returned no chart data.");
  co_return chart;
}

// Fills chart_data in insert_chart ops that name their chart by from_chart_ref.
base::Task<api::ApiResult<void>> resolve_from_chart_refs(platform::AppHandle app, std::vector<Json>& edits) {
  for (Json* op : chart_ops_from_refs(edits)) {
    auto reading = chart_data_of(app, op->at("from_chart_ref").get<std::string>());
    auto chart = co_await std::move(reading);
    if (!chart) co_return std::unexpected(chart.error());
    (*op)["chart_data"] = std::move(*chart);
  }
  co_return api::ApiResult<void>();
}

// The alt text a chart's picture takes with its new rendering: insert_chart writes the title
// as the description (none for an untitled chart), so a description that is the old title
// follows the new one; a description of the user's own stays. Nothing when it stays as it is.
std::optional<std::string> alt_text_after(const ChartPictureData& picture, std::string_view payload) {
  const std::string& descr = picture.picture.descr;
  const std::string old_title = picture.data ? chart_data_title_text(*picture.data).value_or("") : std::string();
  if (descr != old_title) return std::nullopt;
  auto data = chart_payload_decode_base64(payload);
  if (!data) return std::nullopt;
  std::string title = chart_data_title_text(*data).value_or("");
  if (title == descr) return std::nullopt;
  return title;
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Why a chart placed in the deck does not show its numbers as asked, from the check of its
// drawing at the placed size: data labels that do not show what was asked, numbers misread.
std::optional<std::string> placed_numbers_wrong(const Json& entry) {
  const Json* check = base::json::member(entry, "placed_check");
  if (!check || !check->is_object()) return std::nullopt;
  if (check->contains("labels")) return "its data labels are not what was asked";
  const auto found = base::json::string_member(*check, "found");
  if (found && found->find(" misread") != std::string::npos)
    return "its numbers misread at its placed size; check_chart has details";
  return std::nullopt;
}

}  // namespace

ScratchDeck pptx_package_scratch_file(const PptxPackage& package, const fs::path& folder, ScratchFolders folders) {
  std::string no_room;
  // The deck written into `file`: a source, or why not. Damage ends the attempts, as it would
  // end the real write wherever it went.
  const auto written = [&](base::UniqueFd file) -> std::optional<ScratchDeck> {
    auto into = pptx_package_write_into(package, file.get());
    if (!into) {
      if (into.error().damaged_part) {
        return ScratchDeck(std::unexpected(
            ScratchFailure{ScratchFailure::Kind::damaged, *into.error().damaged_part, into.error().message}));
      }
      if (into.error().changed) {
        return ScratchDeck(std::unexpected(ScratchFailure{ScratchFailure::Kind::changed, {}, into.error().message}));
      }
      if (into.error().unreadable_part) {
        return ScratchDeck(std::unexpected(
            ScratchFailure{ScratchFailure::Kind::unreadable, *into.error().unreadable_part, into.error().message}));
      }
      no_room = std::move(into.error().message);
      return std::nullopt;
    }
    // The source takes the descriptor, and closes it when it fails.
    auto source = base::ZipSource::of_file(file.release());
    if (!source) {
      no_room = source.error();
      return std::nullopt;
    }
    return ScratchDeck(std::move(*source));
  };
  const auto unnamed = [&](const fs::path& at) -> base::UniqueFd {
    if (!folders.unnamed) return base::UniqueFd();
    return base::UniqueFd(::open(at.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  };
  if (!folder.empty()) {
    if (base::UniqueFd file = unnamed(folder)) {
      if (auto deck = written(std::move(file))) return std::move(*deck);
    }
  }
  std::error_code ec;
  const fs::path temporary = fs::temp_directory_path(ec);
  const auto none = [&] {
    return std::unexpected(ScratchFailure{ScratchFailure::Kind::no_room, {}, no_room.empty() ? "no folder took it" : no_room});
  };
  if (ec) return none();
  base::UniqueFd file = unnamed(temporary);
  if (!file) {
    // A file system without unnamed files: a named one in the temporary folder, never beside the
    // deck (where a folder's sync would see it), unlinked at once.
    std::string name = (temporary / "halvestrom-scratch-XXXXXX").string();
    file = base::UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (!file) return none();
    ::unlink(name.c_str());
  }
  if (auto deck = written(std::move(file))) return std::move(*deck);
  return none();
}

void pptx_file_own_temporaries_sweep(const std::vector<std::string>& known_decks,
                                     std::chrono::system_clock::time_point started) {
  std::set<std::string> decks(known_decks.begin(), known_decks.end());
  if (const auto file = written_decks_file()) {
    for (std::string& deck : written_decks_read(*file)) decks.insert(std::move(deck));
  }
  bool kept = false;
  for (const std::string& deck : decks) {
    if (own_temporaries_remove(deck, started)) continue;
    // The folder kept it: tried again while the Hub runs, as a write's own would be.
    WrittenDecks& state = written_decks();
    std::lock_guard lock(state.mutex);
    state.leftovers.try_emplace(deck, started);
    kept = true;
  }
  if (!kept) return;
  base::log("mcp-editor", "a temporary file of an earlier write could not be removed; it is tried again");
  leftovers_retry();
}

void pptx_file_slide_editor_set(SlideEditor editor) {
  std::lock_guard l(editor_mutex());
  installed_editor() = std::move(editor);
}

namespace {

// Why a write of a deck of `size` bytes into `folder` would fail before it wrote the deck: the
// folder takes no new file (a read-only file system, no right to write there, no free inode on
// its disk), or has not the room (`room`, measured before the dry run's own copy).
// Nothing where it would go on.
std::optional<std::string> folder_refusal(const fs::path& folder, const std::optional<base::FolderRoom>& room,
                                          std::optional<std::uint64_t> size) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    if (errno == EROFS) return base::path_text(folder) + " is on a read-only file system";
    if (errno == EACCES || errno == EPERM) return "Hub may not write in " + base::path_text(folder) + " (permission denied)";
  }
  if (room && room->files == 0u) {
    return "the disk of " + base::path_text(folder) + " has no free inode, so no new file can be made there";
  }
  if (room && size && room->bytes < *size) {
    return fmt::format("the disk of {} is full ({} bytes free, the deck takes {})", base::path_text(folder), room->bytes, *size);
  }
  return std::nullopt;
}

// A refusal of the write, said as the Hub's refusals are, so that the caller reads that nothing
// was written.
api::ApiFailure write_refusal(std::string why) {
  return api::ApiFailure{mcp::kRefusalStatus, std::move(why) + "; nothing was written.", true};
}

// The answer of a write that another writer of the deck kept waiting past its bound.
api::ApiFailure held_failure(const fs::path& deck_path) {
  return api::ApiFailure{409, base::path_text(deck_path) +
                                  " is being written by another program; nothing was written. Call again."};
}

// The deck opened for the commit (deck_write_lock.h). A write, at its turn, waits for another
// writer of the deck for what is left of its bound and until `stop` is stopped (the writes called
// off, the caller gone: `stopped` then answers); a dry run never waits.
base::Task<api::ApiResult<DeckOpening>> deck_opened(fs::path deck_path, DeckWriteTurn* turn, std::stop_token stop,
                                                    std::function<api::ApiFailure()> stopped) {
  std::expected<DeckOpening, DeckLockFailure> opened = std::unexpected(DeckLockFailure{});
  if (!turn) {
    opened = deck_write_lock_look(deck_path);
  } else {
    auto taking = deck_write_lock_take(app::hub_runtime().clock(), *turn, deck_path, std::move(stop));
    opened = co_await std::move(taking);
  }
  if (opened) co_return std::move(*opened);
  switch (opened.error().kind) {
    case DeckLockFailure::Kind::unreadable:
      co_return api::api_failure(400, "Could not read " + base::path_text(deck_path) + ": " +
                                          base::file_read_error_text(opened.error().err));
    case DeckLockFailure::Kind::given_up:
      co_return std::unexpected(stopped());
    case DeckLockFailure::Kind::held:
      break;
  }
  co_return std::unexpected(held_failure(deck_path));
}

// Steps 2 to 12 of a commit, each a step of its own on the commit's working state. Once a stop of
// the Hub called the writes off, a commit whose write has not begun has been answered already
// (pptx_file_commit): it ends at its next step, and never writes. `began` is set when its write
// begins.
class Commit {
 public:
  Commit(platform::AppHandle app, FileCommitRequest request, FileTarget target, std::shared_ptr<std::atomic<bool>> began)
      : app_(std::move(app)),
        request_(std::move(request)),
        target_(std::move(target)),
        deck_path_(target_.path),
        began_(std::move(began)),
        refs_(request_.chart_refs),
        // (Copies of the source share its state: a call-off's listener may run once the commit
        // has ended.)
        gone_(request_.caller_gone, std::function<void()>([stop = stop_] { stop.request_stop(); })),
        off_(calls_.listen([stop = stop_] { stop.request_stop(); })) {}

  base::Task<api::ApiResult<Json>> run();

 private:
  using Step = base::Task<api::ApiResult<void>>;
  api::ApiResult<void> not_called_off() const {
    if (calls_.called_off()) return std::unexpected(called_off_failure(deck_path_));
    if (request_.caller_gone.stop_requested()) return std::unexpected(dropped_failure(deck_path_));
    return {};
  }
  // The answer of a wait given up: the writes were called off, or the caller went away.
  api::ApiFailure stopped_failure() const {
    return calls_.called_off() ? called_off_failure(deck_path_) : dropped_failure(deck_path_);
  }
  Json beside_own_write() const;
  Step read_deck();
  Step apply_slide_edits();
  Step open_inserted_charts();
  base::Task<void> reopen_resized_charts();
  Step render_charts();
  void replace_pictures();
  void drop_unwritten_inserts();
  void note_edited_slides();
  bool writes() const { return !written_.empty() || applied_ > 0; }
  Step write_deck();
  WriteOutcome write_blocking();
  base::Task<void> read_back();
  base::Task<void> write_scratch();
  void settle_sessions();
  base::Task<Json> reply();

  platform::AppHandle app_;
  FileCommitRequest request_;
  FileTarget target_;
  fs::path deck_path_;
  std::shared_ptr<std::atomic<bool>> began_;
  app::WriteCallOff& calls_ = app::write_call_off();

  DeckOpening opened_;
  std::optional<FileStamp> stamp_;
  PptxPackage package_;
  std::vector<std::string> refs_;
  std::vector<std::string> inserted_;
  Json charts_ = Json::array();
  std::vector<WriteRecord> records_;
  std::vector<std::string> written_;
  std::set<std::uint64_t> slides_changed_;
  std::optional<SlideEditsApplied> outcome_;
  std::size_t applied_ = 0;
  bool file_written_ = false;
  // The deck as written (read back), or as a dry run's scratch copy holds it.
  std::shared_ptr<const base::ZipSource> written_deck_;
  std::optional<ScratchFailure> scratch_failed_;
  // What the write's own first steps would meet: another writer holding the deck, its folder
  // refusing a new file or without room for the deck.
  std::optional<std::string> refused_first_;
  // What the written deck could not keep of the one it replaced, or a dry run foresees so
  // (base::file_replace_notes): another name of the deck, an access list, its owner.
  std::vector<std::string> file_notes_;
  // This write's turn among the Hub's own writes of the deck.
  std::optional<DeckWriteTurn> turn_;
  // For a dry run that met another writer's hold: this Hub's writes of the deck that wait for it.
  std::size_t waiting_before_ = 0;
  // Stopped once the writes are called off or the caller goes away: the waits end then.
  std::stop_source stop_;
  std::stop_callback<std::function<void()>> gone_;
  app::WriteCallOff::Listening off_;
};

base::Task<api::ApiResult<Json>> Commit::run() {
  // 2. The write's turn among this Hub's writes of the deck, then the deck opened once for the
  // commit and held against other writers of it, then one commit at a time, whatever the deck: a
  // deck that another program holds keeps waiting only the writes of that deck. Another writer's
  // hold may keep a write waiting a minute in all, from its sending: behind this Hub's other
  // writes of the deck and at its turn alike. A dry run beside this Hub's write of its deck has
  // nothing to try yet; beside this Hub's writes that wait for another writer, it meets that
  // writer's hold as its write would.
  if (request_.dry_run && deck_writes_now(deck_path_).state == DeckWritesNow::State::writing) {
    co_return beside_own_write();
  }
  if (!request_.dry_run) {
    auto taking = deck_write_turn_take(app::hub_runtime().clock(), deck_path_, kDeckLockWait, stop_.get_token());
    auto taken = co_await std::move(taking);
    if (!taken) {
      co_return std::unexpected(taken.error().kind == DeckLockFailure::Kind::held ? held_failure(deck_path_)
                                                                                 : stopped_failure());
    }
    turn_ = std::move(*taken);
  }
  auto opening = deck_opened(deck_path_, turn_ ? &*turn_ : nullptr, stop_.get_token(), [this] { return stopped_failure(); });
  auto opened = co_await std::move(opening);
  if (!opened) co_return std::unexpected(opened.error());
  opened_ = std::move(*opened);
  if (request_.dry_run && !opened_.locked) {
    // (A write of this Hub that took the lock since the look above is no other program.)
    const DeckWritesNow writes = deck_writes_now(deck_path_);
    if (writes.state == DeckWritesNow::State::writing) co_return beside_own_write();
    if (writes.state == DeckWritesNow::State::waiting_for_other) waiting_before_ = writes.waiting;
  }
  auto commit_held = co_await pptx_file_commit_lock().acquire();
  if (auto on = not_called_off(); !on) co_return std::unexpected(on.error());

  auto reading = read_deck();
  if (auto read = co_await std::move(reading); !read) co_return std::unexpected(read.error());
  if (!request_.slide_edits.empty()) {
    auto applying = apply_slide_edits();
    if (auto applied = co_await std::move(applying); !applied) co_return std::unexpected(applied.error());
  }
  auto rendering = render_charts();
  if (auto rendered = co_await std::move(rendering); !rendered) co_return std::unexpected(rendered.error());
  replace_pictures();
  drop_unwritten_inserts();
  note_edited_slides();
  if (writes() && !request_.dry_run) {
    auto writing = write_deck();
    if (auto wrote = co_await std::move(writing); !wrote) co_return std::unexpected(wrote.error());
    auto reading_back = read_back();
    co_await std::move(reading_back);
  } else if (writes()) {
    auto scratch = write_scratch();
    co_await std::move(scratch);
  }
  settle_sessions();
  auto replying = reply();
  co_return co_await std::move(replying);
}

// 3. The deck in memory, read through the descriptor its lock is on; what it was on disk, to
// notice a save made while the commit runs.
Commit::Step Commit::read_deck() {
  stamp_ = file_stamp(opened_.fd.get());
  auto reading = pptx_file_blocking_through(deck_path_, opened_.fd.get());
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(read.error());
  package_ = std::move(*read);
  co_return not_called_off();
}

// 5. Slide edits, then the charts they inserted and resized.
Commit::Step Commit::apply_slide_edits() {
  auto resolving = resolve_from_chart_refs(app_, request_.slide_edits);
  auto ready = co_await std::move(resolving);
  if (!ready) co_return std::unexpected(ready.error());
  const SlideEditor editor = slide_editor();
  outcome_ = editor.apply(package_, request_.slide_edits);
  applied_ = outcome_->results.size() - std::min(outcome_->failed, outcome_->results.size());
  if (const std::chrono::milliseconds hold = edit_hold(); hold.count() > 0) {
    base::log("mcp-editor", "commit: holding the edits for " + std::to_string(hold.count()) + " ms");
    std::this_thread::sleep_for(hold);
  }
  if (auto on = not_called_off(); !on) co_return on;
  auto inserting = open_inserted_charts();
  if (auto opened = co_await std::move(inserting); !opened) co_return opened;
  auto resizing = reopen_resized_charts();
  co_await std::move(resizing);
  co_return api::ApiResult<void>();
}

Commit::Step Commit::open_inserted_charts() {
  for (InsertedChartPlacement& placed : outcome_->inserted_charts) {
    const PptxFileChartRef ref{target_.file_id, placed.slide_id, placed.shape_id};
    const std::string text = pptx_file_chart_ref_text(ref);
    auto picture = pptx_find_picture(package_, ref.slide_id, ref.shape_id);
    if (!picture) co_return api::api_failure(500, picture.error());
    (void)pptx_file_chart_session_close(app_, ref);
    api::ApiResult<std::string> opened;
    {
      auto open_held = co_await pptx_file_open_lock().acquire();
      auto opening = pptx_file_open_chart_window(app_, ref, target_.path, std::move(*picture),
                                                 std::move(placed.chart_data), true);
      opened = co_await std::move(opening);
    }
    if (!opened) {
      pptx_remove_inserted_chart(package_, ref.slide_id, ref.shape_id);
      Json entry = failed_entry(text, opened.error().message);
      entry["inserted"] = true;
      entry["note"] = "the chart was not inserted.";
      charts_.push_back(std::move(entry));
      continue;
    }
    refs_.push_back(text);
    inserted_.push_back(text);
  }
  co_return api::ApiResult<void>();
}

base::Task<void> Commit::reopen_resized_charts() {
  for (const auto& [slide_id, shape_id] : outcome_->resized_pictures) {
    const PptxFileChartRef ref{target_.file_id, slide_id, shape_id};
    const std::string text = pptx_file_chart_ref_text(ref);
    if (contains(inserted_, text)) continue;
    auto picture = pptx_find_picture(package_, slide_id, shape_id);
    if (!picture) continue;
    if (pptx_file_chart_session_set_frame(ref, picture->picture.frame)) {
      if (!contains(refs_, text)) refs_.push_back(text);
      continue;
    }
    if (!picture->data) continue;
    Json data = *picture->data;
    api::ApiResult<std::string> opened;
    {
      auto open_held = co_await pptx_file_open_lock().acquire();
      auto opening = pptx_file_open_chart_window(app_, ref, target_.path, std::move(*picture), std::move(data), false);
      opened = co_await std::move(opening);
    }
    if (!opened) {
      charts_.push_back(failed_entry(text, "the chart was resized but could not be re-rendered: " + opened.error().message));
    } else if (!contains(refs_, text)) {
      refs_.push_back(text);
    }
  }
}

// 6. Render every chart.
Commit::Step Commit::render_charts() {
  for (const std::string& text : refs_) {
    if (auto on = not_called_off(); !on) co_return on;
    auto parsed = pptx_file_chart_ref_parse(text);
    if (!parsed) {
      charts_.push_back(failed_entry(text, parsed.error()));
      continue;
    }
    if (parsed->file_id != target_.file_id) {
      charts_.push_back(failed_entry(text, text + " belongs to a different presentation than " + target_.path + "."));
      continue;
    }
    auto rendering = pptx_file_chart_png(app_, *parsed);
    auto rendered = co_await std::move(rendering);
    if (!rendered) {
      charts_.push_back(failed_entry(text, rendered.error().message));
      continue;
    }
    auto payload = documents::png_priv_payload(rendered->png);
    if (!payload || !*payload) {
      charts_.push_back(failed_entry(text, "the render carries no chart data (prIv)."));
      continue;
    }
    const auto record = pptx_file_chart_session_record(*parsed);
    Json entry{{"chart_ref", text},
               {"status", "rendered"},
               {"png_px", {{"width", rendered->width}, {"height", rendered->height}}}};
    auto finding = pptx_file_open_chart(app_, *parsed);
    auto label = co_await std::move(finding);
    if (label) {
      auto checking = chart_layout_check(app_, *label);
      if (auto check = co_await std::move(checking)) entry["placed_check"] = std::move(*check);
    }
    charts_.push_back(std::move(entry));
    records_.push_back(WriteRecord{*parsed, std::move(rendered->png), base::base64_encode(**payload),
                                   record ? record->chart_key : std::string(), charts_.size() - 1});
  }
  co_return api::ApiResult<void>();
}

// 7. Put each rendering into its picture.
void Commit::replace_pictures() {
  for (WriteRecord& record : records_) {
    Json& entry = charts_[record.entry];
    auto picture = pptx_find_picture(package_, record.ref.slide_id, record.ref.shape_id);
    if (!picture) {
      entry["status"] = "failed";
      entry["error"] = picture.error();
      continue;
    }
    const PptxPackage before = package_;
    const std::optional<std::string> description = alt_text_after(*picture, record.payload);
    auto replaced = pptx_replace_chart_picture(package_, picture->picture.slide_part, record.ref.shape_id, record.png,
                                               record.payload, record.chart_id, description);
    if (!replaced) {
      package_ = before;
      entry["status"] = "failed";
      entry["error"] = replaced.error();
      continue;
    }
    // A picture that shared its image with another (a copied slide's, say) now shows one of
    // its own: the old image stays only while something names it.
    if (const auto& media = picture->picture.media) {
      pptx_release_unnamed_part(package_, picture->picture.slide_part, *media);
    }
    entry["slide"] = picture->picture.slide_number;
    if (request_.dry_run) {
      if (auto preview = dry_run_preview_file(app::hub_runtime().clock())) {
        if (base::create_new_file(*preview, record.png, 0600)) entry["preview_png"] = base::path_text(*preview);
      }
    } else {
      entry["status"] = "written";
    }
    slides_changed_.insert(picture->picture.slide_number);
    written_.push_back(pptx_file_chart_ref_text(record.ref));
  }
}

// 8. Inserted charts that were not written leave no placeholder behind.
void Commit::drop_unwritten_inserts() {
  for (const std::string& text : inserted_) {
    for (Json& entry : charts_) {
      if (entry.value("chart_ref", std::string()) == text) entry["inserted"] = true;
    }
    if (contains(written_, text)) continue;
    if (auto parsed = pptx_file_chart_ref_parse(text)) {
      pptx_remove_inserted_chart(package_, parsed->slide_id, parsed->shape_id);
    }
  }
}

// 9. Slides the edits touched.
void Commit::note_edited_slides() {
  if (!outcome_) return;
  auto slides = pptx_slide_id_list(package_);
  if (!slides) return;
  for (const SlideEntry& slide : *slides) {
    if (std::find(outcome_->touched_slide_ids.begin(), outcome_->touched_slide_ids.end(), slide.id) !=
        outcome_->touched_slide_ids.end()) {
      slides_changed_.insert(slide.number);
    }
  }
}

// 10. One write, streamed into the file on the blocking pool.
Commit::Step Commit::write_deck() {
  std::optional<WriteOutcome> outcome_of_write;
  std::string stopped;
  try {
    outcome_of_write.emplace(co_await app::hub_runtime().async().run_blocking([this] { return write_blocking(); }));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!outcome_of_write) co_return api::api_failure(500, "the file job stopped: " + stopped);
  if (outcome_of_write->status != 0) {
    co_return std::unexpected(
        api::ApiFailure{outcome_of_write->status, std::move(outcome_of_write->message), outcome_of_write->refused});
  }
  file_written_ = true;
  // The writes of the deck sent from now on find the new file's queue: this one.
  if (turn_) turn_->moved_to(deck_path_);
  if (request_.after_write) request_.after_write(deck_path_);
  co_return api::ApiResult<void>();
}

WriteOutcome Commit::write_blocking() {
  // The parts the edits left alone are copied from the file as it was read: a save made to
  // it since fails the copy, and is the same conflict as one seen before the rename below.
  const std::string changed_text =
      base::path_text(deck_path_) + " changed on disk while the commit ran; nothing was written. Call again.";
  // A stop of the Hub near its bound calls the write off until it begins to write the deck.
  const api::ApiFailure off = called_off_failure(deck_path_);
  const WriteOutcome called_off{off.status, off.message};
  if (!calls_.begin(began_.get())) return called_off;
  struct Ended {
    app::WriteCallOff& calls;
    ~Ended() { calls.end(); }
  } ended{calls_};
  // (Looked at again: the deck's rights may have changed since the commit began.)
  if (auto refused = pptx_deck_write_refusal(deck_path_)) {
    api::ApiFailure failure = write_refusal(std::move(*refused));
    return {failure.status, std::move(failure.message), true};
  }
  if (const std::chrono::milliseconds hold = commit_hold(); hold.count() > 0) {
    base::log("mcp-editor", "commit: holding the write for " + std::to_string(hold.count()) + " ms");
    calls_.wait(hold);
  }
  // A save made by the embedded editors after step 3 would be lost under this write.
  if (file_stamp(deck_path_) != stamp_) return {409, changed_text};
  // From here the write runs to its end, and the stop waits for it and its answer; a caller that
  // went away meets it written.
  if (calls_.called_off()) return called_off;
  if (request_.caller_gone.stop_requested()) {
    const api::ApiFailure dropped = dropped_failure(deck_path_);
    return {dropped.status, dropped.message};
  }
  written_deck_note(base::path_text(deck_path_));
  // Of the temporaries beside the deck only this Hub's own are taken back: another Hub's, or
  // another program's file named like one, stays whatever its age.
  (void)own_temporaries_remove(base::path_text(deck_path_), std::chrono::system_clock::now());
  bool changed = false;
  std::optional<std::string> damaged;
  bool unreadable = false;
  base::WriteReport report;
  auto done = base::write_file_atomic_with(
      deck_path_,
      [&](int fd) -> base::Status {
        auto into = pptx_package_write_into(package_, fd);
        if (into) return {};
        damaged = std::move(into.error().damaged_part);
        unreadable = into.error().unreadable_part.has_value();
        return base::fail(std::move(into.error().message));
      },
      {.follow_link = true,
       .temporary_mark = own_temporary_mark(),
       .sweep_leftovers = false,
       // A save by rename made while the deck streamed into its temporary: the copy read
       // the file as it was, so only a look at the path sees it.
       .before_replace = [&]() -> base::Status {
         if (request_.while_writing) request_.while_writing(deck_path_);
         if (file_stamp(deck_path_) == stamp_) return {};
         changed = true;
         return base::fail(changed_text);
       },
       // (The deck's rights looked at again then too: a deck made read-only or immutable while it
       // streamed stays as it is.)
       .refuse_protected = true,
       .report = &report});
  own_temporaries_after_write(base::path_text(deck_path_));
  if (changed || (!done && file_stamp(deck_path_) != stamp_)) return {409, changed_text};
  if (!done && report.refused) {
    api::ApiFailure failure = write_refusal(done.error());
    return {failure.status, std::move(failure.message), true};
  }
  file_notes_ = std::move(report.notes);
  // A part of the deck that is not what its directory says: the deck is refused as it stands.
  if (!done && damaged) {
    return {400, base::path_text(deck_path_) + " is damaged, so it cannot be written: " + done.error() +
                     "; nothing was written."};
  }
  // A part the copy could not read (a read error of the disk): the read's own failure, and
  // nothing was written.
  if (!done && unreadable) return {mcp::kRefusalStatus, base::path_text(deck_path_) + ": " + done.error(), true};
  if (!done) return {500, done.error()};
  return {};
}

// The read-back of the written deck, which verifies each written chart and which the report's
// inspection reads.
base::Task<void> Commit::read_back() {
  auto reading_back = pptx_file_blocking(deck_path_);
  auto back = co_await std::move(reading_back);
  if (back && !back->parts.empty() && back->parts.front().file) written_deck_ = back->parts.front().file->place().source;
  for (Json& entry : charts_) {
    if (!pptx_commit_result_written(entry)) continue;
    // The file is written: a read-back that fails is reported per chart, never as a failed
    // commit that a retry would apply a second time.
    if (!back) {
      entry["verified"] = back.error().message;
      continue;
    }
    auto parsed = pptx_file_chart_ref_parse(entry.value("chart_ref", std::string()));
    if (!parsed) continue;
    auto picture = pptx_find_picture(*back, parsed->slide_id, parsed->shape_id);
    if (!picture) {
      entry["verified"] = picture.error();
      continue;
    }
    entry["payload"] = std::string(chart_payload_state(*picture));
    entry["verified"] = picture->tags_payload && picture->png_payload;
    // A picture that carries its data is verified only when its numbers read as asked.
    if (auto why = placed_numbers_wrong(entry); why && picture->tags_payload && picture->png_payload) {
      entry["verified"] = false;
      entry["not_verified"] = *why;
    }
    if (picture->data) {
      if (auto title = chart_data_title_text(*picture->data)) entry["title"] = *title;
    }
  }
}

// A dry run writes the deck as the write would, into a file without a name, beside the deck:
// a part the write would refuse is found as the write would find it, and the report reads the
// deck as written. What the write's first steps would meet is looked at too.
base::Task<void> Commit::write_scratch() {
  const fs::path folder = deck_path_.parent_path();
  // (Before the scratch copy, which may take its room in the same folder.)
  const std::optional<base::FolderRoom> room = base::folder_room(folder);
  std::optional<ScratchDeck> scratch;
  try {
    scratch.emplace(co_await app::hub_runtime().async().run_blocking(
        [this, &folder] { return pptx_package_scratch_file(package_, folder); }));
  } catch (const std::exception& e) {
    scratch.emplace(std::unexpected(ScratchFailure{ScratchFailure::Kind::no_room, {}, e.what()}));
  }
  if (*scratch) {
    written_deck_ = std::move(**scratch);
  } else {
    scratch_failed_ = std::move(scratch->error());
  }
  if (!opened_.locked) {
    refused_first_ = base::path_text(deck_path_) +
                     " is being written by another program now (a write waits up to a minute for it)";
    if (waiting_before_ > 0) {
      refused_first_->append(waiting_before_ == 1
                                 ? std::string("; an update of this Hub sent before this one waits for it")
                                 : fmt::format("; {} updates of this Hub sent before this one wait for it",
                                               waiting_before_));
    }
  } else if (auto refused = pptx_deck_write_refusal(deck_path_)) {
    refused_first_ = std::move(refused);
  } else {
    refused_first_ = folder_refusal(folder, room, written_deck_ ? std::optional(written_deck_->size()) : std::nullopt);
  }
  if (!refused_first_) file_notes_ = base::file_replace_notes(deck_path_);
}

// The reply of a dry run beside this Hub's write of its deck: the write it tries would wait for
// that one and edit the deck it leaves, which is not there yet.
Json Commit::beside_own_write() const {
  return Json{{"file_path", target_.path},
              {"preview_ref", "pptx-file:" + target_.file_id},
              {"dry_run", true},
              {"written", false},
              {"slides_changed", Json::array()},
              {"charts", Json::array()},
              {"dry_run_waits", "this Hub is writing " + target_.path +
                                    " now (an update sent before this one); a write sent now waits for it and then "
                                    "edits the deck it leaves, so this dry run tried nothing: send it again once that "
                                    "update has answered"}};
}

// 11. Sessions.
void Commit::settle_sessions() {
  for (const std::string& text : refs_) {
    auto parsed = pptx_file_chart_ref_parse(text);
    if (!parsed) continue;
    const bool is_inserted = contains(inserted_, text);
    if (contains(written_, text) && !(is_inserted && request_.dry_run)) {
      if (request_.keep_sessions) {
        pptx_file_chart_session_set_unwritten(*parsed, request_.dry_run);
      } else {
        (void)pptx_file_chart_session_close(app_, *parsed);
      }
    } else if (!request_.keep_sessions || is_inserted) {
      (void)pptx_file_chart_session_close(app_, *parsed);
    }
  }
}

// 12. The reply.
base::Task<Json> Commit::reply() {
  Json reply{{"file_path", target_.path},
             {"preview_ref", "pptx-file:" + target_.file_id},
             {"dry_run", request_.dry_run},
             {"written", file_written_},
             {"slides_changed", Json(std::vector<std::uint64_t>(slides_changed_.begin(), slides_changed_.end()))},
             {"charts", std::move(charts_)}};
  // (Every dry run that writes makes the copy, a chart's alone too: a part the write would copy
  // from the file is checked only by copying it.)
  if (request_.dry_run && written_deck_) {
    reply["dry_run_copy"] = fmt::format(
        "this dry run wrote the whole deck ({} bytes) to a scratch copy, as the write would write it, and removed it",
        written_deck_->size());
  }
  if (refused_first_) {
    reply["dry_run_refused"] = "the write would be refused: " + *refused_first_;
  } else if (scratch_failed_) {
    if (scratch_failed_->kind == ScratchFailure::Kind::damaged) {
      reply["dry_run_refused"] = "the write would be refused: " + scratch_failed_->part + " is damaged";
    } else if (scratch_failed_->kind == ScratchFailure::Kind::changed) {
      reply["dry_run_refused"] = "the write would be refused: " + base::path_text(deck_path_) +
                                 " changed on disk while the commit ran";
    } else if (scratch_failed_->kind == ScratchFailure::Kind::unreadable) {
      reply["dry_run_refused"] = "the write would be refused: " + scratch_failed_->reason;
    } else {
      reply["dry_run_estimated"] =
          "no room was found for the deck as it would be written, so the layout warnings are estimates";
    }
  }
  const bool refused_ahead = scratch_failed_ && scratch_failed_->kind != ScratchFailure::Kind::no_room;
  if (outcome_) {
    reply["slide_edits"] = outcome_->results;
    const SlideEditor editor = slide_editor();
    // (A deck the write would refuse has no slides after it.)
    if (!slides_changed_.empty() && editor.inspect && !refused_ahead) {
      // Off the loop thread: the inspection reads the changed slides of the written deck (the
      // whole deck's text when most changed) to measure their text.
      const std::vector<std::uint64_t> numbers(slides_changed_.begin(), slides_changed_.end());
      std::optional<base::Result<Json>> inspected;
      try {
        inspected.emplace(co_await app::hub_runtime().async().run_blocking([this, &editor, &numbers] {
          return editor.inspect(package_, target_.file_id, numbers, written_deck_);
        }));
      } catch (const std::exception& e) {
        inspected.emplace(base::fail(std::string("the inspection stopped: ") + e.what()));
      }
      if (*inspected && (*inspected)->is_object()) {
        Json& answer = **inspected;
        reply["slides_after"] = answer.contains("slides") ? answer["slides"] : Json(nullptr);
        reply["slide_count"] = answer.contains("slide_count") ? answer["slide_count"] : Json(nullptr);
      }
    }
  }
  if (!file_notes_.empty()) reply["notes"] = file_notes_;
  if (file_written_ && pptx_office_lock_exists(deck_path_)) {
    reply["note"] =
        "PowerPoint has this deck open and does not reload it: close it there without saving and reopen to see the change.";
  }
  co_return reply;
}

base::Task<api::ApiResult<Json>> commit_steps(platform::AppHandle app, FileCommitRequest request, FileTarget target,
                                              std::shared_ptr<std::atomic<bool>> began) {
  Commit commit(std::move(app), std::move(request), std::move(target), std::move(began));
  auto running = commit.run();
  co_return co_await std::move(running);
}

// Where a commit's steps leave their end.
struct CommitEnd {
  std::mutex mutex;
  std::optional<api::ApiResult<Json>> answer;
  std::exception_ptr error;
};

// (Out of the coroutines: a lock held across co_return miscompiles with g++ 12.)
void put_answer(CommitEnd& end, api::ApiResult<Json> answer) {
  std::lock_guard lock(end.mutex);
  end.answer.emplace(std::move(answer));
}
void put_end(CommitEnd& end, std::exception_ptr error) {
  std::lock_guard lock(end.mutex);
  end.error = error;
}
api::ApiResult<Json> take_answer(CommitEnd& end) {
  std::lock_guard lock(end.mutex);
  if (end.error) std::rethrow_exception(end.error);
  if (!end.answer) return api::api_failure(500, "the commit ended without an answer");
  return std::move(*end.answer);
}

base::Task<void> commit_to_end(platform::AppHandle app, FileCommitRequest request, FileTarget target,
                               std::shared_ptr<std::atomic<bool>> began, std::shared_ptr<CommitEnd> end) {
  auto steps = commit_steps(std::move(app), std::move(request), std::move(target), std::move(began));
  api::ApiResult<Json> answer = co_await std::move(steps);
  put_answer(*end, std::move(answer));
}

}  // namespace

// (The one refusal of every road that replaces a file the user names: create_presentation's
// overwrite runs it too.)
std::optional<std::string> pptx_deck_write_refusal(const fs::path& deck) { return base::file_write_refusal(deck); }

base::Task<api::ApiResult<Json>> pptx_file_commit(platform::AppHandle app, FileCommitRequest request) {
  // 1. The target; the first chart reference names the deck when nothing else does.
  std::optional<std::string> preview_ref = request.preview_ref;
  if (!request.file_path && !preview_ref && !request.chart_refs.empty()) preview_ref = request.chart_refs.front();
  auto resolved = pptx_file_resolve_target(request.file_path, preview_ref);
  if (!resolved) co_return std::unexpected(resolved.error());
  const fs::path deck_path(resolved->path);
  // A deck the write would be refused is refused before anything is read, rendered or waited
  // for; a dry run goes on, and its reply says so.
  if (!request.dry_run) {
    if (auto refused = pptx_deck_write_refusal(deck_path)) co_return std::unexpected(write_refusal(std::move(*refused)));
  }

  // The steps run on their own, so that a stop that calls the writes off answers a commit whose
  // write has not begun at once, wherever its steps are (waiting for the commit before it,
  // reading, editing, rendering); one whose write began is waited for.
  auto began = std::make_shared<std::atomic<bool>>(false);
  auto end = std::make_shared<CommitEnd>();
  auto ended = std::make_shared<base::AsyncEvent>();
  auto settled = std::make_shared<base::AsyncEvent>();
  const app::WriteCallOff::Listening listening = app::write_call_off().listen([settled] { settled->set(); });
  // A caller that goes away is answered as a stop is: nobody reads it, but the commit ends.
  const std::stop_token caller_gone = request.caller_gone;
  const std::stop_callback on_gone(caller_gone, [settled] { settled->set(); });
  const auto dropped = [&] {
    base::log("mcp-editor", "the commit of " + base::path_text(deck_path) +
                                " was dropped before its write: its caller went away (the call was cancelled or "
                                "its assistant ended); nothing was written");
  };
  // On the runtime's own executor, never the request's (a connection's strand, say), so that a
  // step that holds its thread does not hold this answer too.
  base::asio::co_spawn(app::hub_runtime().async().executor(), commit_to_end(app, std::move(request), std::move(*resolved), began, end),
                       [end, ended, settled](std::exception_ptr error) {
                         put_end(*end, error);
                         ended->set();
                         settled->set();
                       });
  co_await settled->wait();
  if (!ended->is_set() && !began->load()) {
    if (app::write_call_off().called_off()) co_return std::unexpected(called_off_failure(deck_path));
    dropped();
    co_return std::unexpected(dropped_failure(deck_path));
  }
  co_await ended->wait();
  api::ApiResult<Json> answer = take_answer(*end);
  if (caller_gone.stop_requested()) {
    if (!answer && answer.error() == dropped_failure(deck_path)) {
      dropped();
    } else if (answer && answer->value("written", false)) {
      base::log("mcp-editor", "the caller of the commit of " + base::path_text(deck_path) +
                                  " went away once its write had begun; the deck was written");
    }
  }
  co_return answer;
}

}  // namespace pelnor::pptx_file::target
