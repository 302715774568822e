/*
 * Carries tool calls to the Hub: file, project, office and workspace tools, and presentation tools
 * on a local deck. tool_editor_call sorts a call by its arguments: a Google Slides deck goes to
 * tool_file_call, a Google Docs document is refused, a project-wide tool is posted with the
 * project's folder, and the rest is posted for one local path. tool_local_file_call turns a
 * presentation tool into a list of editor requests and sends them in turn, while
 * tool_local_preview uses the preview and inspection routes instead. Posts go to the port that
 * hub_ensure_running gives, and nothing is kept between calls.
 */
#include "mcp/tools/editor_tools.h"

#include "base/encode.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/text.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "mcp/catalogue/chart_listing.h"
#include "mcp/catalogue/tool_list.h"
#include "mcp/editor_limits.h"
#include "mcp/tools/picture_fit.h"
#include "mcp/tools/project_tool_args.h"
#include "mcp/tools/tool_result.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;
using Outcome = base::Result<Json>;

// The answer both to a document_url argument and to a file_path that begins with gdocs:, so the
// two ways of naming a document are refused alike.
constexpr std::string_view kNoDocsFileTools =
    "Google Docs have no file_tools yet: use inspect_presentation and update_presentation with document_url.";

using base::json::member;

using base::json::string_member;
// A name that is not listed comes out as "create", so a new file tool needs a line of its own here
// or it would be posted as a creation.
std::string_view file_tool_action(std::string_view name) {
  if (name == "open_file") return "open";
  if (name == "file_call") return "call";
  if (name == "save_file") return "save";
  if (name == "file_tools") return "tools";
  if (name == "close_file") return "close";
  return "create";
}

// The Hub's projects and the folder of the one the call names.
base::Task<base::Result<std::string>> project_folder(HubClient& hub, std::optional<std::string> project) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return base::Result<std::string>(base::fail(port.error()));
  auto list = hub_post_json(hub, *port, "/mcp/file/projects", Json::object());
  base::Result<Json> projects = co_await std::move(list);
  if (!projects) co_return base::Result<std::string>(base::fail(projects.error()));
  // The project list is fetched afresh for each call. With no project named, the resolver gets
  // nullopt and either picks the folder or gives the error itself.
  if (project) co_return tool_resolve_project(*projects, std::string_view(*project));
  co_return tool_resolve_project(*projects, std::nullopt);
}

// A POST /mcp/file/editor, waited for exactly as long as the Hub works on it.
base::Task<base::Result<Json>> editor_post(HubClient& hub, std::uint16_t port, Json request) {
  const Json* action = member(request, "action");
  // Copied out before request is moved into the post, because action points into request. A
  // missing or non-string action asks for the wait that belongs to an empty name.
  const std::string name = action && action->is_string() ? action->get<std::string>() : std::string();
  return hub_post_json_within(hub, port, "/mcp/file/editor", std::move(request), editor_reply_wait(name));
}

// An error comes from here only when there is no port or no reply; what a reply says, good or bad,
// is left to editor_reply_result.
base::Task<Outcome> post_to_editor(HubClient& hub, Json request) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return Outcome(base::fail(port.error()));
  auto post = editor_post(hub, *port, std::move(request));
  base::Result<Json> reply = co_await std::move(post);
  if (!reply) co_return Outcome(base::fail(reply.error()));
  co_return catalogue::editor_reply_result(*reply);
}

using base::json::is_true;

// The requests a presentation tool on a local file becomes, in the order they are sent.
std::vector<Json> local_file_requests(std::string_view name, const Json& arguments, const std::string& path) {
  std::vector<Json> requests;
  if (name == "list_charts") {
    requests.push_back(file_editor_request_body(path, arguments, "call", "list_charts", Json::object()));
  } else if (name == "create_presentation") {
    requests.push_back(file_editor_request_body(path, arguments, "create", std::nullopt, Json::object()));
  } else if (name == "open_presentation_preview") {
    requests.push_back(file_editor_request_body(path, arguments, "open", std::nullopt, Json::object()));
  } else {
    // One request for the whole deck, then one for each usable entry of "slides", so the joined
    // text has the deck first and the slides after it in the order asked for.
    requests.push_back(file_editor_request_body(path, arguments, "call", "inspect_presentation", Json::object()));
    if (const Json* slides = member(arguments, "slides"); slides && slides->is_array()) {
      for (const Json& slide : *slides) {
        std::uint64_t n = 0;
        // An entry that is 0, negative, a floating-point number or text leaves n at 0 and is
        // skipped without an error.
        if (slide.is_number_unsigned()) {
          n = slide.get<std::uint64_t>();
        } else if (slide.is_number_integer() && slide.get<std::int64_t>() > 0) {
          n = static_cast<std::uint64_t>(slide.get<std::int64_t>());
        }
        if (n == 0) continue;
        Json index = Json::object();
        // Callers count slides from 1 and inspect_slide from 0: slides [1, 3] gives index 0, then
        // index 2. The skip of 0 above also keeps this unsigned subtraction from wrapping round.
        index["index"] = n - 1;
        requests.push_back(file_editor_request_body(path, arguments, "call", "inspect_slide", std::move(index)));
      }
    }
  }
  return requests;
}

// The slide a preview opens at: "slide" when it is a whole number of at least 1, else 1.
std::uint64_t preview_slide(const Json& arguments) {
  const Json* slide = member(arguments, "slide");
  // The unsigned reading comes first so that values above the signed range keep their size. A
  // slide of 3 gives 3, while 0, -2, 2.5 or the text "3" falls through to 1.
  if (slide && slide->is_number_unsigned() && slide->get<std::uint64_t>() > 0) return slide->get<std::uint64_t>();
  if (slide && slide->is_number_integer() && slide->get<std::int64_t>() > 0) {
    return static_cast<std::uint64_t>(slide->get<std::int64_t>());
  }
  return 1;
}

// The bytes are kept beside the path they were read from, because the answer both shows the
// picture and names its file.
struct SlidePicture {
  std::string path;
  std::string png;
};

// The thumbnail of the first slide of an inspection reply and its bytes, or why there is none.
base::Result<SlidePicture> first_thumbnail(const Json& inspection) {
  // Only the front slide is looked at, which is enough because tool_local_preview asks the
  // inspection for a single slide.
  const Json* slides = member(inspection, "slides");
  if (!slides || !slides->is_array() || slides->empty()) return base::fail("the deck has no such slide");
  const Json& slide = slides->front();
  const std::optional<std::string> path = string_member(slide, "thumbnail_png");
  // The inspection's own reason for a missing drawing is preferred; the general text stands in
  // when it gave none.
  if (!path) return base::fail(string_member(slide, "thumbnail_error").value_or("no picture was drawn"));
  // The read is bounded by kMaxResultPictureBytes, and the eight-byte PNG signature is tested
  // next, so a file of another kind is reported by its path instead of being attached as a
  // picture.
  std::string bytes = BASE_TRY(base::read_file(*path, kMaxResultPictureBytes));
  if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) return base::fail(*path + " is not a PNG picture");
  return SlidePicture{*path, std::move(bytes)};
}

}  // namespace

base::Task<bool> hub_lacks_editor_page(HubClient& hub) {
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return false;
  auto get = hub_get_json(hub, *port, "/mcp/file/sessions");
  base::Result<Json> sessions = co_await std::move(get);
  if (!sessions) co_return false;
  const Json* page = member(*sessions, "editor_page");
  // True needs an explicit JSON false. A missing key, null or a value of another type gives false,
  // as do the failures above, so doubt leaves local decks with the editor.
  co_return page && page->is_boolean() && !page->get<bool>();
}

base::Task<Json> tool_local_preview(HubClient& hub, Json arguments) {
  const std::string path = string_member(arguments, "file_path").value_or("");
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return mcp_text_result(port.error(), true);
  Json body = Json::object();
  body["file_path"] = path;
  const std::uint64_t slide = preview_slide(arguments);
  // The key goes out only when the call had one, but with the corrected value: "slide": 0 is sent
  // as 1. Without the key the Hub gets no slide, while the picture below is still that of slide 1.
  if (member(arguments, "slide")) body["slide"] = slide;
  auto show = hub_post_json(hub, *port, "/mcp/presentation_preview", std::move(body));
  base::Result<Json> shown = co_await std::move(show);
  if (!shown) co_return mcp_text_result(shown.error(), true);

  // From here on the path the Hub gave back is used, also for the inspection; the caller's own
  // serves only when the reply has none.
  const std::string file_path = string_member(*shown, "file_path").value_or(path);
  std::string text = "preview_ref: " + string_member(*shown, "preview_ref").value_or("unknown");
  text += "\nfile_path: " + base::escape_control_chars(file_path);
  const Json* count = member(*shown, "slides");
  // A whole-number "slides" in the reply is what marks the file as a deck. Without it the answer
  // ends after the status line and no picture is asked for.
  const bool deck = count && count->is_number_integer();
  if (deck) text += "\nslides: " + base::json::write(*count);
  text += "\nstatus: registered in Hub's preview; no preview window is shown in this build (Hub runs without its "
          "pages here)";
  if (!deck) co_return mcp_text_result(std::move(text), false);

  Json inspect = Json::object();
  inspect["file_path"] = file_path;
  // This route takes the number counted from 1, unlike the index of inspect_slide.
  inspect["slides"] = Json::array({slide});
  inspect["thumbnails"] = true;
  auto look = hub_post_json(hub, *port, "/mcp/file/inspect", std::move(inspect));
  base::Result<Json> inspected = co_await std::move(look);
  // A deck the Hub refuses to read (too many entries, too large, damaged) is refused here as by
  // every other tool; a picture that could not be drawn leaves the preview standing.
  if (!inspected && inspected.error().starts_with("refused: ")) co_return mcp_text_result(inspected.error(), true);
  // The file is already registered at this point, so a missing picture is written into the text
  // and the result is not marked as an error.
  if (!inspected) {
    text += "\npicture: unavailable (" + inspected.error() + ")";
    co_return mcp_text_result(std::move(text), false);
  }
  base::Result<SlidePicture> picture = first_thumbnail(*inspected);
  if (!picture) {
    text += "\npicture: unavailable (" + picture.error() + ")";
    co_return mcp_text_result(std::move(text), false);
  }
  text += "\npicture: slide " + std::to_string(slide) + " above, as Hub draws it\npng_path: " +
          base::escape_control_chars(picture->path);
  // What the picture leaves out for damage in the file, as inspection says it.
  if (const Json* slides = member(*inspected, "slides"); slides && slides->is_array() && !slides->empty()) {
    // Either list may be absent. Each part gets its own line beginning with "!", bare when it is a
    // string and written as JSON otherwise.
    for (const auto& [key, said] : {std::pair<const char*, const char*>{"damaged_parts", "damaged in the file"},
                                     {"unreadable_parts", "could not be read from the file"}}) {
      const Json* parts = member(slides->front(), key);
      if (!parts || !parts->is_array()) continue;
      for (const Json& part : *parts) {
        text += std::string("\n! ") + said + ", left out of the picture: " +
                (part.is_string() ? part.get<std::string>() : base::json::write(part));
      }
    }
  }
  // A picture that cannot be read for reducing goes as it is.
  const std::uint32_t edge = tool_picture_edge(arguments);
  // Moved, not copied, since the picture can be large; picture->png must not be read after this,
  // and picture->path has already been used.
  std::string png = std::move(picture->png);
  if (auto fitted = png_fit_edge(png, edge)) {
    const auto size_text = [](base::ImageSize size) {
      return std::to_string(size.width) + "x" + std::to_string(size.height) + " px";
    };
    // When the attached picture is smaller than the file, both sizes are given, so that pixel
    // positions read from one are not taken for positions in the other.
    if (fitted->reduced()) {
      text += "\nsize: " + size_text(fitted->attached) + " attached (max_edge " + std::to_string(edge) +
              "); the file at png_path is " + size_text(fitted->full);
    } else {
      text += "\nsize: " + size_text(fitted->full) + ", the file's own (a picture is never enlarged)";
    }
    png = std::move(fitted->png);
  }
  text += "\nnote: inspect_presentation with thumbnails: true draws the other slides.";
  co_return mcp_image_result(base::base64_encode(png), std::move(text));
}

base::Task<Outcome> tool_editor_call(HubClient& hub, std::string name, Json arguments) {
  // Tested before everything else, so a presentation_url wins over document_url, file_path and the
  // project tools. The url is a string of its own, which lets arguments be moved in the same call.
  if (auto url = string_member(arguments, "presentation_url")) {
    auto call = tool_file_call(hub, std::move(name), std::move(*url), std::move(arguments));
    co_return co_await std::move(call);
  }
  if (string_member(arguments, "document_url")) co_return Outcome(base::fail(std::string(kNoDocsFileTools)));

  const bool office = catalogue::tool_names_office(name) || catalogue::tool_names_workspace(name);
  // These tools act on a project and not on one file: file_path carries the project's folder and
  // "tool" the name. Office and workspace tools share the action office_call.
  if (office || catalogue::tool_names_project(name)) {
    auto find = project_folder(hub, string_member(arguments, "project"));
    base::Result<std::string> folder = co_await std::move(find);
    if (!folder) co_return Outcome(base::fail(folder.error()));
    Json request = Json::object();
    request["action"] = office ? "office_call" : "project_call";
    request["file_path"] = *folder;
    request["tool"] = name;
    request["args"] = tool_args_without_project(arguments);
    auto post = post_to_editor(hub, std::move(request));
    co_return co_await std::move(post);
  }

  std::optional<std::string> file_path = string_member(arguments, "file_path");
  if (!file_path) co_return Outcome(base::fail("file_path (or presentation_url) is required."));
  // A deck may also be named by a ref in file_path. It is reduced to its id, where a malformed one
  // is refused, and rebuilt as an address, the form tool_file_call takes.
  if (file_path->starts_with("gslides:")) {
    base::Result<std::string> id = not_a_google_ref_error(google::gslides_presentation_id(*file_path), *file_path);
    if (!id) co_return Outcome(base::fail(id.error()));
    std::string edit_address = google::google_ref_url("gslides:" + *id);
    auto call = tool_file_call(hub, std::move(name), std::move(edit_address), std::move(arguments));
    co_return co_await std::move(call);
  }
  if (file_path->starts_with("gdocs:")) co_return Outcome(base::fail(std::string(kNoDocsFileTools)));
  std::string path = *file_path;
  // An absolute path or one beginning with ~ goes to the editor as given. A relative one such as
  // "decks/q1.pptx" is placed in the project's folder, so it fails when no project can be
  // resolved.
  if (!path_is_absolute(path) && !path.starts_with('~')) {
    auto find = project_folder(hub, string_member(arguments, "project"));
    base::Result<std::string> folder = co_await std::move(find);
    if (!folder) co_return Outcome(base::fail(folder.error()));
    base::Result<std::string> placed = project_relative_path(*folder, path);
    if (!placed) co_return Outcome(base::fail(placed.error()));
    path = std::move(*placed);
  }
  Json request;
  // file_call names the editing tool inside its arguments, and missing "args" count as an empty
  // object. The other file tools are actions themselves.
  if (name == "file_call") {
    std::optional<std::string> tool = string_member(arguments, "tool");
    if (!tool) co_return Outcome(base::fail("tool is required."));
    const Json* args = member(arguments, "args");
    request = file_editor_request_body(path, arguments, "call", *tool, args ? *args : Json::object());
  } else {
    request = file_editor_request_body(path, arguments, file_tool_action(name), std::nullopt, Json());
    // These actions carry no arguments, so the body must not hold an "args" key, not even a null
    // one.
    request.erase("args");
  }
  auto post = post_to_editor(hub, std::move(request));
  co_return co_await std::move(post);
}

base::Task<Json> tool_local_file_call(HubClient& hub, std::string name, Json arguments) {
  const std::string path = string_member(arguments, "file_path").value_or("");
  const std::vector<Json> requests = local_file_requests(name, arguments, path);
  auto ensure = hub_ensure_running(hub);
  base::Result<std::uint16_t> port = co_await std::move(ensure);
  if (!port) co_return mcp_text_result(port.error(), true);
  std::string text;
  // Requests go one at a time and the first failure ends the call. The text gathered so far is
  // then dropped: if the second of two slides is refused, the caller sees the refusal and not the
  // first slide.
  for (const Json& request : requests) {
    auto post = editor_post(hub, *port, request);
    base::Result<Json> reply = co_await std::move(post);
    if (!reply) co_return mcp_text_result(reply.error(), true);
    if (!is_true(*reply, "ok")) co_return catalogue::editor_reply_result(*reply);
    text += string_member(*reply, "text").value_or("");
    text += "\n\n";
  }
  text += "note: " + name + " on a local file now runs in Hub's editor. " + std::string(kLocalEditingText);
  co_return mcp_text_result(std::move(text), false);
}

}  // namespace pelnor::mcp::tools
