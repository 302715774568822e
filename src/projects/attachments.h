#pragma once
// A project's attachments: files the pages hand over, stored as ordinary files in the
// project's "Attachments" folder, and the bytes of a project's files given back to a page.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "platform/shell/invoke.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

inline constexpr std::uint64_t kAttachmentMaxBytes = 25ull * 1024 * 1024;
inline constexpr std::uint64_t kAttachmentReadMaxBytes = 256ull * 1024 * 1024;

// A percent-encoded request header of a bytes-carrying command: the first value whose name
// matches without regard to ASCII case, decoded; none when absent, not printable ASCII (tab
// allowed) or empty once decoded.
std::optional<std::string> command_header_text(const std::map<std::string, std::string>& headers,
                                               std::string_view name);

// Every control character (U+0000..U+001F, U+007F..U+009F) and each of < > : " / \ | ? *
// becomes "_", one for one; invalid UTF-8 is read lossily first.
std::string attachment_name_sanitize(std::string_view text);
// The name a page's file is stored under: its last component ("/" and "\" separate), cleaned,
// trimmed, leading dots removed; "attachment" when nothing is left.
std::string attachment_safe_name(std::string_view file_name);
// The first of "<name>", "<stem> (2)<ext>", "<stem> (3)<ext>", ... in `folder` at which nothing
// exists (links followed; anything that cannot be looked at counts as nothing).
std::filesystem::path attachment_unique_path(const std::filesystem::path& folder, std::string_view name);

// Stores the command's binary body under the names its headers give (x-workspace-id and
// x-file-name, percent-encoded). Answers {"file_path", "path"}.
base::Result<base::json::Json> add_workspace_attachment(const platform::InvokeBody& body,
                                                        const std::map<std::string, std::string>& headers,
                                                        WorkspaceStore& store = workspace_store());

// The bytes of a file inside the project (`path` relative to its folder, or absolute), at most
// 256 MiB.
base::Result<std::string> read_workspace_attachment(std::string_view workspace_id, std::string_view path,
                                                    WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
