#pragma once
// The Google Slides decks and Google Docs documents of a project: the list kept in the workspace
// store (newest first, one entry per reference, mirrored into Recent files), the commands that
// attach, create, copy and remove them, and the texts that tell the user what to do when Hub
// cannot reach a Google file.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "google/google_calls.h"
#include "google/google_error.h"
#include "platform/shell/fwd.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

// A Google file attached to a project as the pages list it:
// {"preview_ref", "path", "file_name", "file_path", "kind", "google": true}.
base::json::Json google_file_json(const GoogleFile& file);

// Puts the file first in the project's Google files (dropping an entry with the same reference),
// saves the store, then records the file in Recent files.
base::Status workspace_google_file_add(std::string_view workspace_id, GoogleFile file,
                                       WorkspaceStore& store = workspace_store(),
                                       PresentationsState& state = presentations_state());
// Drops every entry with the reference (none is no error) and saves the store.
base::Status remove_workspace_google_file(std::string_view workspace_id, std::string_view preview_ref,
                                          WorkspaceStore& store = workspace_store());

// The text for the user when a Google file cannot be reached.
std::string google_file_access_error(const google::GoogleError& error);

// The "objectId" of each slide of a presentation, in deck order.
std::vector<std::string> deck_slide_ids(const base::json::Json& presentation);
// The ids of the slides not kept (1-based numbers; repeats count once; none kept drops all), or
// "The deck has {} slides; there is no slide {}." for the first number outside the deck.
base::Result<std::vector<std::string>> deck_slides_to_delete(std::span<const std::string> slide_ids,
                                                             std::span<const uint32_t> keep);
// The object id of the first layout named "BLANK" (ASCII case ignored), if any.
std::optional<std::string> deck_blank_layout_id(const base::json::Json& presentation);

// Command bodies; each answers the file's project record (`google_file_json`).
// Attaches an existing deck or document named by a link, reference or bare id.
base::Result<base::json::Json> add_workspace_google_file(std::string_view workspace_id, std::string_view link,
                                                         google::GoogleCalls& google = google::google_calls(),
                                                         WorkspaceStore& store = workspace_store(),
                                                         PresentationsState& state = presentations_state());
// Makes a new deck ("slides") or document ("docs"), empty or from a saved template; the record
// also has "template" and "slides" from the creation (null when it gave none).
base::Result<base::json::Json> create_workspace_google_file(std::string_view workspace_id, std::string_view kind,
                                                            std::optional<std::string> title,
                                                            std::optional<std::string> template_name,
                                                            google::GoogleCalls& google = google::google_calls(),
                                                            WorkspaceStore& store = workspace_store(),
                                                            PresentationsState& state = presentations_state());
// Copies a deck through Drive keeping only the listed slides (none kept: one blank slide); the
// record also has "slides", the number of slides the copy keeps.
base::Result<base::json::Json> copy_workspace_google_deck(std::string_view workspace_id, std::string_view source,
                                                          std::string_view title, std::span<const uint32_t> keep,
                                                          google::GoogleCalls& google = google::google_calls(),
                                                          WorkspaceStore& store = workspace_store(),
                                                          PresentationsState& state = presentations_state());

// The PowerPoint templates offered for a new presentation, the built-in first:
// [{"builtin", "name", "slides", "space" (the sharing space's label; only for shared ones)}].
base::Result<base::json::Json> workspace_presentation_templates(const platform::AppHandle& app);

}  // namespace pelnor::projects
