// list_charts and get_active_chart: the charts of every surface, or of one presentation, and
// the one chart an assistant most likely means.
#include "mcp/tools/chart_listing_tools.h"

#include "app/chart_surface.h"
#include "base/json_member.h"
#include "base/text_join.h"
#include "mcp/catalogue/chart_listing.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"
#include "base/text.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// These defaults apply when "limit" is missing or unusable. The first counts entries of all
// surfaces together, the second the pictures of one presentation.
constexpr std::uint64_t kHubListingLimit = 20;
constexpr std::uint64_t kFileListingLimit = 50;

using base::json::member;

using base::json::is_true;

// Absent, non-text and empty values all give nothing, so a caller can drop the whole line with a
// single test.
std::optional<std::string> non_empty_text(const Json& value, std::string_view key) {
  const Json* v = member(value, key);
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
  return v->get<std::string>();
}

// The elements of an array member; empty when it is absent or not an array.
std::vector<Json> array_member(const Json& value, std::string_view key) {
  std::vector<Json> out;
  if (const Json* v = member(value, key); v && v->is_array()) out.assign(v->begin(), v->end());
  return out;
}

// "limit" as the tool reads it: a non-negative integer token, 0 counting as 1.
std::uint64_t listing_limit(const Json& arguments, std::uint64_t fallback) {
  const Json* v = member(arguments, "limit");
  if (!v) return fallback;
  if (v->is_number_unsigned()) return std::max<std::uint64_t>(1, v->get<std::uint64_t>());
  // Covers a non-negative number stored as a signed integer, which the unsigned test above does
  // not match. A value such as -3 or 2.5 passes neither test and gets the fallback. The result is
  // at least 1, and there is no upper bound.
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(v->get<std::int64_t>()));
  }
  return fallback;
}

// What a listing cut at its limit leaves out, and how to see it.
std::string more_line(std::size_t total, std::size_t listed) {
  // `total` must not be below `listed`, or this unsigned subtraction wraps; both callers check
  // that something was left out first. With 23 charts and 20 listed the line says "3 charts" and
  // suggests limit 23.
  const std::size_t left = total - listed;
  return "more: " + std::to_string(left) + (left == 1 ? " chart" : " charts") + " not listed (" +
         std::to_string(total) + " in all); list_charts with limit " + std::to_string(total) + " lists them all.";
}

// When "isActive" is present it decides alone, even if its value is not true; "is_active" is read
// just for records without that key.
bool session_is_active(const Json& session) {
  if (session.is_object() && session.contains("isActive")) return is_true(member(session, "isActive"));
  return is_true(member(session, "is_active"));
}

// A GET whose failure counts as an empty reply.
base::Task<Json> get_or_empty(HubClient& hub, std::uint16_t port, std::string path) {
  auto request = hub_get_json(hub, port, std::move(path));
  base::Result<Json> reply = co_await std::move(request);
  // The error is dropped on purpose of the callers' flow: one surface that cannot answer adds no
  // entries, and the others are still listed.
  co_return reply ? std::move(*reply) : Json::object();
}

// A missing field becomes an empty text, so its header line stays in the answer with nothing after
// the colon.
std::string value_or_empty(const Json& reply, std::string_view key) {
  const Json* v = member(reply, key);
  return v ? json_value_text(*v) : std::string();
}


// Lists the pictures of one presentation, named by file or by URL. The Hub does the reading; this
// turns its reply into a header block, one entry per item up to the limit, and closing hints.
base::Task<ChartToolOutcome> list_presentation_charts(HubClient& hub, Json arguments) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  auto request = hub_post_json(hub, *port, "/mcp/file/charts", catalogue::tool_target_args(arguments));
  base::Result<Json> reply = co_await std::move(request);
  if (!reply) co_return tool_failure(reply.error());

  // The reply, not the arguments, decides between deck and file: the presence of
  // "presentation_url" selects both the header lines and the hint for an empty listing.
  const bool deck = reply->is_object() && reply->contains("presentation_url");
  std::vector<std::string> header;
  if (deck) {
    header.push_back("presentation_url: " + value_or_empty(*reply, "presentation_url"));
    header.push_back("title: " + value_or_empty(*reply, "title"));
  } else {
    header.push_back("file_path: " + base::escape_control_chars(value_or_empty(*reply, "file_path")));
  }
  header.push_back("preview_ref: " + value_or_empty(*reply, "preview_ref"));
  header.push_back("slides: " + value_or_empty(*reply, "slides"));
  header.push_back("charts: " + value_or_empty(*reply, "charts") + " editable of " + value_or_empty(*reply, "pictures") +
                   " pictures");
  if (is_true(member(*reply, "open_in_powerpoint"))) {
    header.push_back(
        "open_in_powerpoint: true (PowerPoint does not reload a deck written on disk; close it there first to see the "
        "change)");
  }
  // The header is joined with single line feeds and becomes the first entry, so the blank lines of
  // the final join fall between blocks. Since `entries` is thus never empty, the items are counted
  // separately.
  std::vector<std::string> entries{base::join(header, "\n")};
  const std::uint64_t limit = listing_limit(arguments, kFileListingLimit);
  std::uint64_t items = 0;
  const std::vector<Json> all_items = array_member(*reply, "items");
  for (const Json& item : all_items) {
    // The limit is at least 1, so `items` can be 0 after this loop just when the reply had no
    // items, which the test for the empty hint relies on.
    if (items == limit) break;
    entries.push_back(catalogue::chart_session_text(item));
    ++items;
  }
  // With 53 items and the default limit of 50, this adds "more: 3 charts not listed (53 in all)".
  if (all_items.size() > items) entries.push_back(more_line(all_items.size(), items));
  if (items == 0) {
    entries.push_back(deck ? "No images on any slide. Add a chart with update_presentation (insert_chart), then list again."
                           : "No pictures on any slide. Halvestrom charts are placed as pictures; add one with "
                             "create_chart and PowerPoint, then list again.");
  }
  co_return tool_success(base::join(entries, "\n\n"));
}

// The notes of the file sessions' reply: the presentation view, then the decks open in Chrome.
std::optional<std::string> file_notes(const Json& files) {
  // Each half is optional: a reply without "active_presentation" or "google_slides", such as the
  // empty one after a failed request, gives no note.
  std::optional<std::string> view;
  if (const Json* active = member(files, "active_presentation")) view = tool_presentation_view_note(*active);
  std::optional<std::string> chrome;
  if (const Json* slides = member(files, "google_slides")) chrome = tool_list_open_in_chrome(*slides);
  return tool_join_notes(std::move(view), std::move(chrome));
}

// The charts of every surface: live sessions (active ones first), Hub windows, then charts
// opened from presentation files and decks.
base::Task<ChartToolOutcome> list_open_charts(HubClient& hub, Json arguments) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  // The window list is the one request here whose failure ends the call; the session requests go
  // through get_or_empty and may fail without that.
  auto windows_request = hub_get_json(hub, *port, "/mcp/windows");
  base::Result<Json> windows_reply = co_await std::move(windows_request);
  if (!windows_reply) co_return tool_failure(windows_reply.error());
  const std::vector<Json> windows = array_member(*windows_reply, "windows");
  const Json extension = co_await get_or_empty(hub, *port, "/mcp/sessions");
  const Json add_in = co_await get_or_empty(hub, *port, "/mcp/pptx/sessions");
  // Stands in for a missing "sessions" member, so that both arguments of the concatenation are
  // valid references.
  const Json no_sessions = Json::array();
  const Json* extension_sessions = member(extension, "sessions");
  const Json* add_in_sessions = member(add_in, "sessions");
  const std::vector<Json> sessions =
      json_arrays_concat(extension_sessions ? *extension_sessions : no_sessions, add_in_sessions ? *add_in_sessions : no_sessions);

  std::vector<std::string> entries;
  // Two passes instead of a sort: active sessions come first, and within each group the order of
  // the replies is kept, extension sessions before add-in ones.
  for (const Json& s : sessions) {
    if (session_is_active(s)) entries.push_back(catalogue::chart_ref_from_session(s));
  }
  for (const Json& s : sessions) {
    if (!session_is_active(s)) entries.push_back(catalogue::chart_ref_from_session(s));
  }
  // The sorted result holds pointers rather than copies, so `windows` has to stay alive and
  // unchanged while they are read.
  for (const Json* w : catalogue::sort_chart_windows(windows)) entries.push_back(hub_window_text(*w));
  const Json files = co_await get_or_empty(hub, *port, "/mcp/file/sessions");
  for (const Json& s : array_member(files, "sessions")) entries.push_back(catalogue::chart_ref_kind_notes(s));
  // Deck sessions are nested one level deeper in the same reply, under "google_slides", and follow
  // the file sessions.
  if (const Json* slides = member(files, "google_slides")) {
    for (const Json& s : array_member(*slides, "sessions")) entries.push_back(catalogue::chart_ref_kind_notes(s));
  }
  const std::optional<std::string> note = file_notes(files);

  // No entries does not mean nothing is open: a presentation in the Hub's view or a deck in Chrome
  // shows up just in the note, which then replaces the general advice.
  if (entries.empty()) {
    if (note) co_return tool_success("No charts open in an editor. " + *note);
    co_return tool_success(
        "No charts open. Use create_chart on Hub or a connected PowerPoint presentation, open a CE edit session on "
        "Slides, or pass file_path to list the charts in a .pptx file on disk.");
  }
  const std::uint64_t limit = listing_limit(arguments, kHubListingLimit);
  const std::size_t total = entries.size();
  // Entries are cut from the end, so charts from files and decks go first and active sessions
  // last. With 23 entries and limit 20, the resize runs before the line is built, so
  // entries.size() is 20 there and 3 are reported as left out.
  if (total > limit) {
    entries.resize(static_cast<std::size_t>(limit));
    entries.push_back(more_line(total, entries.size()));
  }
  std::string text = base::join(entries, "\n\n");
  // The note is added after the cut, so it does not count against the limit and is not lost to it.
  if (note) text += "\n\n" + *note;
  co_return tool_success(std::move(text));
}

}  // namespace

std::string hub_window_text(const Json& window) {
  const std::string label = base::json::text_or_empty(window, {"window_label"});
  std::string kind;
  if (const Json* k = member(window, "kind"); k && k->is_string()) {
    kind = k->get<std::string>();
  } else {
    // Without a "kind" text the label decides: "chart-7" gives "chart", "main" gives "window".
    kind = label.size() >= 6 && label.starts_with("chart-") ? "chart" : "window";
  }
  std::vector<std::string> lines{"chart_ref: " + label, "window_label: " + label,
                                 "surface: " + std::string(app::HUB_SURFACE), "kind: " + kind};
  if (auto title = non_empty_text(window, "title")) lines.push_back("title: " + *title);
  if (auto path = non_empty_text(window, "file_path")) lines.push_back("file_path: " + base::escape_control_chars(*path));
  return base::join(lines, "\n");
}

std::optional<std::string> tool_presentation_view_note(const Json& active_presentation) {
  const Json* path = member(active_presentation, "file_path");
  if (!path || !path->is_string()) return std::nullopt;
  const std::string file_path = path->get<std::string>();
  const Json* name = member(active_presentation, "file_name");
  // The path serves as the display name when "file_name" is missing or not a text.
  const std::string display = name && name->is_string() ? name->get<std::string>() : file_path;
  return display + " is open in Hub's presentation view: list_charts with file_path \"" + file_path +
         "\" lists its charts, and update_presentation edits them.";
}

std::vector<std::string> tool_open_in_chrome_lines(const Json& google_slides) {
  std::vector<std::string> lines;
  for (const Json& deck : array_member(google_slides, "open_in_chrome")) {
    const Json* url = member(deck, "presentation_url");
    // A deck without a URL text is left out, since the URL is what the listing tools need to read
    // it. A missing or empty title does not drop the deck.
    if (!url || !url->is_string()) continue;
    std::string title = non_empty_text(deck, "title").value_or("Untitled");
    lines.push_back("- " + title + ": " + url->get<std::string>());
  }
  return lines;
}

std::optional<std::string> tool_list_open_in_chrome(const Json& google_slides) {
  const Json* decks = member(google_slides, "open_in_chrome");
  if (!decks || !decks->is_array()) return std::nullopt;
  std::vector<std::string> lines = tool_open_in_chrome_lines(google_slides);
  // An array whose decks all lack a URL also ends here, so the heading never stands without lines
  // below it.
  if (lines.empty()) return std::nullopt;
  return "Google Slides decks open in Chrome (list_charts or inspect_presentation with presentation_url reads one):\n" +
         base::join(lines, "\n");
}

std::optional<std::string> tool_join_notes(std::optional<std::string> first, std::optional<std::string> second) {
  if (first && second) return *first + "\n" + *second;
  if (first) return first;
  // Covers two cases: just the second note is present, or neither is and the result is empty.
  return second;
}

// The result owns its elements, so it does not depend on the two replies staying alive.
std::vector<Json> json_arrays_concat(const Json& first, const Json& second) {
  std::vector<Json> out;
  for (const Json* array : {&first, &second}) {
    if (array->is_array()) out.insert(out.end(), array->begin(), array->end());
  }
  return out;
}

base::Task<ChartToolOutcome> tool_list_charts(HubClient& hub, Json arguments) {
  // A presentation reference in the arguments selects the listing of that presentation; otherwise
  // all surfaces are listed. The test comes before `arguments` is moved into the chosen listing.
  if (catalogue::tool_presentation_ref_arg(arguments)) {
    auto listing = list_presentation_charts(hub, std::move(arguments));
    co_return co_await std::move(listing);
  }
  auto listing = list_open_charts(hub, std::move(arguments));
  co_return co_await std::move(listing);
}

// Looks in a fixed order and stops at the first hit: extension and add-in sessions, Hub windows,
// then sessions opened from files. Later requests are not sent once an earlier step has answered.
// The tool's arguments are not used.
base::Task<ChartToolOutcome> tool_get_active_chart(HubClient& hub, Json) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return tool_failure(port.error());
  const Json extension = co_await get_or_empty(hub, *port, "/mcp/sessions");
  const Json add_in = co_await get_or_empty(hub, *port, "/mcp/pptx/sessions");
  // Sessions count here when at least one of the two replies says it is connected; otherwise the
  // search goes straight on to the Hub windows.
  if (is_true(member(extension, "connected")) || is_true(member(add_in, "connected"))) {
    const Json no_sessions = Json::array();
    const Json* a = member(extension, "sessions");
    const Json* b = member(add_in, "sessions");
    const std::vector<Json> sessions = json_arrays_concat(a ? *a : no_sessions, b ? *b : no_sessions);
    if (!sessions.empty()) {
      // The first active session wins, and with none active the first of the list: for A inactive,
      // B active, C active the answer is B.
      for (const Json& s : sessions) {
        if (session_is_active(s)) co_return tool_success(catalogue::chart_ref_from_session(s));
      }
      co_return tool_success(catalogue::chart_ref_from_session(sessions.front()));
    }
  }
  auto windows_request = hub_get_json(hub, *port, "/mcp/windows");
  base::Result<Json> windows_reply = co_await std::move(windows_request);
  // As in the listing, a failed window request ends the call, so the file sessions are not tried
  // after it.
  if (!windows_reply) co_return tool_failure(windows_reply.error());
  const std::vector<Json> windows = array_member(*windows_reply, "windows");
  const std::vector<const Json*> sorted = catalogue::sort_chart_windows(windows);
  // The front of the sorted windows is also the first window entry that list_charts shows, because
  // both use the same sort.
  if (!sorted.empty()) co_return tool_success(hub_window_text(*sorted.front()));
  const Json files = co_await get_or_empty(hub, *port, "/mcp/file/sessions");
  const std::vector<Json> file_sessions = array_member(files, "sessions");
  if (!file_sessions.empty()) co_return tool_success(catalogue::chart_ref_kind_notes(file_sessions.front()));
  if (const Json* active = member(files, "active_presentation")) {
    // An open presentation is not an open chart, so this is still an error, but the note tells how
    // to list the charts in it. Without a "file_path" text there is no note and the general
    // message below is given.
    if (auto note = tool_presentation_view_note(*active)) co_return tool_failure("No chart is open in an editor. " + *note);
  }
  co_return tool_failure(
      "No chart found. Create/open a Hub, Slides, or PowerPoint chart, or pass file_path to list_charts for a .pptx on "
      "disk.");
}

}  // namespace pelnor::mcp::tools
