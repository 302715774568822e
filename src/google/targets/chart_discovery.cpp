/*
 * Finds out which pictures of a deck carry chart data, downloading each one and keeping the
 * answers in a cache in the shared target state. gslides_find_charts collects the pictures into
 * one shared Discovery and starts a few detached readers, which take pictures from it until none
 * is left. Each reader goes through gslides_image_chart_data, the same path a single lookup uses,
 * so both fill and use the same cache. The last reader to end wakes the waiting discovery, which
 * then takes the answers.
 */
#include "google/targets/chart_discovery.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/hub_runtime.h"
#include "documents/chart_png.h"
#include "google/google_pictures.h"

namespace pelnor::google::targets {
namespace {

// Compares only the first four bytes, enough to choose the wording of the error when decoding gave
// no chart data.
bool starts_with_png_signature(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\x89PNG", 4);
}

// Downloads and decodes one picture; runs on the blocking pool.
ImageChartResult read_picture(const GoogleCall& call, std::string_view presentation_id, std::string_view url) {
  auto bytes = google_fetch_image_bytes(call, presentation_id, url);
  if (!bytes) return ImageReadFailed{google_error_message(bytes.error())};
  // The view borrows from `bytes`, which has to stay alive until decoding is over.
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto data = documents::png_chart_data(view);
  if (data && *data) return ImageChartData{std::move(**data)};
  // A readable PNG without chart data, or bytes that do not decode (the decoder's text is dropped).
  return ImageNoChartData{data.has_value() || starts_with_png_signature(view)};
}

// Returns a copy, because the entry may be replaced by another thread once the lock is released.
std::optional<ImageChartResult> cached_result(std::string_view key) {
  auto cache = gslides_target_state().image_charts.lock_ignoring_poison();
  auto it = cache->find(key);
  if (it == cache->end()) return std::nullopt;
  return it->second;
}

// Two reads of one key can overlap, as no lock is held during a download; the later answer
// replaces the earlier.
void store_result(std::string key, const ImageChartResult& result) {
  auto cache = gslides_target_state().image_charts.lock_ignoring_poison();
  cache->insert_or_assign(std::move(key), result);
}

// One discovery: the pictures to read, the next one to start and the answers so far. Shared by
// its readers, so it outlives whichever of them ends last.
struct Discovery {
  explicit Discovery(GoogleCall c) : call(std::move(c)) {}
  // The call, the presentation id and the pictures are set before the first reader starts and only
  // read after that, so they need no lock.
  GoogleCall call;
  std::string presentation_id;
  std::vector<GslidesElement> pictures;
  std::shared_ptr<base::AsyncEvent> done = std::make_shared<base::AsyncEvent>();

  // Guards `next`, `readers` and `found`.
  std::mutex mutex;
  std::size_t next = 0;
  std::size_t readers = 0;
  std::map<std::string, ImageChartResult> found;

  // Hands out each index once: with two pictures the calls give 0, 1 and then none, which ends a
  // reader's loop.
  std::optional<std::size_t> take() {
    std::lock_guard lock(mutex);
    if (next >= pictures.size()) return std::nullopt;
    return next++;
  }
  void record(const std::string& image_id, ImageChartResult result) {
    std::lock_guard lock(mutex);
    found.insert_or_assign(image_id, std::move(result));
  }
  // The event is set after the lock is released, so the woken discovery does not run into it in
  // take_found.
  void reader_done() {
    bool last = false;
    {
      std::lock_guard lock(mutex);
      last = --readers == 0;
    }
    if (last) done->set();
  }
  // Empties the map, so it is meant for one call, after `done` is set.
  std::map<std::string, ImageChartResult> take_found() {
    std::lock_guard lock(mutex);
    return std::move(found);
  }
};

// Reads pictures one after another until none is left; a discovery runs at most six of these.
base::Task<void> discovery_reader(std::shared_ptr<Discovery> discovery) {
  try {
    while (auto index = discovery->take()) {
      const GslidesElement& picture = discovery->pictures[*index];
      auto reading = gslides_image_chart_data(discovery->call, discovery->presentation_id, picture);
      auto result = co_await std::move(reading);
      discovery->record(picture.object_id, std::move(result));
    }
  } catch (const std::exception&) {
    // Reading a picture does not throw; should it, the discovery still ends with what it has.
  }
  // Also reached after a caught exception. A reader that skipped it would leave the count above
  // zero and gslides_find_charts waiting for ever.
  discovery->reader_done();
}

}  // namespace

// Content URLs that differ only in their query share a key: presentation P, image i and content
// URL "x?k=1" give "P/i#x". A URL without '?' is used whole.
std::string gslides_image_key(std::string_view presentation_id, const GslidesElement& element) {
  std::string key;
  key.append(presentation_id).append("/").append(element.object_id);
  if (element.image_source_url) {
    key.append("#").append(*element.image_source_url);
  } else if (element.image_content_url) {
    const std::string_view url = *element.image_content_url;
    key.append("#").append(url.substr(0, url.find('?')));
  }
  return key;
}

base::Task<ImageChartResult> gslides_image_chart_data(GoogleCall call, std::string presentation_id,
                                                      GslidesElement element) {
  std::string key = gslides_image_key(presentation_id, element);
  // Comes before the content URL check, so a cached answer is given even when the element has no
  // content URL.
  if (auto hit = cached_result(key)) co_return std::move(*hit);
  if (!element.image_content_url) co_return ImageReadFailed{"Google reports no content URL for this image"};

  // Captures copies, since the job runs on another thread.
  auto job = [call, presentation_id, url = *element.image_content_url] {
    return read_picture(call, presentation_id, url);
  };
  std::optional<ImageChartResult> result;
  std::string stopped;
  try {
    result.emplace(co_await app::hub_runtime().async().run_blocking(std::move(job)));
  } catch (const std::exception& e) {
    stopped = e.what();
  }
  if (!result) co_return ImageReadFailed{"the picture download stopped: " + stopped};
  // A failed read is not stored, so the next call tries again, while "no chart data" is a lasting
  // answer and is kept.
  if (!std::holds_alternative<ImageReadFailed>(*result)) store_result(std::move(key), *result);
  co_return std::move(*result);
}

base::Task<std::map<std::string, ImageChartResult>> gslides_find_charts(GoogleCall call, GslidesDeck deck) {
  auto discovery = std::make_shared<Discovery>(std::move(call));
  discovery->presentation_id = deck.presentation_id;
  for (const GslidesSlide& slide : deck.slides)
    for (const GslidesElement& element : slide.elements)
      if (element.kind == "picture") discovery->pictures.push_back(element);
  // Needed as well as quick: without pictures there would be no reader to set `done`.
  if (discovery->pictures.empty()) co_return std::map<std::string, ImageChartResult>{};

  const std::size_t readers = std::min(kDiscoveryReadsInFlight, discovery->pictures.size());
  // The full count must stand before any reader starts; counting up while spawning could let an
  // early reader reach zero and end the discovery too soon.
  discovery->readers = readers;
  auto executor = co_await base::asio::this_coro::executor;
  for (std::size_t i = 0; i < readers; ++i) base::spawn_detached(executor, discovery_reader(discovery), "gslides");
  auto waiting = discovery->done->wait();
  co_await std::move(waiting);
  co_return discovery->take_found();
}

// The reason tells apart a failed read, bytes that are not a PNG and a PNG without chart data. An
// element without a title is named by its object id.
GoogleFailure gslides_chart_unreadable_error(std::string_view presentation_id, std::string_view slide_id,
                                             std::string_view image_id, const GslidesElement& element,
                                             const ImageChartResult& result) {
  std::string reason;
  if (const auto* failed = std::get_if<ImageReadFailed>(&result)) {
    reason = "its image could not be read (" + failed->message + ")";
  } else if (const auto* none = std::get_if<ImageNoChartData>(&result); none != nullptr && !none->is_png) {
    reason = "it is not a PNG, so it carries no Halvestrom chart data";
  } else {
    reason = "its image carries no Halvestrom chart data";
  }
  std::string message = "gslides:";
  message.append(presentation_id).append("/").append(slide_id).append("/").append(image_id);
  message.append(" (\"").append(element.title.empty() ? element.object_id : element.title).append("\"): ");
  message.append(reason).append(". Rebuild it with update_presentation: insert_chart with replace set to this shape.");
  return {422, std::move(message)};
}

}  // namespace pelnor::google::targets
