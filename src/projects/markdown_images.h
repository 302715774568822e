#pragma once
// Pictures of an open Markdown document for the page that shows it: only picture files inside
// the project holding the document (or, outside every project, inside the document's own
// folder), of a few types, up to 20 MiB.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "projects/presentations_state.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

inline constexpr std::uint64_t kMarkdownImageMaxBytes = 20ull * 1024 * 1024;

// The bytes of the picture that `src` (the link as written in the Markdown) names, for the
// document that `preview_ref` names. Messages quote the link as sent, before percent-decoding,
// without its "?" or "#" part.
base::Result<std::string> read_markdown_image(std::string_view preview_ref, std::string_view src,
                                              PresentationsState& state = presentations_state(),
                                              WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
