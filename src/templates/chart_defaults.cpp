/*
 * Keeps the local store of chart templates in step with the account service's list. Scheduling
 * takes a ticket, and after a one-second pause the task with the latest ticket runs
 * chart_defaults_sync, which sends the pending changes or fetches the list, then adopts the reply
 * or works off a 409 refusal in conflict. Requests are made without the templates lock; a change
 * counter read with the snapshot and compared later under that lock shows whether a command wrote
 * in between. Syncs run one at a time under their own lock, taken before the templates lock.
 */
#include "templates/chart_defaults.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <fmt/format.h>

#include "account/hub_request.h"
#include "account/session.h"
#include "app/http_client.h"
#include "app/hub_runtime.h"
#include "base/fifo_mutex.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/shell/app.h"
#include "templates/chart_style.h"

namespace pelnor::templates {

namespace json = base::json;
namespace fs = std::filesystem;
using json::Json;
using json::OrderedJson;

namespace {

constexpr std::string_view kTag = "chart-defaults";
// Serves as an error text that callers compare by value: a sync that meets it stops without
// logging.
constexpr std::string_view kSignedOut = "signed out";
constexpr std::size_t kBodyChars = 240;


base::FifoMutex& sync_lock() {
  // Never destroyed: scheduled syncs may still wait for it while the process ends.
  static auto* lock = new base::FifoMutex();
  return *lock;
}

// Set when a refused sync kept the user's other changes and scheduled one more try; a refusal
// of that try adopts the service's list as it stands.
std::atomic<bool>& conflict_retry() {
  static std::atomic<bool> retry{false};
  return retry;
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void log_failed(std::string_view text) { base::logf(kTag, "sync failed against {}: {}", account::hub_base_url(), text); }

void broadcast_changed(const platform::AppHandle& app) { (void)app.emit("chart-templates-changed", nullptr); }

// A JSON integer from 0 up, written without fraction or exponent.
std::optional<uint64_t> user_id_of(const Json& reply) {
  const Json* id = json::find(reply, {"id"});
  if (id == nullptr) return std::nullopt;
  if (id->is_number_unsigned()) return id->get<uint64_t>();
  // The number may be held as a signed integer although it is not negative, so both forms are
  // accepted; -1 gives none.
  if (id->is_number_integer() && id->get<int64_t>() >= 0) return static_cast<uint64_t>(id->get<int64_t>());
  return std::nullopt;
}

// A negative version becomes 0; a bare cast would turn -1 into the largest 64-bit number.
uint64_t clamp_version(int64_t version) { return version < 0 ? 0 : static_cast<uint64_t>(version); }

// Replaces whatever default was chosen before; an empty list has none.
void set_first_as_default(ChartTemplatesStore& store) {
  store.default_id = store.templates.empty() ? std::nullopt : std::optional<std::string>(store.templates.front().id);
}

// After a refusal: the sets changed here other than the conflicting one keep their local name,
// style and thumbnail over the service's (or are appended when the service does not know them),
// removals stay removed, and all of them stay pending. True when something is pending.
bool carry_over(ChartTemplatesStore& adopted, const ChartTemplatesStore& local, const std::optional<std::string>& conflicting) {
  for (const ChartTemplate& t : local.templates) {
    // With no conflicting id the comparison is false for every set, so all the changed ones are
    // carried over.
    if (!contains(local.dirty_ids, t.id) || t.id == conflicting) continue;
    auto it = std::find_if(adopted.templates.begin(), adopted.templates.end(),
                           [&](const ChartTemplate& a) { return a.id == t.id; });
    if (it == adopted.templates.end()) {
      adopted.templates.push_back(t);
    } else {
      // The version and the shared flag stay the service's, so that the next send carries the
      // version just received. An empty local thumbnail leaves the service's in place.
      it->name = t.name;
      it->style = t.style;
      if (!t.thumbnail.empty()) it->thumbnail = t.thumbnail;
    }
    chart_templates_mark_dirty(adopted, t.id);
  }
  // The service's list may still hold sets removed here; without this step they would come back.
  std::erase_if(adopted.templates, [&](const ChartTemplate& t) { return contains(local.deleted_ids, t.id); });
  adopted.deleted_ids = local.deleted_ids;
  // Adopting already chose a default, but the removal above may have taken that set away.
  set_first_as_default(adopted);
  return chart_templates_has_pending(adopted);
}

// What a second refusal drops: the names of the sets changed here (but the conflicting one) and
// the ids of the removals.
std::string dropped_changes(const ChartTemplatesStore& local, const std::optional<std::string>& conflicting) {
  // Gives a text such as "Sales", "Plan", the removal of a1. It is empty when nothing but the
  // conflicting set was changed, and the caller then logs nothing.
  std::string out;
  for (const ChartTemplate& t : local.templates) {
    if (!contains(local.dirty_ids, t.id) || t.id == conflicting) continue;
    out += out.empty() ? "" : ", ";
    out += "\"" + t.name + "\"";
  }
  for (const std::string& id : local.deleted_ids) {
    out += out.empty() ? "" : ", ";
    out += "the removal of " + id;
  }
  return out;
}

// Replaces the local list with the service's unless the change counter has moved since
// changes_before was read. The comparison and the write share one hold of the lock, so another
// holder of it cannot write between them. The reply is parsed first, so a malformed one leaves the
// store as it was.
void adopt(const platform::AppHandle& app, const fs::path& path, const Json& reply, uint64_t user_id,
           uint64_t changes_before) {
  auto records = chart_defaults_parse_sets(reply);
  if (!records) {
    base::log(kTag, records.error());
    return;
  }
  bool overtaken = false;
  bool written = false;
  {
    auto lock = chart_templates_lock().lock_ignoring_poison();
    overtaken = chart_templates_changes().load() != changes_before;
    if (!overtaken) {
      StoreFile file = StoreFile::read(path);
      chart_templates_adopt_remote(file.store, std::move(*records), user_id);
      auto status = file.write();
      if (!status) base::log(kTag, status.error());
      written = status.has_value();
    }
  }
  if (written) broadcast_changed(app);
  // A command wrote meanwhile: its changes are sent first.
  if (overtaken) chart_defaults_sync_schedule(app);
}

// Works off a refusal from a freshly fetched list. If the store has not changed since the
// snapshot, the list is adopted; a first refusal then lays the other local changes over it and
// schedules another sync, while a second one drops them and names them in the log. If the store
// has changed, its contents stay, only shared flags and versions are taken over, and a new sync is
// scheduled.
void conflict(const platform::AppHandle& app, const fs::path& path, const ChartTemplatesStore& snapshot,
              uint64_t user_id, uint64_t changes_before, bool second_refusal) {
  auto list = chart_defaults_request(app, "/api/chart-defaults", std::nullopt);
  if (!list) {
    if (list.error() != kSignedOut) log_failed(list.error());
    return;
  }
  auto records = chart_defaults_parse_sets(*list);
  if (!records) {
    base::log(kTag, records.error());
    return;
  }
  std::optional<std::string> conflicting;
  // The first set that is both shared and changed here is taken as the conflicting one: with A
  // changed but not shared, and B and C changed and shared, it is B. Its local changes give way to
  // the service's, while C counts among the others. When there is none, no conflict event is sent.
  for (const ChartTemplate& t : snapshot.templates) {
    if (t.shared && contains(snapshot.dirty_ids, t.id)) {
      conflicting = t.id;
      break;
    }
  }

  bool schedule = false;
  bool kept_changes = false;
  bool adopted = false;
  uint64_t conflict_version = 0;
  {
    auto lock = chart_templates_lock().lock_ignoring_poison();
    StoreFile file = StoreFile::read(path);
    if (chart_templates_changes().load() == changes_before) {
      // A copy is needed because adopting clears the changed and deleted ids that carry_over and
      // dropped_changes read.
      const ChartTemplatesStore local = file.store;
      chart_templates_adopt_remote(file.store, *records, user_id);
      std::string dropped;
      if (second_refusal) {
        dropped = dropped_changes(local, conflicting);
      } else {
        kept_changes = carry_over(file.store, local, conflicting);
      }
      // Returning here means that the pages are not told and no further sync is scheduled.
      if (auto written = file.write(); !written) {
        base::log(kTag, written.error());
        return;
      }
      adopted = true;
      // The version is read back from the adopted list and stays 0 when the service no longer has
      // the set.
      if (conflicting) {
        for (const ChartTemplate& t : file.store.templates) {
          if (t.id == *conflicting) {
            conflict_version = t.version;
            break;
          }
        }
      }
      if (!dropped.empty()) base::logf(kTag, "refused again; local changes dropped: {}", dropped);
      // After a second refusal kept_changes is still false, so no sync is scheduled and refusals
      // cannot go round in a loop.
      schedule = kept_changes;
    } else {
      chart_templates_apply_versions(file.store, *records);
      if (auto written = file.write(); !written) base::log(kTag, written.error());
      schedule = true;
    }
  }
  // The pages are told outside the lock: a listener may call a command.
  if (adopted) {
    broadcast_changed(app);
    if (conflicting) {
      OrderedJson payload = OrderedJson::object();
      payload["id"] = *conflicting;
      payload["version"] = conflict_version;
      (void)app.emit_ordered("chart-templates-conflict", payload);
    }
  }
  if (!schedule) return;
  // Set before scheduling, so that the next sync finds it and treats a refusal as the second. When
  // a command wrote meanwhile it is not set here, and the next refusal counts as a first one.
  if (kept_changes) conflict_retry() = true;
  chart_defaults_sync_schedule(app);
}

}  // namespace

// Only id and name must be present in a record.
base::Result<RemoteSet> json_read(json::Source& in, json::Tag<RemoteSet>) {
  static const auto record = json::Record<RemoteSet>("RemoteSet")
                                 .required("id", &RemoteSet::id)
                                 .required("name", &RemoteSet::name)
                                 .optional("style", &RemoteSet::style)
                                 .optional("thumbnail", &RemoteSet::thumbnail)
                                 .optional("position", &RemoteSet::position)
                                 .optional("shared", &RemoteSet::shared)
                                 .optional("version", &RemoteSet::version)
                                 .object_only();
  return record.read(in);
}

std::atomic<uint64_t>& chart_defaults_sync_ticket() {
  static std::atomic<uint64_t> ticket{0};
  return ticket;
}

void chart_defaults_sync_schedule(const platform::AppHandle& app) {
  // Each call outdates the tasks still waiting: if three calls in quick succession take tickets 5,
  // 6 and 7, three tasks sleep but only the one holding 7 goes on to sync.
  const uint64_t ticket = ++chart_defaults_sync_ticket();
  app::hub_runtime().spawn([app, ticket] { chart_defaults_sync_debounced(app, ticket); });
}

void chart_defaults_sync_debounced(const platform::AppHandle& app, uint64_t ticket) {
  using namespace std::chrono_literals;
  if (!app::hub_runtime().sleep(1s)) return;
  // Compared after the pause, so that later calls have had time to take a ticket. One taken after
  // this check does not stop this sync; its own sync waits for sync_lock.
  if (chart_defaults_sync_ticket().load() != ticket) return;
  chart_defaults_sync(app);
}

// The path must begin with a slash, since all trailing slashes of the base are removed before
// joining.
std::string chart_defaults_url(std::string_view path) {
  std::string base = account::hub_base_url();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

// Sends a POST when there is a body and a GET otherwise. A status outside 200 to 299 becomes an
// error text that begins with its three digits, such as "409 Conflict" and the start of the
// reply's body. chart_defaults_sync and chart_defaults_first_sync_clash tell refusals apart by
// that text, so its format must not change without them.
base::Result<Json> chart_defaults_request(const platform::AppHandle& app, std::string_view path,
                                          const std::optional<OrderedJson>& body) {
  auto token = account::session_token(app);
  if (!token) return base::fail(std::string(kSignedOut));
  std::string base = account::hub_base_url();
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The bearer token travels only over TLS or to this machine.
  if (!app::secure_or_loopback(base)) return base::fail("the account service address must use https");

  app::HttpRequest request;
  request.method = body ? "POST" : "GET";
  request.url = base + std::string(path);
  request.timeout = app::http_limits().shared_request;
  request.headers = account::hub_request_headers(*token);
  if (body) {
    request.body = json::write(*body);
    request.headers.emplace_back("Content-Type", "application/json");
  }
  const app::HttpResponse response = BASE_TRY(app::shared_http_client().send(request));
  const std::string text = base::utf8_lossy(response.body);
  if (response.status >= 200 && response.status <= 299) return json::parse(text);
  return base::fail(fmt::format("{:03} {} {}", response.status, app::http_reason_phrase(response.status),
                                base::take_scalars(text, kBodyChars)));
}

// Holds only the changed sets, each with its place in the full list: of A, B and C with only C
// changed, C alone is sent, with position 2. An empty thumbnail is left out.
OrderedJson chart_defaults_sync_body(const ChartTemplatesStore& store) {
  OrderedJson sets = OrderedJson::array();
  for (std::size_t i = 0; i < store.templates.size(); ++i) {
    const ChartTemplate& t = store.templates[i];
    if (!contains(store.dirty_ids, t.id)) continue;
    OrderedJson set = OrderedJson::object();
    set["id"] = t.id;
    set["name"] = t.name;
    set["position"] = static_cast<uint64_t>(i);
    set["style"] = OrderedJson::parse(json::write(t.style));
    if (!t.thumbnail.empty()) set["thumbnail"] = t.thumbnail;
    set["version"] = t.version;
    sets.push_back(std::move(set));
  }
  OrderedJson body = OrderedJson::object();
  body["deleted_ids"] = store.deleted_ids;
  body["sets"] = std::move(sets);
  return body;
}

// Reads the replies of both the list request and the sync request, which carry the sets under
// "data".
base::Result<std::vector<RemoteSet>> chart_defaults_parse_sets(const Json& reply) {
  const Json* data = reply.is_object() ? json::find(reply, {"data"}) : nullptr;
  if (data == nullptr) return base::fail("chart defaults response has no data");
  return json::read_value<std::vector<RemoteSet>>(*data);
}

// Rebuilds the list in memory only; the caller writes the file. All pending marks are cleared, so
// a caller that wants to keep local changes must copy the store beforehand.
void chart_templates_adopt_remote(ChartTemplatesStore& store, std::vector<RemoteSet> records, uint64_t user_id) {
  // Ties in position are settled by id, so the order does not depend on that of the reply: c at 1,
  // b at 0 and a at 1 become b, a, c.
  std::stable_sort(records.begin(), records.end(), [](const RemoteSet& a, const RemoteSet& b) {
    if (a.position != b.position) return a.position < b.position;
    return a.id < b.id;
  });
  std::vector<ChartTemplate> sets;
  sets.reserve(records.size());
  for (RemoteSet& r : records) {
    ChartTemplate t;
    t.id = std::move(r.id);
    t.name = std::string(base::take_scalars(r.name, kChartTemplateNameChars));
    t.style = chart_template_style_normalize(r.style);
    t.thumbnail = r.thumbnail ? chart_thumbnail_sanitize(*r.thumbnail) : std::string();
    t.shared = r.shared;
    t.version = clamp_version(r.version);
    sets.push_back(std::move(t));
  }
  store.templates = std::move(sets);
  store.dirty_ids.clear();
  store.deleted_ids.clear();
  store.owner_id = user_id;
  set_first_as_default(store);
  // An empty list leaves the flag as it was; it is never cleared here.
  if (!store.templates.empty()) store.seeded = true;
}

// Names, styles and pending marks stay as they are. A record unknown here is skipped, not added,
// and a set the service does not list is left alone.
void chart_templates_apply_versions(ChartTemplatesStore& store, const std::vector<RemoteSet>& records) {
  for (const RemoteSet& r : records) {
    for (ChartTemplate& t : store.templates) {
      if (t.id != r.id) continue;
      t.shared = r.shared;
      t.version = clamp_version(r.version);
      break;
    }
  }
}

// Recognises a store whose sets are all still marked as changed, with no removals, refused because
// something already exists. The caller then takes the service's list in place of the local sets.
// One unmarked set or one pending removal makes this false.
bool chart_defaults_first_sync_clash(const ChartTemplatesStore& store, std::string_view error) {
  if (error.find("422") == std::string_view::npos) return false;
  if (base::ascii_lower(error).find("already exists") == std::string::npos) return false;
  // The check for an empty list is needed because all_of is true when there is nothing to test.
  if (!store.deleted_ids.empty() || store.templates.empty()) return false;
  return std::all_of(store.templates.begin(), store.templates.end(),
                     [&](const ChartTemplate& t) { return contains(store.dirty_ids, t.id); });
}

void chart_defaults_sync(platform::AppHandle app) {
  // Held across the requests, so a second sync starts only when this one has ended.
  std::lock_guard guard(sync_lock());
  if (!account::session_current(app)) return;

  auto user = chart_defaults_request(app, "/api/user", std::nullopt);
  if (!user) {
    if (user.error() != kSignedOut) base::log(kTag, user.error());
    return;
  }
  const std::optional<uint64_t> user_id = user_id_of(*user);
  if (!user_id) {
    base::log(kTag, "chart defaults: signed-in user has no id");
    return;
  }
  auto path = chart_templates_store_path();
  if (!path) {
    base::log(kTag, path.error());
    return;
  }

  ChartTemplatesStore snapshot;
  uint64_t changes_before = 0;
  bool switched_owner = false;
  {
    auto lock = chart_templates_lock().lock_ignoring_poison();
    StoreFile file = StoreFile::read(*path);
    // Comes before the snapshot, so that what is sent is the store as it stands for the user just
    // fetched.
    auto switched = chart_templates_switch_owner(file, *user_id);
    if (!switched) {
      base::log(kTag, switched.error());
      return;
    }
    switched_owner = *switched == OwnerSwitch::changed;
    snapshot = file.store;
    // Read under the same lock as the snapshot, so that the two belong together; a change counted
    // later is noticed in adopt or conflict.
    changes_before = chart_templates_changes().load();
  }
  if (switched_owner) broadcast_changed(app);

  // Read and cleared in one step, so the mark covers a single sync whatever its outcome. A sync
  // that returned earlier leaves it set for the next.
  const bool second_refusal = conflict_retry().exchange(false);
  auto reply = chart_templates_has_pending(snapshot)
                   ? chart_defaults_request(app, "/api/chart-defaults/sync", chart_defaults_sync_body(snapshot))
                   : chart_defaults_request(app, "/api/chart-defaults", std::nullopt);
  if (reply) {
    adopt(app, *path, *reply, *user_id, changes_before);
    return;
  }
  const std::string& error = reply.error();
  if (error == kSignedOut) return;
  if (error.size() >= 3 && error.starts_with("409")) {
    conflict(app, *path, snapshot, *user_id, changes_before, second_refusal);
    return;
  }
  if (chart_defaults_first_sync_clash(snapshot, error)) {
    // The list is adopted against the counter of the first snapshot, so a command that wrote
    // during either request still prevents the replacement.
    auto list = chart_defaults_request(app, "/api/chart-defaults", std::nullopt);
    if (!list) {
      if (list.error() != kSignedOut) log_failed(list.error());
      return;
    }
    adopt(app, *path, *list, *user_id, changes_before);
    return;
  }
  // The pending changes stay in the store for a later sync; none is scheduled here.
  log_failed(error);
}

}  // namespace pelnor::templates
