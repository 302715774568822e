/*
 * Reads the deck and draws the asked slides in one blocking job, away from the coroutine that
 * waits for it, and turns the job's outcome into an API answer.
 */
#include "pptx_file/target/slide_thumbnails.h"

#include <exception>

#include "app/hub_runtime.h"
#include "pptx_file/package.h"
#include "slides/deck_thumbnails.h"

namespace pelnor::pptx_file::target {

base::Task<api::ApiResult<std::vector<base::Result<std::string>>>> pptx_file_slide_thumbnails(
    std::filesystem::path path, std::string file_id, std::vector<std::uint32_t> slide_ids, std::stop_token stop) {
  using Files = std::vector<base::Result<std::string>>;
  auto job = [path = std::move(path), key = "pptx-" + file_id, ids = std::move(slide_ids),
              stop = std::move(stop)]() -> base::Result<Files> {
    return slides::deck_slide_thumbnails(BASE_TRY(pptx_deck_source(path)), key, ids, slides::slide_store(), stop);
  };
  // Stays empty only when awaiting the job throws, which tells a stopped job (500) from one that
  // ran and returned an error (400).
  std::optional<base::Result<Files>> done;
  std::string stopped;
  try {
    done.emplace(co_await app::hub_runtime().async().run_blocking(std::move(job)));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!done) co_return api::api_failure(500, "the slide renderer stopped: " + stopped);
  if (!*done) co_return api::api_failure(400, std::move(done->error()));
  co_return std::move(**done);
}

}  // namespace pelnor::pptx_file::target
