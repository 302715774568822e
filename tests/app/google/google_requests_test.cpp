// The Slides, Drive and Docs requests: paths and queries byte for byte, and their replies.
#include "google/google_requests.h"

#include "google/google_endpoints.h"
#include "google/google_tokens.h"
#include "google_fixture.h"

namespace pelnor::google_test {
namespace {

using google::GoogleError;
using Script = testing::FakeAccountService::Script;

class GoogleRequests : public GoogleFixture {
 protected:
  // The base set-up has to run first: it builds the application that every call here takes through
  // app().
  void SetUp() override {
    GoogleFixture::SetUp();
    google_.grant("deck-1");
    google_.add_deck("deck-1", "Deck", {"s1", "s2"});
  }
  // The request targets (path and query) the fake received, without the account service's.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    // Token requests go to paths under /api/. Leaving them out keeps the expected lists
    // independent of when a token is fetched or reused. The target is compared, not the path,
    // because it keeps the query.
    for (const auto& r : fake_.requests())
      if (!r.path.starts_with("/api/")) out.push_back(r.method + " " + r.target);
    return out;
  }
};

TEST_F(GoogleRequests, SlidesPathsAndQueries) {
  ASSERT_EQ(google::gslides_get_presentation(plain(), "deck-1").value()["title"], "Deck");
  const auto pair = google::gslides_get_revision_and_slides(plain(), "deck-1").value();
  // The pair holds the revision and the id of the first slide only, though the deck has two.
  EXPECT_EQ(pair, (std::pair<std::string, std::string>{"rev-1", "s1"}));
  ASSERT_TRUE(google::gslides_get_brand_fields(plain(), "deck-1").has_value());
  // The last argument picks the size: true asks for LARGE, false for MEDIUM.
  ASSERT_TRUE(google::gslides_page_thumbnail(plain(), "deck-1", "s2", true).has_value());
  ASSERT_TRUE(google::gslides_page_thumbnail(plain(), "deck-1", "s2", false).has_value());
  // Commas and parentheses in the field lists are sent unencoded, and the order of query
  // parameters counts, as whole strings are compared.
  EXPECT_EQ(targets(),
            (std::vector<std::string>{
                "GET /v1/presentations/deck-1",
                "GET /v1/presentations/deck-1?fields=revisionId,slides(objectId)",
                "GET /v1/presentations/deck-1?fields=title,pageSize,masters(objectId,pageProperties(colorScheme,"
                "pageBackgroundFill),pageElements(objectId,size,transform,image(contentUrl),shape(shapeType,"
                "placeholder(type),shapeProperties(shapeBackgroundFill(solidFill(color))),text(textElements(textRun("
                "content,style(fontFamily,fontSize,bold,foregroundColor)))))))",
                "GET /v1/presentations/deck-1/pages/s2/thumbnail?thumbnailProperties.mimeType=PNG&"
                "thumbnailProperties.thumbnailSize=LARGE",
                "GET /v1/presentations/deck-1/pages/s2/thumbnail?thumbnailProperties.mimeType=PNG&"
                "thumbnailProperties.thumbnailSize=MEDIUM",
            }));
}

TEST_F(GoogleRequests, IdsEnterPathsAsOneEncodedSegment) {
  EXPECT_EQ(google::google_path_segment("Ab-9._:~"), "Ab-9._:~");
  // With its slashes encoded, the id stays one segment, so the dots in a/../b cannot climb to
  // another path.
  EXPECT_EQ(google::google_path_segment("a/../b?fields=x#y"), "a%2F..%2Fb%3Ffields%3Dx%23y");
  // The grant lets the call get its token and reach the fake. No such deck exists there, so the
  // call fails, but the target it asked for is what matters.
  google_.grant("x/y?z");
  EXPECT_FALSE(google::gslides_get_presentation(plain(), "x/y?z").has_value());
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /v1/presentations/x%2Fy%3Fz"}));
}

TEST_F(GoogleRequests, RevisionAndSlidesEdges) {
  // A reply without a revision is no error: the revision comes back empty next to the slide id.
  fake_.enqueue("GET", "/v1/presentations/deck-1", Script{200, R"({"slides":[{"objectId":"a"}]})"});
  EXPECT_EQ(google::gslides_get_revision_and_slides(plain(), "deck-1").value(),
            (std::pair<std::string, std::string>{"", "a"}));
  // No slides key, an empty list and an object id that is a number all count as a deck without
  // slides.
  for (const char* body : {R"({"revisionId":"r"})", R"({"slides":[]})", R"({"slides":[{"objectId":3}]})"}) {
    fake_.enqueue("GET", "/v1/presentations/deck-1", Script{200, body});
    EXPECT_EQ(google::gslides_get_revision_and_slides(plain(), "deck-1").error(),
              GoogleError::not_found("slides in this deck"))
        << body;
  }
}

TEST_F(GoogleRequests, BatchUpdateWithAndWithoutRevision) {
  const Json requests = Json::array({Json{{"deleteObject", Json{{"objectId", "s2"}}}}});
  // Without a revision the body has no writeControl key at all, rather than one holding null.
  ASSERT_TRUE(google::gslides_batch_update(plain(), "deck-1", requests, std::nullopt).has_value());
  auto sent = requests_to("/v1/presentations/deck-1:batchUpdate");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"requests":[{"deleteObject":{"objectId":"s2"}}]})");

  // Read after the first update, which already moved the revision; an earlier value would
  // conflict.
  const std::string revision = google_.presentation("deck-1").value()["revisionId"];
  ASSERT_TRUE(google::gslides_batch_update(plain(), "deck-1", Json::array(), revision).has_value());
  // requests_to returns a copy of the log, so it has to be asked again to see the second update at
  // index 1.
  sent = requests_to("/v1/presentations/deck-1:batchUpdate");
  EXPECT_EQ(*sent[1].json, (Json{{"requests", Json::array()}, {"writeControl", Json{{"requiredRevisionId", revision}}}}));
  // The fake's revision moved on: the same revision now conflicts.
  EXPECT_EQ(google::gslides_batch_update(plain(), "deck-1", Json::array(), revision).error(),
            GoogleError::revision_conflict());
}

TEST_F(GoogleRequests, DocumentMetaMarksTheDocument) {
  google_.grant("doc-1");
  google_.add_document("doc-1", Json{{"documentId", "doc-1"}, {"title", "Doc"}});
  ASSERT_EQ(google::gdocs_get_document_meta(plain(), "doc-1").value()["title"], "Doc");
  // Fetching the document also records that its id belongs to a document, and the token request
  // names it as documentId.
  EXPECT_TRUE(google::google_is_document_file("doc-1"));
  EXPECT_EQ(token_requests().back(), (Json{{"documentId", "doc-1"}}));
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /v1/documents/doc-1?fields=documentId,title,revisionId"}));
}

// Only a size at the very end of the link is replaced. In =s220-p something follows the digits, so
// the link stays. In a=s1=s the last =s counts even without digits and becomes =s800, while the
// earlier =s1 is kept.
TEST_F(GoogleRequests, ThumbnailLinksAreAskedAt800) {
  struct Case {
    std::string link, fetched;
  } cases[] = {
      {"/__pictures/t=s220", "/__pictures/t=s800"},
      {"/__pictures/t=s220-p", "/__pictures/t=s220-p"},
      {"/__pictures/t", "/__pictures/t"},
      {"/__pictures/a=s1=s", "/__pictures/a=s1=s800"},
  };
  for (const Case& c : cases) EXPECT_EQ(google::thumbnail_link_at_800(c.link), c.fetched) << c.link;

  google_.grant("doc-1");
  // The picture is stored under the s800 name only, while the link given below says s220. Getting
  // the bytes back proves that the rewritten link was fetched.
  google_.put_picture("t=s800", {1, 2, 3});
  google_.set_thumbnail_link("doc-1", base() + "/__pictures/t=s220");
  EXPECT_EQ(google::gdocs_thumbnail_link(plain(), "doc-1").value(), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(requests_to("/drive/v3/files/doc-1")[0].target, "/drive/v3/files/doc-1?fields=thumbnailLink&supportsAllDrives=true");
  // doc-2 has a grant but no thumbnail link, so the failure is about the missing picture and not
  // about access.
  google_.grant("doc-2");
  EXPECT_EQ(google::gdocs_thumbnail_link(plain(), "doc-2").error(),
            GoogleError::not_found("thumbnail for this document yet"));
}

TEST_F(GoogleRequests, DriveCopy) {
  const Json copy = google::drive_copy_file(plain(), "deck-1", "Copy").value();
  // The new id is chosen by the fake, so it is read from the reply.
  const std::string id = copy["presentationId"];
  EXPECT_EQ(copy["title"], "Copy");
  const auto sent = requests_to("/drive/v3/files/deck-1/copy");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/drive/v3/files/deck-1/copy?supportsAllDrives=true&fields=id,name");
  EXPECT_EQ(sent[0].body, R"({"name":"Copy"})");
  // The copy carries the source's token: no token request for it.
  EXPECT_EQ(google::google_token_cache_fresh(id), "gtok-deck-1");

  struct Case {
    const char* name;
    int status;
    std::string body;
    // Holds a whole result, so one comparison covers both the successful row and the failing ones.
    google::GoogleResult<Json> expected;
  };
  // A reply without a name falls back to the requested one, "Copy". A 200 without an id is still
  // an error and keeps status 200. For a refusal, the message is taken from error.message in the
  // body.
  const Case cases[] = {
      {"no name", 200, R"({"id":"c2"})", Json{{"presentationId", "c2"}, {"title", "Copy"}}},
      {"quota at once", 429, "{}", std::unexpected(GoogleError::quota())},
      {"no id", 200, R"({"name":"n"})", std::unexpected(GoogleError::api(200, "Google copied no presentation id"))},
      {"refused", 403, R"({"error":{"message":"no"}})", std::unexpected(GoogleError::api(403, "no"))},
  };
  for (const Case& c : cases) {
    fake_.enqueue("POST", "/drive/v3/files/deck-1/copy", Script{c.status, c.body});
    EXPECT_EQ(google::drive_copy_file(plain(), "deck-1", "Copy"), c.expected) << c.name;
  }
  // The first copy plus four rows make five. A repeated request after the 429 would raise the
  // count.
  EXPECT_EQ(requests_to("/drive/v3/files/deck-1/copy").size(), 5u);
  EXPECT_TRUE(google::google_token_cache_fresh("deck-1").has_value());  // never evicted
}

TEST_F(GoogleRequests, DriveTag) {
  ASSERT_TRUE(google::drive_tag_template_copy(plain(), "deck-1", "tpl-9").has_value());
  // Paths are matched exactly, so this finds the request on the file itself and would not pick up
  // one to its copy address.
  const auto sent = requests_to("/drive/v3/files/deck-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PATCH");
  EXPECT_EQ(sent[0].target, "/drive/v3/files/deck-1?supportsAllDrives=true&fields=id");
  EXPECT_EQ(sent[0].body, R"({"appProperties":{"halvestromTemplate":"tpl-9"}})");
  // The error body carries no message, so the error names the step that failed.
  fake_.enqueue("PATCH", "/drive/v3/files/deck-1", Script{500, "{}"});
  EXPECT_EQ(google::drive_tag_template_copy(plain(), "deck-1", "tpl-9").error(),
            GoogleError::api(500, "tagging the copy with its template"));
}

TEST_F(GoogleRequests, CreateToken) {
  EXPECT_EQ(google::google_create_token(app()).value(), "gtok-new");
  // There is no file to name yet, so the request has no body.
  EXPECT_EQ(requests_to("/api/google/create-token")[0].body, "");
  // A 404 has its own message and does not need a JSON body. A 200 is not enough for success: the
  // status field may ask for a new sign-in, and an authorized reply must still bring a token.
  // Other failures name the HTTP status and the path.
  struct Case {
    int status;
    std::string body;
    GoogleError expected;
  } cases[] = {
      {404, "<html>",
       GoogleError::backend("this Halvestrom server does not offer /api/google/create-token yet (404). Creating decks "
                            "needs a backend update.")},
      {200, R"({"status":"authorized","access_token":""})", GoogleError::api(200, "the backend sent no Google token")},
      {200, R"({"status":"reauth_required"})", GoogleError::reauth_required("")},
      {401, "{}", GoogleError::not_signed_in()},
      {500, "{}", GoogleError::backend("HTTP 500 from /api/google/create-token")},
  };
  for (const Case& c : cases) {
    fake_.enqueue("POST", "/api/google/create-token", Script{c.status, c.body});
    // The token from the first call is not reused: every row reaches the server and gets its own
    // queued reply.
    EXPECT_EQ(google::google_create_token(app()).error(), c.expected) << c.body;
  }
}

}  // namespace
}  // namespace pelnor::google_test
