#pragma once
// Pictures between the Hub and Google: PNGs go up through the account service's storage bucket
// (Google fetches them from the download address), picture bytes come down from Google hosts
// only, and the file's token is sent only when Google asks for it and only to those hosts.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "google/google_access.h"
#include "google/google_endpoints.h"
#include "google/google_picture_hosts.h"

namespace pelnor::google {

struct BucketUpload {
  std::string download_url;    // the address given to Google
  std::string filename;        // the object's name at the bucket (may be empty)
  std::string deletion_token;  // may be empty
};

// Largest picture fetched from Google.
inline constexpr std::uint64_t kPictureFetchLimit = 64ull << 20;
// Redirects a picture fetch follows, each checked against the allowed hosts.
inline constexpr int kPictureRedirectLimit = 5;

GoogleResult<BucketUpload> hub_bucket_upload_png(const platform::AppHandle& app, std::span<const std::uint8_t> png);
// Deletes an uploaded object; reports nothing.
void hub_bucket_delete_file(const platform::AppHandle& app, const BucketUpload& upload);

// The bytes at a Google picture address; `file_id` names whose token may be sent.
GoogleResult<std::vector<std::uint8_t>> google_fetch_image_bytes(const GoogleCall& call, std::string_view file_id,
                                                                 std::string_view url);

// Whether a picture may be fetched from this address, on this process's endpoints.
bool google_host_allowed(std::string_view url);

// The headers an upload address asks for besides Content-Type: none on Google Cloud Storage,
// else "Cache-Control" and the signed x-amz headers of its query with their decoded values.
// Nothing when the address does not parse.
std::optional<std::vector<std::pair<std::string, std::string>>> bucket_upload_headers(std::string_view upload_url,
                                                                                      std::string_view storage_host);

}  // namespace pelnor::google
