#pragma once
// The reply every saver gives, and the Markdown saver. Which saver a path belongs to is
// document_kind.h's.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"
#include "documents/document_kind.h"

namespace pelnor::documents {

// The reply of a save: the file written, whether it is a copy beside the target, and the
// text for the user ("Saved" for a plain save).
struct SaveReply {
  std::string saved_path;
  bool copy = false;
  std::string message;
  bool operator==(const SaveReply&) const = default;
  // {"copy", "message", "saved_path"}: keys in sorted order.
  base::json::Json to_json() const;
};

// Writes UTF-8 text over the target (atomically); never makes a backup or converts anything.
// Fails with "The Markdown text is not valid UTF-8." (the file untouched) or the writer's error.
base::Result<SaveReply> markdown_text_save(const std::filesystem::path& target, std::string_view bytes);
// The name the document savers know it by.
inline constexpr auto& markdown_save = markdown_text_save;

}  // namespace pelnor::documents
