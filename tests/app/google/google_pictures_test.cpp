// Pictures up through the bucket and down from Google hosts only.
#include "google/google_pictures.h"

#include "google/google_tokens.h"
#include "google_fixture.h"

namespace pelnor::google_test {
namespace {

using google::GoogleError;
using Script = testing::FakeAccountService::Script;

// googletest builds a new fixture for each test, so request logs, grants and bucket numbering do
// not carry over.
class GooglePictures : public GoogleFixture {};

// An upload takes two requests: the account service hands out an upload address, then the bytes
// are PUT there. The result keeps the filename and deletion token, because the later delete sends
// exactly these two back.
TEST_F(GooglePictures, UploadThroughTheBucketAndDelete) {
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G'};
  const google::BucketUpload upload = google::hub_bucket_upload_png(app(), png).value();
  EXPECT_EQ(upload.download_url, base() + "/__bucket/1/download");
  EXPECT_EQ(upload.filename, "object-1.png");
  EXPECT_EQ(upload.deletion_token, "del-1");
  // The hex escape ends at P, which is no hex digit, so the literal holds the same four bytes as
  // png.
  EXPECT_EQ(google_.bucket_object(1), std::string("\x89PNG"));

  const auto presign = requests_to("/api/bucket/presigned-url");
  ASSERT_EQ(presign.size(), 1u);
  EXPECT_EQ(presign[0].body, R"({"use_signed_download_url":true})");
  EXPECT_EQ(presign[0].header("authorization"), "Bearer fake-token-1");
  const auto put = requests_to("/__bucket/1");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].header("content-type"), "image/png");
  // The account token goes to the account service alone. The bucket request must not carry it.
  EXPECT_EQ(put[0].header("authorization"), std::nullopt);
  EXPECT_EQ(put[0].header("cache-control"), "max-age=7200");
  EXPECT_EQ(put[0].header("x-amz-acl"), "public-read");
  // A plus sign in the upload address stays a plus and is not read as a space.
  EXPECT_EQ(put[0].header("x-amz-meta-user-id"), "u+1");
  EXPECT_EQ(put[0].header("x-amz-meta-other"), std::nullopt);
  EXPECT_EQ(put[0].header("x-amz-signature"), std::nullopt);

  google::hub_bucket_delete_file(app(), upload);
  const auto deleted = requests_to("/api/bucket/delete-file");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].method, "DELETE");
  EXPECT_EQ(*deleted[0].json, (Json{{"filename", "object-1.png"}, {"deletion_token", "del-1"}}));
  // Without a deletion token the call sends nothing, so the count stays at one.
  google::hub_bucket_delete_file(app(), google::BucketUpload{"u", "f", ""});
  EXPECT_EQ(requests_to("/api/bucket/delete-file").size(), 1u);
}

TEST_F(GooglePictures, SignedHeadersOnlyOutsideCloudStorage) {
  // The query mixes names that become headers with ones that do not. x-amz-meta-x is dropped, and
  // the differently cased X-Amz-Acl=no neither adds a header nor replaces public-read. Percent
  // escapes are decoded while the plus is kept, so s%201+2 becomes "s 1+2".
  const std::string query = "?x-amz-acl=public-read&x-amz-meta-session-id=s%201+2&x-amz-meta-x=1&X-Amz-Acl=no";
  auto other = google::bucket_upload_headers("https://bucket.example.test/o" + query, "storage.googleapis.com");
  EXPECT_EQ(*other, (std::vector<std::pair<std::string, std::string>>{
                        {"Cache-Control", "max-age=7200"}, {"x-amz-acl", "public-read"}, {"x-amz-meta-session-id", "s 1+2"}}));
  // For the Cloud Storage host the list is empty, without even Cache-Control. An empty list still
  // means success; an address that cannot be parsed gives no list at all.
  auto gcs = google::bucket_upload_headers("https://storage.googleapis.com/o" + query, "storage.googleapis.com");
  EXPECT_TRUE(gcs->empty());
  EXPECT_FALSE(google::bucket_upload_headers("not a url", "storage.googleapis.com").has_value());
}

TEST_F(GooglePictures, PresignAndUploadFailures) {
  struct Case {
    const char* name;
    Script presign;
    // Set only where the first reply carries usable addresses, so that the upload itself is
    // reached.
    std::optional<Script> put;
    GoogleError expected;
  };
  // Replies are queued by path alone, so the query here does not keep the scripted PUT for
  // /__bucket/9 from matching.
  const std::string up = base() + "/__bucket/9?sig=1";
  // A refusal quotes the reply as parsed JSON: the space in {"error": "full"} disappears, and the
  // text "down" turns into null. A 200 reply that lacks an address is reported as 502. A refused
  // upload quotes its body cut to 300 characters, here from 400.
  const Case cases[] = {
      {"401", Script{401, "{}"}, std::nullopt, GoogleError::not_signed_in()},
      {"refused", Script{500, R"({"error": "full"})"}, std::nullopt,
       GoogleError::api(500, R"(the bucket refused an upload URL: {"error":"full"})")},
      {"refused, not JSON", Script{503, "down"}, std::nullopt, GoogleError::api(503, "the bucket refused an upload URL: null")},
      {"no upload address", Script{200, R"({"downloadUrl":"https://d"})"}, std::nullopt,
       GoogleError::api(502, "the bucket sent no upload URL")},
      {"no download address", Script{200, R"({"uploadUrl":")" + up + R"(","downloadUrl":""})"}, std::nullopt,
       GoogleError::api(502, "the bucket sent no download URL")},
      {"upload refused", Script{200, R"({"uploadUrl":")" + up + R"(","publicUrl":"https://p"})"},
       Script{403, std::string(400, 'e')}, GoogleError::api(403, "the bucket upload failed: " + std::string(300, 'e'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.enqueue("POST", "/api/bucket/presigned-url", c.presign);
    if (c.put) fake_.enqueue("PUT", "/__bucket/9", *c.put);
    EXPECT_EQ(google::hub_bucket_upload_png(app(), std::vector<std::uint8_t>{1}).error(), c.expected);
  }
  // The public address stands in for an empty download address; no filename means no delete.
  fake_.enqueue("POST", "/api/bucket/presigned-url",
                Script{200, R"({"uploadUrl":")" + up + R"(","downloadUrl":"","publicUrl":"https://p"})"});
  const auto upload = google::hub_bucket_upload_png(app(), std::vector<std::uint8_t>{1}).value();
  EXPECT_EQ(upload.download_url, "https://p");
  EXPECT_TRUE(upload.filename.empty());
}

// Uses plain TEST because the check needs no application or fake, just the production endpoints.
TEST(GooglePictureHosts, AllowListOnProductionEndpoints) {
  const google::GoogleEndpoints production = google::google_production_endpoints();
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://lh3.googleusercontent.com/abc=s800", true},
      {"https://google.com/x", true},
      {"https://a.b.googleapis.com/x", true},
      {"HTTPS://LH3.GoogleUserContent.COM/x", true},
      {"http://lh3.googleusercontent.com/x", false},
      {"https://evilgoogle.com/x", false},
      {"https://googleusercontent.com.evil.test/x", false},
      {"https://google.com@evil.test/x", false},
      {"https://142.250.1.1/x", false},
      {"https://[::1]/x", false},
      {"ftp://google.com/x", false},
      {"not a url", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(google::google_host_allowed(c.url, production), c.allowed) << c.url;
}

TEST_F(GooglePictures, FetchSendsTheTokenOnlyWhenAskedAndOnlyToGoogle) {
  google_.grant("deck-1");
  google_.put_picture("p.png", {7, 7});
  const std::string url = base() + "/__pictures/p.png";
  // The first attempt goes out without a token, and as it succeeds no token is even requested,
  // although deck-1 has a grant.
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", url + "?sig=1").value(), (std::vector<std::uint8_t>{7, 7}));
  EXPECT_TRUE(token_requests().empty());
  EXPECT_EQ(requests_to("/__pictures/p.png")[0].header("authorization"), std::nullopt);

  // The scripted 403 answers the first attempt only. The retry then finds the stored picture, this
  // time with the deck's token.
  fake_.enqueue("GET", "/__pictures/p.png", Script{403, ""});
  EXPECT_TRUE(google::google_fetch_image_bytes(plain(), "deck-1", url).has_value());
  auto sent = requests_to("/__pictures/p.png");
  // One request from the fetch above plus two from this one, so index 2 is the retry.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].header("authorization"), "Bearer gtok-deck-1");

  // Two refusals use up both attempts: the one without a token and the one with it. The error
  // names the address without its query, so signatures such as sig=secret stay out of messages.
  fake_.enqueue("GET", "/__pictures/p.png", Script{403, ""});
  fake_.enqueue("GET", "/__pictures/p.png", Script{403, ""});
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", url + "?sig=secret").error(),
            GoogleError::api(403, "fetching image bytes from " + url));
  // A refused picture says nothing about the token's use for the deck, so the cached token stays.
  EXPECT_TRUE(google::google_token_cache_fresh("deck-1").has_value());

  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", "https://evil.test/p.png?token=1").error(),
            GoogleError::api(400, "refusing to fetch image bytes from a non-Google host: https://evil.test/p.png"));
}

TEST_F(GooglePictures, RedirectsAreCheckedHopByHop) {
  google_.grant("deck-1");
  google_.put_picture("final.png", {1});
  const std::string url = base() + "/__pictures/start.png";
  // The gate answers three paths with redirects. For other paths, such as final.png, it returns
  // nullopt and the fake answers as usual.
  fake_.set_gate([&](const testing::FakeAccountService::Request& r) -> std::optional<testing::FakeAccountService::Reply> {
    if (r.path == "/__pictures/start.png")
      return testing::FakeAccountService::Reply(302, "", "text/plain", {{"Location", "/__pictures/final.png"}});
    if (r.path == "/__pictures/elsewhere.png")
      return testing::FakeAccountService::Reply(302, "", "text/plain", {{"Location", "https://evil.test/x?t=1"}});
    if (r.path == "/__pictures/loop.png")
      return testing::FakeAccountService::Reply(302, "", "text/plain", {{"Location", "/__pictures/loop.png"}});
    return std::nullopt;
  });
  // The Location is relative and has to be resolved against the address that sent it.
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", url).value(), (std::vector<std::uint8_t>{1}));

  const std::size_t before = fake_.requests().size();
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", base() + "/__pictures/elsewhere.png").error(),
            GoogleError::api(400, "refusing to fetch image bytes from a non-Google host: https://evil.test/x"));
  // Just the first hop reached the fake; the outside address was refused before being followed.
  EXPECT_EQ(fake_.requests().size(), before + 1);
  EXPECT_TRUE(token_requests().empty());  // the token never left for the outside host

  fake_.clear_log();
  // When the redirects run out, the last 302 itself becomes the error's status.
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", base() + "/__pictures/loop.png").error().status, 302);
  EXPECT_EQ(requests_to("/__pictures/loop.png").size(), 6u);  // the first request and five redirects
}

TEST_F(GooglePictures, PicturesOver64MiBFail) {
  google_.grant("deck-1");
  // One byte over the limit. The server answers normally, so the failure is reported as a network
  // error and not with an HTTP status.
  google_.put_picture("big.png", std::vector<std::uint8_t>(google::kPictureFetchLimit + 1, 0));
  EXPECT_EQ(google::google_fetch_image_bytes(plain(), "deck-1", base() + "/__pictures/big.png").error(),
            GoogleError::network("the picture is larger than 64 MiB"));
}

}  // namespace
}  // namespace pelnor::google_test
