/*
 * Describes the slides of a Google deck or a .pptx file for an assistant, on request with slide
 * thumbnails and the picture of one shape, and serves single Google slide thumbnails.
 * `file_inspect_route` picks the side. Each side builds its reply from a description of the slides
 * and then adds to it in place, so the helpers depend on the "slides" array being there. Picture
 * and thumbnail errors become "image_error" or "thumbnail_error" keys beside the description
 * instead of failing the call. Pictures are stored as files, and the reply carries their paths.
 */
#include <exception>
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/document_records.h"
#include "api/replies.h"
#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/image.h"
#include "base/text.h"
#include "google/google_file_ids.h"
#include "google/google_refs.h"
#include "office/deck_overview.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"
#include "templates/thumb_cache.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// At most this many slide thumbnails per request; the assistant picks others with `slides`.
constexpr std::size_t kThumbnailsPerRequest = 10;

// Depth first, each element before its children, so shapes inside groups are found too. The
// pointer refers into the deck's own vectors and is good only while that deck lives unchanged.
const google::GslidesElement* find_element(const std::vector<google::GslidesElement>& elements,
                                           const std::string& object_id) {
  for (const google::GslidesElement& element : elements) {
    if (element.object_id == object_id) return &element;
    if (const auto* child = find_element(element.children, object_id)) return child;
  }
  return nullptr;
}

bool slide_asked_for(const std::vector<std::uint64_t>& slides, std::size_t number) {
  // An empty list means every slide. With {2, 5}, slide 5 passes and slide 3 does not.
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
  // Only the slides asked for are searched, so a shape that exists on another slide is reported as
  // not found.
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
  // The path goes into the reply only after this write succeeds, so "image_png" does not name a
  // file that failed to be stored.
  if (auto written = base::write_file_atomic_errno(*path, *bytes); !written) {
    reply["image_error"] = "Could not store the image: " + base::errno_text(written.error());
    co_return;
  }
  reply["image_png"] = path->string();
}

base::Task<ApiResult<Json>> deck_inspect(platform::AppHandle app, FileInspectBody body) {
  const auto services = file_services();
  // As in the chart listing, a blank URL means the route found a preview_ref with the "gslides:"
  // prefix, so the dereference has a value.
  const std::string& named = !is_blank(body.presentation_url) ? *body.presentation_url : *body.preview_ref;
  auto id = google::gslides_presentation_id(named);
  if (!id) co_return api_failure(400, std::move(id).error());
  // A copy, because `body.slides` is used again below to limit the search for the image shape.
  std::vector<std::size_t> numbers(body.slides.begin(), body.slides.end());
  auto reading = services->deck_outline(app, *id, std::move(numbers));
  auto read = co_await std::move(reading);
  if (!read) co_return std::unexpected(std::move(read).error());
  Json reply = std::move(read->outline);
  const google::GslidesDeck& deck = read->deck;
  if (body.image_shape) {
    // `deck` and `reply` are passed by reference into a coroutine; they are locals of this one and
    // stay in place until the await below is over.
    auto adding = add_image(app, *services, deck, body.slides, *body.image_shape, reply);
    co_await std::move(adding);
  }
  if (body.thumbnails && reply.contains("slides") && reply["slides"].is_array()) {
    Json& slides = reply["slides"];
    const std::size_t shown = std::min(slides.size(), kThumbnailsPerRequest);
    // Thumbnails are fetched one after another, and a slide that fails gets its own error while
    // the loop goes on.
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
    // With 14 slides described, 10 get thumbnails and the note says 4 were skipped.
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
  // The key is present even when the deck has no revision: it is null then.
  reply["revision_id"] = deck.revision_id ? Json(*deck.revision_id) : Json(nullptr);
  co_return reply;
}

// An id may be stored as text or as another JSON value. The number 7 is written as 7 and so
// matches the shape "7".
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : base::json::write(id); }

// The first shape of a described slide's shape list whose id reads as `shape`, groups searched
// too.
const Json* find_described_shape(const Json& shapes, std::string_view shape) {
  if (!shapes.is_array()) return nullptr;
  for (const Json& entry : shapes) {
    if (!entry.is_object()) continue;
    if (const auto id = entry.find("shape_id"); id != entry.end() && id_text(*id) == shape) return &entry;
    if (const auto children = entry.find("children"); children != entry.end()) {
      if (const Json* found = find_described_shape(*children, shape)) return found;
    }
  }
  return nullptr;
}

// A picture shape of a local deck as its own PNG in the thumbnail cache: "image_png", or
// "image_error" with why there is none. Pictures in other formats are converted.
void add_file_image(const pptx_file::PptxPackage& package, const PptxTarget& target, std::string shape, Json& reply) {
  // The trimmed form is used throughout: for the search, the number parse, the messages and the
  // stored file's name.
  shape = std::string(base::trim(shape));
  const Json* found = nullptr;
  std::uint64_t slide_id = 0;
  // Indexing by key relies on the caller having checked that "slides" is an array.
  for (const Json& slide : reply["slides"]) {
    if (!slide.is_object() || !slide.contains("shapes")) continue;
    found = find_described_shape(slide["shapes"], shape);
    if (found != nullptr) {
      // The slide's id is kept with the shape, because the picture lookup in the package takes
      // both.
      slide_id = slide.value("slide_id", std::uint64_t{0});
      break;
    }
  }
  if (found == nullptr) {
    reply["image_error"] = "No shape " + shape + " on the slides asked for; inspect_presentation lists the shape ids.";
    return;
  }
  const std::string not_image =
      "Shape " + shape + " is not an image, so it has no picture of its own; look at the slide instead (thumbnails: true).";
  const std::optional<std::uint32_t> shape_id = pptx_file::parse_u32(shape);
  // The package lookup takes 32-bit ids. A shape id that does not parse as one, or a slide id too
  // large for the cast below, is answered as not being an image.
  if (!shape_id || slide_id > UINT32_MAX) {
    reply["image_error"] = not_image;
    return;
  }
  // Only a picture has an image of its own; any other shape is not found among them.
  const auto picture = pptx_file::pptx_find_picture(package, static_cast<std::uint32_t>(slide_id), *shape_id);
  if (!picture || !picture->picture.media) {
    reply["image_error"] = not_image;
    return;
  }
  const auto bytes = pptx_file::pptx_package_bytes(package, *picture->picture.media);
  if (!bytes) {
    reply["image_error"] = "Shape " + shape + "'s picture " + *picture->picture.media + " is missing from the file.";
    return;
  }
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::string png;
  // The format is judged from the bytes. A PNG is stored unchanged; anything else is decoded and
  // encoded again, and a failure in either step ends up in `encoded`.
  if (base::sniff_image_format(data) == base::ImageFormat::png) {
    png = std::string(*bytes);
  } else {
    const auto decoded = base::decode_image(data);
    const auto encoded = decoded ? base::encode_png(*decoded) : std::unexpected(decoded.error());
    if (!encoded) {
      reply["image_error"] = "Shape " + shape + "'s picture cannot be shown: " + encoded.error();
      return;
    }
    png.assign(encoded->begin(), encoded->end());
  }
  // The "pptx-" prefix marks the cache key as a local file's id, whereas `add_image` uses the bare
  // presentation id.
  auto path = templates::deck_thumb_path("pptx-" + target.file_id, "image-" + shape, "content");
  if (!path) {
    reply["image_error"] = path.error();
    return;
  }
  if (auto written = base::write_file_atomic_errno(*path, png); !written) {
    reply["image_error"] = "Could not store the image: " + base::errno_text(written.error());
    return;
  }
  reply["image_png"] = path->string();
}

// "thumbnail_png" or "thumbnail_error" on each of the first described slides, drawn by the
// slide renderer, and the note of the slides left without one.
base::Task<void> add_file_thumbnails(const FileServices& services, const PptxTarget& target, Json& reply,
                                     std::stop_token stop) {
  Json& slides = reply["slides"];
  const std::size_t shown = std::min(slides.size(), kThumbnailsPerRequest);
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < shown; ++i) {
    const std::uint64_t id = slides[i].is_object() ? slides[i].value("slide_id", std::uint64_t{0}) : 0;
    // An unusable id becomes 0 instead of being dropped, because results are matched to slides by
    // position. If the second of three ids is unusable, the list is {a, 0, c} and the third result
    // still belongs to the third slide.
    ids.push_back(id <= UINT32_MAX ? static_cast<std::uint32_t>(id) : 0);
  }
  auto drawing = services.pptx_slide_thumbnails(target.path, target.file_id, std::move(ids), std::move(stop));
  auto drawn = co_await std::move(drawing);
  for (std::size_t i = 0; i < shown; ++i) {
    if (!slides[i].is_object()) continue;
    // When the drawing fails as a whole, each of these slides gets the same message; otherwise
    // each has its own path or error.
    if (!drawn) {
      slides[i]["thumbnail_error"] = drawn.error().message;
    } else if (i < drawn->size() && (*drawn)[i]) {
      slides[i]["thumbnail_png"] = *(*drawn)[i];
    } else {
      // The index is tested again because the list of results may be shorter than the list of
      // slides.
      slides[i]["thumbnail_error"] = i < drawn->size() ? (*drawn)[i].error() : std::string("no picture was drawn");
    }
  }
  if (slides.size() > shown) {
    reply["note"] = "thumbnails for the first " + std::to_string(kThumbnailsPerRequest) +
                    " slides only; pass slides to pick others (" + std::to_string(slides.size() - shown) +
                    " skipped).";
  }
}

// `stop`: the client went away; the deck's read then ends at its next part.
// "damaged_parts" on each drawn slide whose pictures (or other parts it relates to) are damaged
// in the file, "unreadable_parts" where the disk would not give them: a thumbnail draws such a
// picture as missing, and this says why.
base::Task<void> add_damaged_pictures(const pptx_file::PptxPackage& package, Json& reply) {
  auto slide_list = pptx_file::pptx_slide_id_list(package);
  // This information is an extra: if the slide list cannot be read, the reply stays as it is.
  if (!slide_list) co_return;
  // The pointers refer into the reply's "slides" array, so nothing may be added to or removed from
  // that array until the last loop is done.
  std::vector<std::pair<Json*, std::string>> drawn;
  for (Json& slide : reply["slides"]) {
    // The thumbnail keys tell which slides were drawn, so this has to run after
    // `add_file_thumbnails`.
    if (!slide.is_object() || !(slide.contains("thumbnail_png") || slide.contains("thumbnail_error"))) continue;
    const std::uint64_t number = slide.value("slide", std::uint64_t{0});
    // Slide numbers start at 1: slide 3 takes entry 2 of the list. The test for 0 also keeps
    // `number - 1` from wrapping round.
    if (number == 0 || number > slide_list->size()) continue;
    drawn.emplace_back(&slide, (*slide_list)[number - 1].part);
  }
  if (drawn.empty()) co_return;
  // The closure holds references, which is possible because this coroutine waits for it before
  // `drawn` goes away. The failures come back in the order of `drawn`, so one index serves both.
  auto checking = app::hub_runtime().async().run_blocking([&package, &drawn] {
    std::vector<pptx_file::PptxRelatedPartFailures> failures;
    for (const auto& [slide, part] : drawn) failures.push_back(pptx_file::pptx_related_part_failures(package, part));
    return failures;
  });
  const auto failures = co_await std::move(checking);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (!failures[i].damaged.empty()) (*drawn[i].first)["damaged_parts"] = failures[i].damaged;
    if (!failures[i].unreadable.empty()) (*drawn[i].first)["unreadable_parts"] = failures[i].unreadable;
  }
}

base::Task<ApiResult<Json>> file_inspect(FileInspectBody body, std::stop_token stop) {
  const auto services = file_services();
  auto reading = pptx_deck_read(services, body.file_path, body.preview_ref, stop);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(unknown_preview_ref_named(std::move(deck).error(), body.file_path, body.preview_ref));
  const PptxTarget& target = deck->target;
  // The layout warnings measure text as the slide renderer lays it out: on the deck as loaded
  // for drawing (once for the thumbnails too, and kept for the calls that follow), unless the
  // deck is not loaded yet and its pictures are too large to keep: then on a read for its text
  // alone, of the described slides only when some are asked for, which leaves the pictures in
  // its file and keeps nothing (its thumbnails are drawn a slide at a time). The deck is read
  // from the source its package was read from, not opened again. A deck it cannot read is
  // estimated.
  auto loading = app::hub_runtime().async().run_blocking(
      [path = target.path, &package = deck->package, &asked = body.slides]()
          -> std::shared_ptr<const quarvelin::model::Presentation> {
        // `package` and `asked` are references to the deck and body of the waiting coroutine, so
        // the await on this work must come before either is moved or ends.
        std::shared_ptr<const base::ZipSource> source = pptx_file::pptx_package_source(package);
        if (!source) {
          auto opened = pptx_file::pptx_deck_source(path);
          // No source means no presentation to measure on; the null result leads to estimated
          // warnings, not to a failed inspection.
          if (!opened) return nullptr;
          source = std::move(*opened);
        }
        slides::SlideStore& store = slides::slide_store();
        const auto drawn = [](slides::DeckRevisionPtr deck) {
          // This pointer shares ownership of the whole loaded deck while pointing at its
          // presentation, so the deck stays alive as long as the caller holds the result.
          return std::shared_ptr<const quarvelin::model::Presentation>(deck, &deck->presentation);
        };
        const slides::DeckSourceFacts facts = slides::deck_source_facts(*source);
        // A revision already in the store is used first, whatever the size of its pictures.
        if (slides::DeckRevisionPtr kept = store.find(facts.revision)) return drawn(std::move(kept));
        if (facts.text_read_suits && !asked.empty()) {
          std::vector<std::string> parts;
          if (const auto listed = pptx_file::pptx_slide_id_list(package)) {
            for (const pptx_file::SlideEntry& entry : *listed) {
              // Slide numbers are turned into part names here, because the partial read is given
              // the parts to read.
              if (slide_asked_for(asked, entry.number)) parts.push_back(entry.part);
            }
          }
          auto read = store.read_slides_text(source, parts);
          return read ? std::make_shared<const quarvelin::model::Presentation>(std::move(*read)) : nullptr;
        }
        if (facts.text_read_suits) {
          auto read = store.read_text(source);
          return read ? std::make_shared<const quarvelin::model::Presentation>(std::move(*read)) : nullptr;
        }
        // Reached when a text-only read does not suit the deck: it is loaded in full through the
        // store.
        auto loaded = store.load(source);
        return loaded ? drawn(std::move(*loaded)) : nullptr;
      });
  std::shared_ptr<const quarvelin::model::Presentation> drawn;
  try {
    drawn = co_await std::move(loading);
  } catch (const std::exception&) {
    drawn = nullptr;
  }
  // `drawn` is passed as a plain pointer that may be null, and the shared pointer here keeps the
  // presentation alive during the call.
  auto described = office::pptx_inspect_presentation(deck->package, target.file_id, body.slides, drawn.get());
  if (!described) co_return api_failure(400, std::move(described).error());
  Json reply = std::move(*described);
  // Without a page of the Hub's editor an assistant has no other way to see a local deck: the
  // slides are drawn here as a deck's slides are fetched from Google.
  const bool slide_list = reply.contains("slides") && reply["slides"].is_array();
  if (body.image_shape && slide_list) add_file_image(deck->package, target, *body.image_shape, reply);
  if (body.thumbnails && slide_list) {
    auto adding = add_file_thumbnails(*services, target, reply, stop);
    co_await std::move(adding);
    auto saying = add_damaged_pictures(deck->package, reply);
    co_await std::move(saying);
  }
  // Added last and whether or not pictures were asked for, so a described local deck carries its
  // file keys in either case.
  add_deck_file_keys(reply, target, *services);
  co_return reply;
}

base::Task<Reply> file_inspect_route(ApiCall call) {
  FileInspectBody body = record_of<FileInspectBody>(call);
  // The Google side is chosen by the same test as in the chart listing. Only the local side is
  // given the token that signals the client's departure.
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
  // The deck is read before any drawing, because the reply needs the slide's number and revision
  // and an unknown slide_id has to end in a 404.
  auto reading = services->deck_read(app, *id);
  auto deck = co_await std::move(reading);
  if (!deck) co_return std::unexpected(std::move(deck).error());
  // Stays empty until the slide is found, which keeps "not found" apart from any slide number.
  std::optional<std::size_t> number;
  for (const google::GslidesSlide& slide : deck->slides) {
    if (slide.object_id == body.slide_id) {
      number = slide.number;
      break;
    }
  }
  if (!number) co_return api_failure(404, "the presentation has no slide " + body.slide_id + ".");
  // Taken before the deck is moved into the thumbnail call on the next line.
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

// The inspect entry serves both kinds of deck, while the thumbnail entry takes a Google
// presentation only.
void bind_inspect_routes(HandlerTable& table) {
  table["handle_mcp_file_inspect"] = file_inspect_route;
  table["handle_mcp_gslides_thumbnail"] = slide_thumbnail_route;
}

}  // namespace pelnor::api::handlers
