#include "google/google_calls.h"

#include <atomic>

#include "base/json.h"

namespace pelnor::google {
namespace {

class UnavailableGoogleCalls final : public GoogleCalls {
 public:
  GoogleResult<base::json::Json> presentation_get(std::string_view, bool) override { return fail(); }
  GoogleResult<base::json::Json> document_meta_get(std::string_view) override { return fail(); }
  GoogleResult<DriveCopy> drive_copy(std::string_view, std::string_view) override { return fail(); }
  GoogleResult<void> batch_update(std::string_view, const base::json::Json&) override { return fail(); }
  GoogleResult<base::json::Json> presentation_create(std::string_view) override { return fail(); }
  GoogleResult<base::json::Json> document_create(std::string_view) override { return fail(); }
  GoogleResult<base::json::Json> presentation_copy_template(std::string_view, std::optional<std::string>,
                                                            std::optional<std::string>) override {
    return fail();
  }
  GoogleResult<base::json::Json> document_copy_template(std::string_view, std::optional<std::string>,
                                                        std::optional<std::string>) override {
    return fail();
  }

 private:
  static std::unexpected<GoogleError> fail() {
    return std::unexpected(GoogleError::other(std::string(kGoogleUnavailable)));
  }
};

std::atomic<GoogleCalls*>& current() {
  static UnavailableGoogleCalls stand_in;
  static std::atomic<GoogleCalls*> calls{&stand_in};
  return calls;
}

}  // namespace

GoogleCalls& google_calls() { return *current().load(); }

ScopedGoogleCalls::ScopedGoogleCalls(GoogleCalls& calls) : previous_(current().exchange(&calls)) {}
ScopedGoogleCalls::~ScopedGoogleCalls() { current().store(previous_); }

}  // namespace pelnor::google
