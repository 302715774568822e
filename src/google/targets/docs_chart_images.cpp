#include "google/targets/docs_chart_images.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/hub_runtime.h"
#include "base/sync.h"
#include "documents/chart_png.h"
#include "google/google_pictures.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// "<document>/<object>" -> the chart data, or null for an image that carries none.
base::Guarded<std::map<std::string, Json, std::less<>>>& image_chart_cache() {
  static base::Guarded<std::map<std::string, Json, std::less<>>> cache{"gdocs image chart cache"};
  return cache;
}

std::string cache_key(std::string_view document_id, std::string_view object_id) {
  std::string key(document_id);
  key.append("/").append(object_id);
  return key;
}

// A poisoned cache is skipped: the image is read again and nothing is stored.
std::optional<Json> cache_lookup(const std::string& key) {
  auto cache = image_chart_cache().lock();
  if (!cache) return std::nullopt;
  auto it = (*cache)->find(key);
  if (it == (*cache)->end()) return std::nullopt;
  return it->second;
}

void cache_store(std::string key, Json outcome) {
  auto cache = image_chart_cache().lock();
  if (cache) (*cache)->insert_or_assign(std::move(key), std::move(outcome));
}

// Downloads and decodes one picture on the blocking pool: the chart data, null when it carries
// none, or nothing when the download failed.
std::optional<Json> read_picture(const GoogleCall& call, const std::string& document_id, const std::string& url) {
  auto bytes = google_fetch_image_bytes(call, document_id, url);
  if (!bytes) return std::nullopt;
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto data = documents::png_chart_data(view);
  if (data && *data && (*data)->is_object()) return std::move(**data);
  return Json(nullptr);
}

// The images still to read and what the readers found; shared by the readers, so it outlives
// whichever of them ends last.
struct ImageReads {
  explicit ImageReads(GoogleCall c) : call(std::move(c)) {}
  GoogleCall call;
  GDocsDocument document;
  std::shared_ptr<base::AsyncEvent> done = std::make_shared<base::AsyncEvent>();

  std::mutex mutex;
  std::size_t next = 0;
  std::size_t readers = 0;
  std::map<std::string, Json> found;

  std::optional<std::size_t> take() {
    std::lock_guard lock(mutex);
    if (next >= document.images.size()) return std::nullopt;
    return next++;
  }
  void record(const std::string& object_id, Json chart) {
    std::lock_guard lock(mutex);
    found.insert_or_assign(object_id, std::move(chart));
  }
  void reader_done() {
    bool last = false;
    {
      std::lock_guard lock(mutex);
      last = --readers == 0;
    }
    if (last) done->set();
  }
};

base::Task<std::optional<Json>> image_chart(GoogleCall call, std::string document_id, DocImage image) {
  std::string key = cache_key(document_id, image.object_id);
  if (auto hit = cache_lookup(key)) co_return std::move(*hit);
  if (!image.content_uri) co_return std::nullopt;
  auto job = [call, document_id, url = *image.content_uri] { return read_picture(call, document_id, url); };
  std::optional<Json> outcome;
  try {
    auto running = app::hub_runtime().async().run_blocking(std::move(job));
    outcome = co_await std::move(running);
  } catch (const std::exception&) {
    co_return std::nullopt;  // the runtime stopped: nothing read, nothing stored
  }
  if (outcome) cache_store(std::move(key), *outcome);
  co_return outcome;
}

base::Task<void> image_reader(std::shared_ptr<ImageReads> reads) {
  try {
    while (auto index = reads->take()) {
      const DocImage& image = reads->document.images[*index];
      auto reading = image_chart(reads->call, reads->document.id, image);
      auto outcome = co_await std::move(reading);
      if (outcome && outcome->is_object()) reads->record(image.object_id, std::move(*outcome));
    }
  } catch (const std::exception&) {
    // Reading an image does not throw; should it, the map still ends with what it has.
  }
  reads->reader_done();
}

}  // namespace

base::Task<std::map<std::string, Json>> gdocs_chart_data_map(GoogleCall call, GDocsDocument document) {
  if (document.images.empty()) co_return std::map<std::string, Json>{};
  auto reads = std::make_shared<ImageReads>(std::move(call));
  reads->document = std::move(document);
  const std::size_t readers = std::min(kDocsImageReadsInFlight, reads->document.images.size());
  reads->readers = readers;
  auto executor = co_await base::asio::this_coro::executor;
  for (std::size_t i = 0; i < readers; ++i) base::spawn_detached(executor, image_reader(reads), "gdocs");
  auto waiting = reads->done->wait();
  co_await std::move(waiting);
  std::lock_guard lock(reads->mutex);
  co_return std::move(reads->found);
}

std::optional<Json> gdocs_cached_image_chart(std::string_view document_id, std::string_view object_id) {
  return cache_lookup(cache_key(document_id, object_id));
}

}  // namespace pelnor::google::targets
