#include "google/google_calls.h"

#include <atomic>
#include <mutex>

#include "base/json.h"
#include "google/google_requests.h"

namespace pelnor::google {
namespace {

std::unexpected<GoogleError> unavailable() {
  return std::unexpected(GoogleError::network(std::string(kGoogleUnavailable)));
}

// The creation calls fail with a GoogleFailure and the others with a GoogleError, so the same
// refusal is needed in both shapes.
std::unexpected<GoogleFailure> unavailable_failure() {
  return std::unexpected(google_error_response(GoogleError::network(std::string(kGoogleUnavailable))));
}

// Refuses the four creation calls and leaves the other four pure virtual, so a concrete subclass
// has to supply those.
class UnboundCreations : public GoogleCalls {
 public:
  std::expected<base::json::Json, GoogleFailure> presentation_create(std::string_view) override {
    return unavailable_failure();
  }
  std::expected<base::json::Json, GoogleFailure> document_create(std::string_view) override {
    return unavailable_failure();
  }
  std::expected<base::json::Json, GoogleFailure> presentation_copy_template(std::string_view,
                                                                            std::optional<std::string>,
                                                                            std::optional<std::string>) override {
    return unavailable_failure();
  }
  std::expected<base::json::Json, GoogleFailure> document_copy_template(std::string_view, std::optional<std::string>,
                                                                        std::optional<std::string>) override {
    return unavailable_failure();
  }
};

// Before the application installs the client.
class UnavailableGoogleCalls final : public UnboundCreations {
 public:
  GoogleResult<base::json::Json> presentation_get(std::string_view, bool) override { return unavailable(); }
  GoogleResult<base::json::Json> document_meta_get(std::string_view) override { return unavailable(); }
  GoogleResult<DriveCopy> drive_copy(std::string_view, std::string_view) override { return unavailable(); }
  GoogleResult<void> batch_update(std::string_view, const base::json::Json&) override { return unavailable(); }
};

class GoogleClientCalls final : public UnboundCreations {
 public:
  // A new application starts with nothing bound: what an earlier one bound was its own.
  void attach(const platform::AppHandle& app) {
    // Handle and callbacks change under one lock, so no reader sees the new application while the
    // old callbacks are half cleared.
    std::lock_guard lock(mutex_);
    app_ = app.weak();
    creation_ = {};
    documents_ = {};
  }

  GoogleResult<base::json::Json> presentation_get(std::string_view presentation_id, bool wait_for_grant) override {
    const auto app = BASE_TRY(application());
    auto read = [&](const GoogleCall& call) { return gslides_get_presentation(call, presentation_id); };
    // Without the wait the call runs in plain mode: a missing grant is still prompted for, but the
    // error comes back at once.
    return wait_for_grant ? google_scoped_call(app, read) : read(GoogleCall{app});
  }
  GoogleResult<base::json::Json> document_meta_get(std::string_view document_id) override {
    const auto app = BASE_TRY(application());
    return google_scoped_call(app, [&](const GoogleCall& call) { return gdocs_get_document_meta(call, document_id); });
  }
  GoogleResult<DriveCopy> drive_copy(std::string_view presentation_id, std::string_view name) override {
    const auto app = BASE_TRY(application());
    const base::json::Json copy = BASE_TRY(drive_copy_file(GoogleCall{app}, presentation_id, name));
    DriveCopy out{copy["presentationId"].get<std::string>(), std::nullopt};
    // A title that is not a string, such as null, leaves the optional empty.
    if (copy["title"].is_string()) out.title = copy["title"].get<std::string>();
    return out;
  }
  GoogleResult<void> batch_update(std::string_view presentation_id, const base::json::Json& requests) override {
    const auto app = BASE_TRY(application());
    // Only success or failure is passed on; the reply of the batch update is dropped.
    BASE_TRY(gslides_batch_update(GoogleCall{app}, presentation_id, requests, std::nullopt));
    return {};
  }
  // The user waits in the Hub for these: a missing grant is waited for.
  std::expected<base::json::Json, GoogleFailure> presentation_create(std::string_view title) override {
    // Works on a copy, so a rebind during the call cannot change the callback being run. The
    // binding is tested before the application, so an unbound creation answers kGoogleUnavailable
    // even during shutdown.
    const PresentationCreation creation = bound();
    if (!creation.create) return unavailable_failure();
    auto app = application();
    if (!app) return std::unexpected(google_error_response(std::move(app).error()));
    return creation.create(GoogleCall{*app, GoogleCallMode::scoped}, title);
  }
  std::expected<base::json::Json, GoogleFailure> presentation_copy_template(
      std::string_view template_name, std::optional<std::string> title,
      std::optional<std::string> project_id) override {
    const PresentationCreation creation = bound();
    if (!creation.copy_template) return unavailable_failure();
    auto app = application();
    if (!app) return std::unexpected(google_error_response(std::move(app).error()));
    return creation.copy_template(GoogleCall{*app, GoogleCallMode::scoped}, template_name, std::move(title),
                                  std::move(project_id));
  }

  std::expected<base::json::Json, GoogleFailure> document_create(std::string_view title) override {
    // Same order as for presentations, but from the document callbacks: either kind can be bound
    // while the other still refuses.
    const DocumentCreation creation = bound_documents();
    if (!creation.create) return unavailable_failure();
    auto app = application();
    if (!app) return std::unexpected(google_error_response(std::move(app).error()));
    return creation.create(GoogleCall{*app, GoogleCallMode::scoped}, title);
  }
  std::expected<base::json::Json, GoogleFailure> document_copy_template(
      std::string_view template_name, std::optional<std::string> title,
      std::optional<std::string> project_id) override {
    const DocumentCreation creation = bound_documents();
    if (!creation.copy_template) return unavailable_failure();
    auto app = application();
    if (!app) return std::unexpected(google_error_response(std::move(app).error()));
    return creation.copy_template(GoogleCall{*app, GoogleCallMode::scoped}, template_name, std::move(title),
                                  std::move(project_id));
  }

  void bind(PresentationCreation creation) {
    std::lock_guard lock(mutex_);
    creation_ = std::move(creation);
  }
  // DocumentCreation is an alias of PresentationCreation, so an overload of bind could not tell
  // the two apart; hence the separate name.
  void bind_documents(DocumentCreation creation) {
    std::lock_guard lock(mutex_);
    documents_ = std::move(creation);
  }

 private:
  // Returns a copy so that the callback runs without the mutex. A creation may wait up to 45 s for
  // a grant, and holding the lock would block every other client call meanwhile, or deadlock if
  // the callback used the client itself.
  PresentationCreation bound() {
    std::lock_guard lock(mutex_);
    return creation_;
  }
  DocumentCreation bound_documents() {
    std::lock_guard lock(mutex_);
    return documents_;
  }
  GoogleResult<platform::AppHandle> application() {
    std::lock_guard lock(mutex_);
    // The client must not keep the application alive, so a failed lock is an expected outcome and
    // is reported as a Network error.
    if (auto app = app_.lock()) return *app;
    return std::unexpected(GoogleError::network("the Hub is shutting down"));
  }
  std::mutex mutex_;
  platform::WeakAppHandle app_;
  PresentationCreation creation_;
  DocumentCreation documents_;
};

GoogleClientCalls& client_calls() {
  static GoogleClientCalls client;
  return client;
}

// Function-local statics are built on first use, so google_calls() has a valid target even before
// anything is installed.
std::atomic<GoogleCalls*>& current() {
  static UnavailableGoogleCalls stand_in;
  static std::atomic<GoogleCalls*> calls{&stand_in};
  return calls;
}

}  // namespace

GoogleCalls& google_calls() { return *current().load(); }

void google_calls_install(const platform::AppHandle& app) {
  GoogleClientCalls& client = client_calls();
  // Attached before the pointer is published, so on a first install nobody reaches the client
  // without its application.
  client.attach(app);
  current().store(&client);
}

void google_calls_bind_presentation_creation(PresentationCreation creation) {
  client_calls().bind(std::move(creation));
}

void google_calls_bind_document_creation(DocumentCreation creation) {
  client_calls().bind_documents(std::move(creation));
}

// The exchange reads the old instance and sets the new one in a single step. The double must
// outlive the guard, since only its address is kept.
ScopedGoogleCalls::ScopedGoogleCalls(GoogleCalls& calls) : previous_(current().exchange(&calls)) {}
// Puts back what was current at construction, so nested guards must end in reverse order, and an
// install made while a guard lives is undone here if another instance was current before.
ScopedGoogleCalls::~ScopedGoogleCalls() { current().store(previous_); }

}  // namespace pelnor::google
