#pragma once
// The Google Slides, Drive and Docs calls that the project commands make, behind one interface.
// The process-wide instance is the Google client once the application installs it; file
// creation and template copies still answer that this build cannot make Google files. Tests
// swap in a double of their own.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "google/google_access.h"
#include "google/google_error.h"
#include "platform/shell/app.h"

namespace pelnor::google {

struct DriveCopy {
  std::string presentation_id;
  std::optional<std::string> title;  // Drive's name for the copy, when it gave one as text
};

class GoogleCalls {
 public:
  virtual ~GoogleCalls() = default;

  // A whole presentation as the Slides API gives it. With `wait_for_grant`, a file not yet given
  // to Hub (or a lapsed Google connection) shows the prompt and waits for the user before failing.
  virtual GoogleResult<base::json::Json> presentation_get(std::string_view presentation_id, bool wait_for_grant) = 0;
  // A document's metadata ({"documentId", "title", "revisionId"}), waiting for a grant as above.
  virtual GoogleResult<base::json::Json> document_meta_get(std::string_view document_id) = 0;
  // Copies a deck through Drive under `name`.
  virtual GoogleResult<DriveCopy> drive_copy(std::string_view presentation_id, std::string_view name) = 0;
  // One batch update of `requests` (an array) without a required revision.
  virtual GoogleResult<void> batch_update(std::string_view presentation_id, const base::json::Json& requests) = 0;

  // Creations answer {"preview_ref", "title", ...}; template copies may add "template" and "slides".
  // Both fail with the local API's (status, message): the message is what the user is told.
  virtual std::expected<base::json::Json, GoogleFailure> presentation_create(std::string_view title) = 0;
  virtual std::expected<base::json::Json, GoogleFailure> document_create(std::string_view title) = 0;
  // Copies a saved template; the project id is the Hub project the copy is made for.
  virtual std::expected<base::json::Json, GoogleFailure> presentation_copy_template(
      std::string_view template_name, std::optional<std::string> title, std::optional<std::string> project_id) = 0;
  virtual std::expected<base::json::Json, GoogleFailure> document_copy_template(
      std::string_view template_name, std::optional<std::string> title, std::optional<std::string> project_id) = 0;
};

// What the calls not bound yet answer (as a Network failure).
inline constexpr std::string_view kGoogleUnavailable = "Hub cannot create Google files in this build yet.";

// The process-wide calls.
GoogleCalls& google_calls();

// Makes the Google client, reaching the application through `app` (held weakly), the
// process-wide instance, with no creation bound yet (those an earlier application bound are
// dropped; bind them again after installing).
void google_calls_install(const platform::AppHandle& app);

// Deck creation and template copies are made by the Google Slides target, above this folder;
// the composition root binds them here. Until then the client answers `kGoogleUnavailable`.
// Both run in the call mode they are given.
struct PresentationCreation {
  std::function<std::expected<base::json::Json, GoogleFailure>(const GoogleCall&, std::string_view title)> create;
  std::function<std::expected<base::json::Json, GoogleFailure>(
      const GoogleCall&, std::string_view template_name, std::optional<std::string> title,
      std::optional<std::string> project_id)>
      copy_template;
};
void google_calls_bind_presentation_creation(PresentationCreation creation);
// Documents likewise, made by the document templates above this folder.
using DocumentCreation = PresentationCreation;
void google_calls_bind_document_creation(DocumentCreation creation);

// Makes `calls` the process-wide instance until the guard goes away (tests).
class ScopedGoogleCalls {
 public:
  explicit ScopedGoogleCalls(GoogleCalls& calls);
  ~ScopedGoogleCalls();
  ScopedGoogleCalls(const ScopedGoogleCalls&) = delete;
  ScopedGoogleCalls& operator=(const ScopedGoogleCalls&) = delete;

 private:
  GoogleCalls* previous_;
};

}  // namespace pelnor::google
