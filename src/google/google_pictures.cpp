/*
 * Moves picture bytes in both directions. Going up, the account service is asked for an upload
 * address, the PNG is PUT there, and the returned names let the caller delete the object later.
 * Coming down, an address is fetched without a token first, and again with the file's token if the
 * answer is 401 or 403. Redirects are followed by a loop here, so that each hop passes the host
 * check before its request goes out.
 */
#include "google/google_pictures.h"

#include <array>

#include "base/json.h"
#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::google {

using base::json::Json;

namespace {

constexpr std::array<std::string_view, 4> kSignedUploadHeaders = {"x-amz-acl", "x-amz-meta-user-id",
                                                                   "x-amz-meta-session-id", "x-amz-meta-created-at"};

std::string before_query(std::string_view url) { return std::string(url.substr(0, url.find('?'))); }

GoogleError refused_host(std::string_view url) {
  return GoogleError::api(400, "refusing to fetch image bytes from a non-Google host: " + before_query(url));
}

// The absolute address a redirect names, or nothing.
std::optional<std::string> redirect_target(std::string_view from, std::string_view location) {
  if (location.starts_with("//")) {
    auto base = base::web_url_parse(from);
    if (!base) return std::nullopt;
    return base->scheme + ":" + std::string(location);
  }
  if (location.starts_with("/")) {
    auto base = base::web_url_parse(from);
    if (!base) return std::nullopt;
    return base::web_url_origin(*base) + std::string(location);
  }
  return std::string(location);
}

// GETs the address, following at most five redirects, each to an allowed host only.
GoogleResult<app::HttpResponse> fetch_following(std::string url, const std::optional<std::string>& token,
                                                const GoogleEndpoints& endpoints) {
  for (int hop = 0;; ++hop) {
    // Checked at the top of every round, so a redirect's target is held to the same rule as the
    // first address before the token is attached.
    if (!google_host_allowed(url, endpoints)) return std::unexpected(refused_host(url));
    app::HttpRequest request;
    request.url = url;
    request.timeout = app::http_limits().shared_request;
    request.max_body = kPictureFetchLimit;
    request.want_headers = true;
    if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
    auto sent = app::shared_http_client().send(request);
    if (!sent) {
      // An oversized body is told apart by the client's error text alone, so this prefix must
      // match its wording; the size in the message must follow kPictureFetchLimit.
      if (sent.error().starts_with("the answer is larger than"))
        return std::unexpected(GoogleError::network("the picture is larger than 64 MiB"));
      return std::unexpected(google_network_error(std::move(sent).error()));
    }
    const bool redirect = sent->status == 301 || sent->status == 302 || sent->status == 303 ||
                          sent->status == 307 || sent->status == 308;
    // Every other status, 404 included, counts as a fetched answer here; the caller judges it.
    if (!redirect) return std::move(*sent);
    auto location = app::http_header(*sent, "Location");
    auto next = location ? redirect_target(url, *location) : std::nullopt;
    // hop counts from 0, so with a limit of 5 the sixth request may still deliver the picture, but
    // a sixth redirect ends here with its 3xx status.
    if (!next || hop + 1 > kPictureRedirectLimit)
      return std::unexpected(GoogleError::api(static_cast<std::uint16_t>(sent->status),
                                              "fetching image bytes from " + before_query(url)));
    url = std::move(*next);
  }
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> bucket_upload_headers(std::string_view upload_url,
                                                                                      std::string_view storage_host) {
  const auto url = base::web_url_parse(upload_url);
  if (!url) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> headers;
  // An empty list means no further headers are needed; nullopt above means the address is
  // unusable, which hub_bucket_upload_png turns into an error.
  if (url->host && url->host->find(storage_host) != std::string::npos) return headers;
  headers.emplace_back("Cache-Control", "max-age=7200");
  std::string_view query = url->query ? std::string_view(*url->query) : std::string_view();
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // In "id=1&x-amz-acl=a%20b" the first pair is skipped and the second adds "x-amz-acl" with "a
    // b". With no "=", eq is npos: the whole pair is the name and the value is empty.
    const std::size_t eq = pair.find('=');
    const std::string name = base::percent_decode_lossy(pair.substr(0, eq));
    for (std::string_view wanted : kSignedUploadHeaders) {
      if (name == wanted) {
        headers.emplace_back(name, eq == std::string_view::npos ? std::string()
                                                                 : base::percent_decode_lossy(pair.substr(eq + 1)));
      }
    }
  }
  return headers;
}

GoogleResult<BucketUpload> hub_bucket_upload_png(const platform::AppHandle& app, std::span<const std::uint8_t> png) {
  app::HttpRequest presign = BASE_TRY(hub_backend_request(app, "POST", "/api/bucket/presigned-url"));
  presign.body = base::json::write(Json{{"use_signed_download_url", true}});
  presign.headers.emplace_back("Content-Type", "application/json");
  const app::HttpResponse answer = BASE_TRY(google_http_send(presign));
  const Json reply = google_reply_json(answer);
  // Tested before the general range check, so a missing sign-in gets its own error instead of a
  // bucket refusal.
  if (answer.status == 401) return std::unexpected(GoogleError::not_signed_in());
  if (answer.status < 200 || answer.status > 299)
    return std::unexpected(GoogleError::api(static_cast<std::uint16_t>(answer.status),
                                            "the bucket refused an upload URL: " + base::json::write(reply)));
  const std::string upload_url = base::json::text_or_empty(reply, {"uploadUrl"});
  if (upload_url.empty()) return std::unexpected(GoogleError::api(502, "the bucket sent no upload URL"));
  std::string download_url = base::json::text_or_empty(reply, {"downloadUrl"});
  if (download_url.empty()) download_url = base::json::text_or_empty(reply, {"publicUrl"});
  if (download_url.empty()) return std::unexpected(GoogleError::api(502, "the bucket sent no download URL"));

  auto extra = bucket_upload_headers(upload_url, google_endpoints().storage_host);
  if (!extra) return std::unexpected(GoogleError::network("the upload address is not a valid URL"));
  app::HttpRequest put;
  put.method = "PUT";
  put.url = upload_url;
  put.timeout = app::http_limits().shared_request;
  put.headers.emplace_back("Content-Type", "image/png");
  for (auto& h : *extra) put.headers.push_back(std::move(h));
  // The string serves as a byte buffer; zero bytes in the PNG are kept because the length comes
  // from the iterators.
  put.body = std::string(png.begin(), png.end());
  const app::HttpResponse stored = BASE_TRY(google_http_send(put));
  if (stored.status < 200 || stored.status > 299)
    return std::unexpected(
        GoogleError::api(static_cast<std::uint16_t>(stored.status),
                         "the bucket upload failed: " + base::string_take_chars(base::utf8_lossy(stored.body), 300)));
  return BucketUpload{std::move(download_url), base::json::text_or_empty(reply, {"filename"}),
                      base::json::text_or_empty(reply, {"deletionToken"})};
}

void hub_bucket_delete_file(const platform::AppHandle& app, const BucketUpload& upload) {
  // An upload succeeds even if the reply lacked these two, and such an object is left in place.
  if (upload.filename.empty() || upload.deletion_token.empty()) return;
  auto request = hub_backend_request(app, "DELETE", "/api/bucket/delete-file");
  if (!request) return;
  request->body = base::json::write(Json{{"filename", upload.filename}, {"deletion_token", upload.deletion_token}});
  request->headers.emplace_back("Content-Type", "application/json");
  (void)google_http_send(*request);
}

bool google_host_allowed(std::string_view url) { return google_host_allowed(url, google_endpoints()); }

GoogleResult<std::vector<std::uint8_t>> google_fetch_image_bytes(const GoogleCall& call, std::string_view file_id,
                                                                 std::string_view url) {
  // One copy serves both fetches, so they are checked against the same hosts even if the
  // environment changes in between.
  const GoogleEndpoints endpoints = google_endpoints();
  app::HttpResponse answer = BASE_TRY(fetch_following(std::string(url), std::nullopt, endpoints));
  if (answer.status == 401 || answer.status == 403) {
    const std::string token = BASE_TRY(google_access_token(call, file_id));
    // Starts over from the original address, so redirects are walked again, now with the token on
    // each hop. A second 401 or 403 is not retried and ends as an error below.
    answer = BASE_TRY(fetch_following(std::string(url), token, endpoints));
  }
  if (answer.status < 200 || answer.status > 299)
    return std::unexpected(
        GoogleError::api(static_cast<std::uint16_t>(answer.status), "fetching image bytes from " + before_query(url)));
  return std::vector<std::uint8_t>(answer.body.begin(), answer.body.end());
}

}  // namespace pelnor::google
