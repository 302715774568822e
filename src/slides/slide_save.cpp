/*
 * Turns a save request from an embedded editor into one document-save job and waits for its
 * result. save_header_value reads both headers; save_presentation_file resolves the reference to a
 * recent file, settles the copy path and the product home, and only then copies the body into a
 * job for the Hub's async runtime. A check that fails returns before the job is started.
 */
#include "slides/slide_save.h"

#include "app/app_paths.h"
#include "app/hub_runtime.h"
#include "base/async.h"
#include "base/json.h"
#include "base/text.h"
#include "documents/copy_path.h"
#include "projects/document_path.h"

namespace pelnor::slides {

std::optional<std::string> save_header_value(const std::map<std::string, std::string>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (!base::equals_ignore_ascii_case(key, name)) continue;
    // The check runs on the value as sent, before decoding, so non-ASCII text must come
    // percent-encoded: "%C3%A9" passes and decodes to one accented letter, while the same two
    // bytes sent raw refuse the value.
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
    }
    std::string decoded = base::percent_decode_lossy(value);
    if (decoded.empty()) return std::nullopt;
    return decoded;
  }
  return std::nullopt;
}

base::Result<base::json::Json> save_presentation_file(const platform::InvokeBody& body,
                                                      const std::map<std::string, std::string>& headers,
                                                      const documents::DocumentServices& services,
                                                      projects::PresentationsState& state,
                                                      projects::WorkspaceStore& store) {
  const auto* bytes = std::get_if<platform::Bytes>(&body);
  if (!bytes) return base::fail("expected the presentation bytes as the request body");
  auto reference = save_header_value(headers, "x-preview-ref");
  if (!reference) return base::fail("missing x-preview-ref");
  std::string_view ref = *reference;
  // The prefix is optional and 10 characters long; a reference without it is looked up as it
  // stands.
  if (ref.starts_with("pptx-file:")) ref.remove_prefix(10);
  const auto target = projects::recent_document_path(ref, state, store);
  if (!target) return base::fail("That file is no longer in Recent files.");
  std::optional<std::filesystem::path> copy_path;
  if (auto copy = save_header_value(headers, "x-copy-path"); copy && documents::copy_path_accepted(*target, *copy))
    copy_path = std::move(*copy);
  const std::filesystem::path home = BASE_TRY(app::product_home_dir());

  base::Runtime& runtime = app::hub_runtime().async();
  if (runtime.stopped()) return base::fail("save failed: the runtime shut down");
  // The job owns copies of the target, bytes and paths, but holds services by reference, so
  // services must outlive it. It moves its bytes into the save and can therefore run only once.
  std::function<base::Result<base::json::Json>()> job = [&services, target = *target, data = std::string(bytes->begin(), bytes->end()),
                                                         home, copy_path]() mutable -> base::Result<base::json::Json> {
    const documents::SaveReply reply = BASE_TRY(documents::document_save_job(services, target, std::move(data), home, copy_path));
    return reply.to_json();
  };
  auto outcome = runtime.block_on(documents::run_document_job<base::json::Json>(runtime, std::move(job)));
  return documents::job_result(std::move(outcome), "save failed: ");
}

}  // namespace pelnor::slides
