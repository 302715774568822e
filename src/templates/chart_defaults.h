#pragma once
// Chart defaults kept in step with the account service. One sync sends the sets changed and
// removed on this machine (or asks for the list when nothing is pending) and adopts the
// service's list, unless a command changed the store meanwhile: then it tries again a second
// later. Syncs run one at a time, in the order they were asked for; the store lock is never
// held across a request. Failures go to the log ("[chart-defaults] ..."); the pages hear
// "chart-templates-changed" and "chart-templates-conflict".
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"
#include "base/result.h"
#include "platform/shell/fwd.h"
#include "templates/chart_templates_store.h"

namespace pelnor::templates {

// A set as the account service lists it.
struct RemoteSet {
  std::string id;
  std::string name;
  base::json::Json style;  // null when missing
  std::optional<std::string> thumbnail;
  int64_t position = 0;
  bool shared = false;
  int64_t version = 0;
};
base::Result<RemoteSet> json_read(base::json::Source& in, base::json::Tag<RemoteSet>);

// One full sync. Returns nothing: outcomes are the store, events and log lines.
void chart_defaults_sync(platform::AppHandle app);
// A sync one second from now on the Hub runtime, dropped when another is scheduled meanwhile.
void chart_defaults_sync_schedule(const platform::AppHandle& app);
// Waits one second; runs the sync when `ticket` is still the newest.
void chart_defaults_sync_debounced(const platform::AppHandle& app, uint64_t ticket);
std::atomic<uint64_t>& chart_defaults_sync_ticket();

// The account service's base address without trailing "/" followed by `path`.
std::string chart_defaults_url(std::string_view path);
// GET `path`, or POST it with `body`, as the signed-in account. The reply's JSON for a 2xx
// status. Errors: "signed out"; the transport's text; the JSON reader's message; for any
// other status "<code> <reason phrase> <first 240 characters of the body>".
base::Result<base::json::Json> chart_defaults_request(const platform::AppHandle& app, std::string_view path,
                                                      const std::optional<base::json::OrderedJson>& body);

// {deleted_ids, sets: [{id, name, position, style, thumbnail (when set), version}]} of the
// dirty sets, positions counted in the whole list.
base::json::OrderedJson chart_defaults_sync_body(const ChartTemplatesStore& store);
// The records of a reply's `data` list; "chart defaults response has no data" or the reader's
// message.
base::Result<std::vector<RemoteSet>> chart_defaults_parse_sets(const base::json::Json& reply);
// The service's list in place of the local one: ordered by position then id bytes, names cut to
// 80 characters, styles normalised, thumbnails checked, negative versions 0; nothing pending,
// owned by `user_id`, the first set the default, seeded once the list is not empty.
void chart_templates_adopt_remote(ChartTemplatesStore& store, std::vector<RemoteSet> records, uint64_t user_id);
// `shared` and `version` of each record onto the local set of the same id.
void chart_templates_apply_versions(ChartTemplatesStore& store, const std::vector<RemoteSet>& records);
// A first sync whose every set is new here, refused because the service already holds them
// (422, "already exists" in any letter case): the service's list is taken over instead.
bool chart_defaults_first_sync_clash(const ChartTemplatesStore& store, std::string_view error);

}  // namespace pelnor::templates
