/*
 * Delivers the bytes of a picture that an open Markdown document links to. The reference is
 * resolved to the document, the document gives the boundary folder, and the link is resolved
 * against the document's own folder. The result must lie inside the boundary, have a picture
 * extension and keep to the size limit before its bytes are returned.
 */
#include "projects/markdown_images.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/fs.h"
#include "base/text.h"
#include "documents/document_kind.h"
#include "documents/document_save.h"
#include "projects/attachments.h"
#include "projects/document_path.h"
#include "projects/file_tool_projects.h"

namespace pelnor::projects {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 7> kPictureExtensions = {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"};


}  // namespace

base::Result<std::string> read_markdown_image(std::string_view preview_ref, std::string_view src,
                                              PresentationsState& state, WorkspaceStore& store) {
  std::string_view reference = preview_ref;
  if (reference.starts_with("pptx-file:")) reference.remove_prefix(10);
  const auto document = recent_document_path(reference, state, store);
  if (!document || !documents::is_markdown_path(*document)) return base::fail("That Markdown file is no longer open.");

  const fs::path markdown{*document};
  const fs::path folder = markdown.parent_path();
  fs::path boundary;
  // Inside a project, a link such as "../img/a.png" may leave the document's folder as long as it
  // stays in the project. Without a project, the document's folder is the limit.
  if (auto project = workspace_of_path(*document, store)) {
    boundary = *project;
  } else if (!folder.empty()) {
    boundary = folder;
  } else {
    return base::fail("The file has no folder.");
  }

  // The query and fragment are cut before decoding, so an escaped "#" stays part of the name:
  // "a%23b.png?v=2" becomes "a%23b.png", then "a#b.png".
  const std::string_view link = src.substr(0, std::min(src.find_first_of("?#"), src.size()));
  const fs::path decoded{base::percent_decode_lossy(link)};
  const fs::path candidate = decoded.is_absolute() ? decoded : (folder.empty() ? boundary : folder) / decoded;

  std::error_code ec;
  // Resolves ".." and symbolic links, so the boundary and extension tests below judge the real
  // target and not the link's spelling. It fails when the file does not exist.
  const fs::path picture = fs::canonical(candidate, ec);
  if (ec) return base::fail(fmt::format("No image at {}.", link));
  // The stored forms are canonical already; this keeps a boundary reached through a link honest.
  fs::path canonical_boundary = fs::canonical(boundary, ec);
  if (ec) canonical_boundary = boundary;
  if (!base::path_is_within(canonical_boundary, picture)) return base::fail(fmt::format("{} is outside the workspace.", link));

  const auto ext = documents::path_extension(picture.native());
  if (!ext || std::ranges::find(kPictureExtensions, *ext) == kPictureExtensions.end()) {
    return base::fail(fmt::format("{} is not an image.", link));
  }
  struct stat st {};
  if (::stat(picture.c_str(), &st) != 0) return base::fail(base::errno_text(errno));
  // Rejects a large file before reading it; a file of exactly the limit passes.
  if (static_cast<std::uint64_t>(st.st_size) > kMarkdownImageMaxBytes) {
    return base::fail(fmt::format("{} is larger than 20 MB.", link));
  }
  // The limit is given again because the file may grow after the size was taken.
  auto bytes = base::read_file_bounded(picture, kMarkdownImageMaxBytes);
  if (bytes) return std::move(*bytes);
  // Error 0 marks a file over the limit; other values are read errors and get their own text.
  if (bytes.error() == 0) return base::fail(fmt::format("{} is larger than 20 MB.", link));
  return base::fail(fmt::format("Could not read {}: {}", base::path_text(picture), base::file_read_error_text(bytes.error())));
}

}  // namespace pelnor::projects
