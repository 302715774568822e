#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/document_records.h"
#include "api/replies.h"
#include "base/fs.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "office/deck_overview.h"
#include "templates/thumb_cache.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// At most this many slide thumbnails per request; the assistant picks others with `slides`.
constexpr std::size_t kThumbnailsPerRequest = 10;

const google::GslidesElement* find_element(const std::vector<google::GslidesElement>& elements,
                                           const std::string& object_id) {
  for (const google::GslidesElement& element : elements) {
    if (element.object_id == object_id) return &element;
    if (const auto* child = find_element(element.children, object_id)) return child;
  }
  return nullptr;
}

bool slide_asked_for(const std::vector<std::uint64_t>& slides, std::size_t number) {
  if (slides.empty()) return true;
  for (std::uint64_t n : slides) {
    if (n == number) return true;
  }
  return false;
}

// "image_png" with the stored picture's path, or "image_error" with why there is none.
base::Task<void> add_image(platform::AppHandle app, const FileServices& services, const google::GslidesDeck& deck,
                           const std::vector<std::uint64_t>& slides, std::string shape, Json& reply) {
  const google::GslidesElement* element = nullptr;
  for (const google::GslidesSlide& slide : deck.slides) {
    if (!slide_asked_for(slides, slide.number)) continue;
    element = find_element(slide.elements, shape);
    if (element != nullptr) break;
  }
  if (element == nullptr) {
    reply["image_error"] = "No shape " + shape + " on the slides asked for; read_slides lists the shape ids.";
    co_return;
  }
  const std::optional<std::string>& url = element->image_content_url;
  if (!url) {
    reply["image_error"] =
        "Shape " + shape + " is not an image, so it has no picture of its own; look at the slide instead.";
    co_return;
  }
  auto fetching = services.image_bytes(app, deck.presentation_id, *url);
  auto bytes = co_await std::move(fetching);
  if (!bytes) {
    reply["image_error"] = bytes.error().message;
    co_return;
  }
  auto path = templates::deck_thumb_path(deck.presentation_id, "image-" + shape, "content");
  if (!path) {
    reply["image_error"] = path.error();
    co_return;
  }
  if (auto written = base::write_file_atomic_errno(*path, *bytes); !written) {
    reply["image_error"] = "Could not store the image: " + base::errno_text(written.error());
    co_return;
  }
  reply["image_png"] = path->string();
}

base::Task<ApiResult<Json>> deck_inspect(platform::AppHandle app, FileInspectBody body) {
  const auto services = file_services();
  const std::string& named = !is_blank(body.presentation_url) ? *body.presentation_url : *body.preview_ref;
  auto id = google::gslides_presentation_id(named);
  if (!id) co_return api_failure(400, std::move(id).error());
  std::vector<std::size_t> numbers(body.slides.begin(), body.slides.end());
  auto reading = services->deck_outline(app, *id, std::move(numbers));
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read).error());
  Json reply = std::move(read->outline);
  const google::GslidesDeck& deck = read->deck;
  if (body.image_shape) {
    auto adding = add_image(app, *services, deck, body.slides, *body.image_shape, reply);
    co_await std::move(adding);
  }
  if (body.thumbnails && reply.contains("slides") && reply["slides"].is_array()) {
    Json& slides = reply["slides"];
    const std::size_t shown = std::min(slides.size(), kThumbnailsPerRequest);
    for (std::size_t i = 0; i < shown; ++i) {
      Json& entry = slides[i];
      const auto slide_id = entry.is_object() && entry.contains("slide_id") && entry["slide_id"].is_string()
                                ? entry["slide_id"].get<std::string>()
                                : std::string();
      auto making = services->slide_thumbnail(app, deck, slide_id);
      auto thumbnail = co_await std::move(making);
      if (thumbnail) {
        entry["thumbnail_png"] = *thumbnail;
      } else {
        entry["thumbnail_error"] = thumbnail.error().message;
      }
    }
    if (slides.size() > shown) {
      reply["note"] = "thumbnails for the first " + std::to_string(kThumbnailsPerRequest) +
                      " slides only; pass slides to pick others (" + std::to_string(slides.size() - shown) +
                      " skipped).";
    }
  }
  const std::string preview_ref = "gslides:" + *id;
  reply["presentation_url"] = google::google_ref_url(preview_ref);
  reply["preview_ref"] = preview_ref;
  reply["title"] = deck.title;
  reply["revision_id"] = deck.revision_id ? Json(*deck.revision_id) : Json(nullptr);
  co_return reply;
}

// `stop`: the client went away; the deck's read then ends at its next part.
base::Task<ApiResult<Json>> file_inspect(FileInspectBody body, std::stop_token stop) {
  const auto services = file_services();
  auto reading = pptx_deck_read(services, body.file_path, body.preview_ref, std::move(stop));
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(std::move(deck).error());
  const PptxTarget& target = deck->target;
  auto described = office::pptx_inspect_presentation(deck->package, target.file_id, body.slides);
  if (!described) co_return api_failure(400, std::move(described).error());
  Json reply = std::move(*described);
  add_deck_file_keys(reply, target, *services);
  co_return reply;
}

base::Task<Reply> file_inspect_route(ApiCall call) {
  FileInspectBody body = record_of<FileInspectBody>(call);
  if (names_google_deck(body.presentation_url, body.preview_ref)) {
    auto inspecting = deck_inspect(call.app, std::move(body));
    co_return reply_of(co_await std::move(inspecting));
  }
  auto inspecting = file_inspect(std::move(body), call.request ? call.request->client_gone : std::stop_token());
  co_return reply_of(co_await std::move(inspecting));
}

base::Task<ApiResult<Json>> slide_thumbnail(platform::AppHandle app, SlideThumbnailBody body) {
  const auto services = file_services();
  auto id = google::gslides_presentation_id(body.presentation_url);
  if (!id) co_return api_failure(400, std::move(id).error());
  auto reading = services->deck_read(app, *id);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(std::move(deck).error());
  std::optional<std::size_t> number;
  for (const google::GslidesSlide& slide : deck->slides) {
    if (slide.object_id == body.slide_id) {
      number = slide.number;
      break;
    }
  }
  if (!number) co_return api_failure(404, "the presentation has no slide " + body.slide_id + ".");
  const Json revision = deck->revision_id ? Json(*deck->revision_id) : Json(nullptr);
  auto making = services->slide_thumbnail(app, std::move(*deck), body.slide_id);
  auto path = co_await std::move(making);
  if (!path) co_return std::unexpected(std::move(path).error());
  co_return Json{{"png_path", *path}, {"revision_id", revision}, {"slide", *number}, {"slide_id", body.slide_id}};
}

base::Task<Reply> slide_thumbnail_route(ApiCall call) {
  auto making = slide_thumbnail(call.app, record_of<SlideThumbnailBody>(call));
  co_return reply_of(co_await std::move(making));
}

}  // namespace

void bind_inspect_routes(HandlerTable& table) {
  table["handle_mcp_file_inspect"] = file_inspect_route;
  table["handle_mcp_gslides_thumbnail"] = slide_thumbnail_route;
}

}  // namespace pelnor::api::handlers
