/*
 * Keeps the chart-defaults sets in a JSON file and tracks what the sync still has to send. An
 * operation reads a StoreFile, changes its store and calls write(), which first sets an unreadable
 * original aside. Apart from chart_templates_load, the functions that touch the file do not take
 * the lock themselves, so their callers must hold it from read to write. When the account changes,
 * the current store is stashed beside the main file and the new account's stash takes its place.
 * The last functions hold the rules for thumbnails and names that the commands apply.
 */
#include "templates/chart_templates_store.h"

#include <algorithm>
#include <system_error>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/text.h"
#include "templates/chart_style.h"

namespace pelnor::templates {

namespace json = base::json;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStoreError = "Could not store chart templates: ";
// Far above any real list (a set's thumbnail is at most 200,000 bytes); a larger file is unreadable.
constexpr std::uint64_t kMaxStoreBytes = 256ull << 20;
// Counted in bytes after trimming, not in characters, so text outside ASCII reaches the limit
// sooner.
constexpr std::size_t kMaxThumbnailBytes = 200'000;

bool chart_templates_store_contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

base::Result<ChartTemplatesStore> json_read(json::Source& in, json::Tag<ChartTemplatesStore>) {
  using S = ChartTemplatesStore;
  // A missing member is no error and keeps the default of the struct, so a file without "seeded"
  // counts as never seeded.
  static const auto record = json::Record<S>("ChartTemplatesStore")
                                 .optional("version", &S::version, json::Presence::optional_trailing)
                                 .optional("default_id", &S::default_id, json::Presence::optional_trailing)
                                 .optional("seeded", &S::seeded, json::Presence::optional_trailing)
                                 .optional("templates", &S::templates, json::Presence::optional_trailing)
                                 .optional("owner_id", &S::owner_id, json::Presence::optional_trailing)
                                 .optional("dirty_ids", &S::dirty_ids, json::Presence::optional_trailing)
                                 .optional("deleted_ids", &S::deleted_ids, json::Presence::optional_trailing)
                                 .object_only();
  return record.read(in);
}

ChartTemplatesStore chart_templates_store_empty() {
  ChartTemplatesStore store;
  store.version = 1;
  return store;
}

std::string chart_templates_store_text(const ChartTemplatesStore& store) {
  json::OrderedJson out = json::OrderedJson::object();
  out["version"] = store.version;
  out["default_id"] = store.default_id ? json::OrderedJson(*store.default_id) : json::OrderedJson(nullptr);
  out["seeded"] = store.seeded;
  out["templates"] = json::OrderedJson::array();
  for (const ChartTemplate& t : store.templates) out["templates"].push_back(chart_template_to_json(t));
  out["owner_id"] = store.owner_id ? json::OrderedJson(*store.owner_id) : json::OrderedJson(nullptr);
  out["dirty_ids"] = store.dirty_ids;
  out["deleted_ids"] = store.deleted_ids;
  return json::write(out, json::Style::pretty);
}

StoreFile StoreFile::read(const fs::path& path) {
  // Starting from the empty store means that every early return below hands back something usable.
  StoreFile file{path, chart_templates_store_empty(), std::nullopt};
  auto bytes = base::read_file_bounded(path, kMaxStoreBytes);
  if (!bytes) {
    // A missing file is the normal first start, not a failure: `unreadable` stays unset, and
    // write() has nothing to set aside.
    if (bytes.error() == ENOENT) return file;
    // Error number 0 stands for a file over the limit, which has no system error text; the reason
    // then reads "larger than 268435456 bytes".
    file.unreadable = bytes.error() == 0 ? "larger than " + std::to_string(kMaxStoreBytes) + " bytes"
                                         : base::file_read_error_text(bytes.error());
    return file;
  }
  auto parsed = json::read_text<ChartTemplatesStore>(*bytes);
  if (!parsed) {
    file.unreadable = parsed.error();
    return file;
  }
  file.store = std::move(*parsed);
  // Done on each read, so a style stored in the older nested layout reaches callers in the flat
  // form, and the next write saves it that way.
  for (ChartTemplate& t : file.store.templates) t.style = chart_template_style_normalize(t.style);
  return file;
}

base::Status StoreFile::write() {
  if (unreadable) {
    // Never replaced unseen: what did not read stays beside the store for the user.
    auto kept = base::keep_aside(path, "chart-defaults", *unreadable);
    // If setting it aside failed but no file lies at the path any more, there is nothing to lose
    // and the write goes on. Otherwise it stops here and the original stays where it is.
    if (!kept && fs::exists(path)) return base::fail(std::string(kStoreError) + kept.error());
    // Cleared so that a second write() on the same object does not set aside the good file that
    // the first one produced.
    unreadable.reset();
  }
  return chart_templates_store_write(path, store);
}

base::Result<fs::path> chart_templates_store_path() {
  const fs::path folder = BASE_TRY(app::app_data_dir());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return base::fail(std::string(kStoreError) + ec.message());
  return folder / "chart-templates.json";
}

// Account 42 gets "chart-templates-42.json" in the folder of the store.
fs::path chart_templates_stash_path(const fs::path& store_path, uint64_t user_id) {
  return store_path.parent_path() / ("chart-templates-" + std::to_string(user_id) + ".json");
}

// Drops the reason for a failed read, so the result can't tell a missing file from an unreadable
// one. Code that goes on to write the same path should hold a StoreFile instead.
ChartTemplatesStore chart_templates_store_read(const fs::path& path) { return StoreFile::read(path).store; }

base::Status chart_templates_store_write(const fs::path& path, ChartTemplatesStore& store) {
  store.version = 1;
  // A torn file would read as the empty store, and the next command would erase every set.
  auto written = base::write_file_atomic_errno(path, chart_templates_store_text(store));
  if (!written) return base::fail(std::string(kStoreError) + base::errno_text(written.error()));
  return {};
}

base::Guarded<ChartTemplatesLockTag>& chart_templates_lock() {
  // Never destroyed: a background sync may still take it while the process ends.
  static auto* lock = new base::Guarded<ChartTemplatesLockTag>("chart templates");
  return *lock;
}

std::atomic<uint64_t>& chart_templates_changes() {
  static std::atomic<uint64_t> changes{0};
  return changes;
}

base::Result<ChartTemplatesStore> chart_templates_load() {
  auto guard = chart_templates_lock().lock_ignoring_poison();
  const fs::path path = BASE_TRY(chart_templates_store_path());
  return chart_templates_store_read(path);
}

// An id already listed keeps its place, so repeated edits of one set leave a single entry.
void chart_templates_mark_dirty(ChartTemplatesStore& store, std::string_view id) {
  if (!chart_templates_store_contains(store.dirty_ids, id)) store.dirty_ids.emplace_back(id);
}

// Dirty ids that match no set are ignored: with dirty_ids [X], no set X and nothing deleted, the
// answer is false. A deleted id counts by itself, as its set is gone from the list by then.
bool chart_templates_has_pending(const ChartTemplatesStore& store) {
  if (!store.deleted_ids.empty()) return true;
  return std::any_of(store.templates.begin(), store.templates.end(),
                     [&](const ChartTemplate& t) { return chart_templates_store_contains(store.dirty_ids, t.id); });
}

void chart_templates_claim(ChartTemplatesStore& store, uint64_t user_id) {
  store.owner_id = user_id;
  for (const ChartTemplate& t : store.templates) chart_templates_mark_dirty(store, t.id);
}

// An unowned store is claimed with its sets, so what was made before any sign-in goes to the first
// account. For another owner the order matters: the old store is stashed before the file is
// replaced.
base::Result<OwnerSwitch> chart_templates_switch_owner(StoreFile& file, uint64_t user_id) {
  if (!file.store.owner_id) {
    chart_templates_claim(file.store, user_id);
    BASE_TRY_VOID(file.write());
    return OwnerSwitch::changed;
  }
  if (*file.store.owner_id == user_id) return OwnerSwitch::unchanged;

  // Read only to learn whether an existing stash is unreadable; its contents are replaced on the
  // next line, but write() then keeps the unreadable file aside.
  StoreFile stash = StoreFile::read(chart_templates_stash_path(file.path, *file.store.owner_id));
  stash.store = file.store;
  // A failure returns here with the main file still holding the previous owner's sets.
  BASE_TRY_VOID(stash.write());

  const fs::path own_path = chart_templates_stash_path(file.path, user_id);
  std::error_code ec;
  ChartTemplatesStore next = chart_templates_store_empty();
  if (fs::exists(own_path, ec)) {
    next = chart_templates_store_read(own_path);
    // A stash that could not be read comes back empty and without an owner, so it ends up here
    // too. A stash with the right owner skips the claim and keeps its own dirty and deleted ids,
    // so unsent changes are still pending.
    if (next.owner_id != user_id) chart_templates_claim(next, user_id);
  } else {
    next.owner_id = user_id;
  }
  file.store = std::move(next);
  BASE_TRY_VOID(file.write());
  return OwnerSwitch::changed;
}

// The opening "<svg" must be in lower case, while the search for "<script" runs on a lowered copy:
// "<SVG>" and "<svg><SCRIPT>" are both refused. What is returned is the trimmed text in its
// original case.
std::string chart_thumbnail_sanitize(std::string_view text) {
  const std::string_view trimmed = base::trim(text);
  if (trimmed.size() < 4 || trimmed.size() > kMaxThumbnailBytes) return {};
  if (!trimmed.starts_with("<svg")) return {};
  if (base::ascii_lower(trimmed).find("<script") != std::string::npos) return {};
  return std::string(trimmed);
}

// The cut comes after the trim, so a name whose 80th character is a blank keeps that blank at its
// end; chart_template_names_clash trims again and still matches it.
std::string chart_template_name(std::string_view name) {
  return std::string(base::take_scalars(base::trim(name), kChartTemplateNameChars));
}

// " Sales" and "SALES" clash, but "É" and "é" do not, since only ASCII letters are folded.
bool chart_template_names_clash(std::string_view a, std::string_view b) {
  return base::equals_ignore_ascii_case(base::trim(a), base::trim(b));
}

}  // namespace pelnor::templates
