// Shared PowerPoint template files against the fake account service: the upload (register,
// announce, storage link, completion), the download and conflicts, and the sharing commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/crypto.h"
#include "template_fixture.h"
#include "templates/blank_presentation.h"
#include "templates/pptx_template_sharing.h"
#include "templates/pptx_template_transfer.h"
#include "templates/pptx_template_upload.h"
#include "templates/pptx_templates.h"
#include "templates/template_sharing_hooks.h"
#include "templates/template_sync_client.h"
#include "testing/zip_fixtures.h"

namespace pelnor::template_test {
namespace pptx_template_upload_test {

namespace fs = std::filesystem;
using FakeTemplate = testing::FakeHubTemplates::Template;

// Carries the id of the project that the fixture adds to the fake service, so local records and
// the service speak of the same one.
const TemplateSpace kSales{"project", "hp-1", "Sales"};

// Gives an empty string when the package has no such part, which a caller cannot tell from an
// empty part.
std::string part_of(const std::string& package, std::string_view name) {
  for (auto& [part, data] : testing::zip_fixture_entries(package))
    if (part == name) return data;
  return "";
}

// The same package marked as a PowerPoint template (.potx).
std::string as_template_package(const std::string& pptx) {
  // Changes only the main content type and leaves every other part as it is. The input must be a
  // presentation package: without the searched text, find gives npos and replace throws.
  auto parts = testing::zip_fixture_entries(pptx);
  for (auto& [name, data] : parts) {
    const std::string from = "presentationml.presentation.main+xml";
    if (name == "[Content_Types].xml") data.replace(data.find(from), from.size(), "presentationml.template.main+xml");
  }
  return testing::zip_from_parts(parts);
}

class PptxTemplateUpload : public TemplateFixture {
 protected:
  void SetUp() override {
    TemplateFixture::SetUp();
    // Every test starts with a service that already holds "deck" in this project, with the bytes
    // "version one" as its first version.
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
    FakeTemplate deck;
    deck.id = "deck";
    deck.name = "Quarterly";
    deck.bytes = "version one";
    hub_.put("hp-1", deck);
  }
  // The defaults describe replacing that file: base version 1 and no project. Without a project
  // nothing is registered, so tests of registration have to pass one.
  base::Result<Json> upload(std::string_view bytes, std::optional<uint64_t> base = 1,
                            std::optional<std::string> project = std::nullopt, std::string_view id = "deck") {
    TemplateUpload u;
    u.id = id;
    u.name = "Quarterly";
    u.bytes = bytes;
    u.base_version = base;
    u.project_id = std::move(project);
    return pptx_template_upload(app(), u);
  }
  // The announcement answers with this upload object (null: none) and a file "f9".
  void announce_with(const Json& upload) {
    Json data = {{"file", {{"id", "f9"}, {"status", "pending"}}}, {"current", false}};
    // A null argument leaves the member out altogether instead of sending an explicit null, which
    // is how the service says that nothing has to be sent to storage.
    if (!upload.is_null()) data["upload"] = upload;
    fake_.script("POST", "/api/document-templates/deck/files", {.body = Json{{"data", data}}.dump()});
  }
  // Answers the completion of "f9", the id that announce_with hands out, so the two are used
  // together.
  void complete_with(const Json& file) {
    fake_.script("POST", "/api/document-templates/deck/files/f9/complete", {.body = Json{{"data", {{"file", file}}}}.dump()});
  }
  // Turns a path into a full link to the fake server, as the upload and download links in the
  // replies have to be absolute.
  std::string storage(std::string_view path) const { return fake_.base_url() + std::string(path); }
};

TEST(PptxTemplateUploadTexts, ChecksumsLimitsAndRefusals) {
  // The SHA-256 is written in hex, while the MD5 is the base64 form of its raw 16 bytes. Comparing
  // the whole object also shows that no "base_version" appears when none is given.
  EXPECT_EQ(template_upload_checksums("hello", std::nullopt),
            (Json{{"sha256", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"},
                  {"size", 5},
                  {"content_md5", "XUFAKrxLKna5cZ2REBfFkg=="}}));
  // A base of 0 is treated like no base at all; 7 on the next line is passed on.
  EXPECT_FALSE(template_upload_checksums("hello", 0).contains("base_version"));
  EXPECT_EQ(template_upload_checksums("", 7)["base_version"], 7);
  // Empty content still gets a checksum rather than an empty field.
  EXPECT_EQ(template_upload_checksums("", 7)["content_md5"], "1B2M2Y8AsgTpgAmY7PhCfg==");

  const std::string tail = " Compress its pictures in PowerPoint (File, Compress Pictures) and try again.";
  // Sizes are rounded up to whole MB of 1,048,576 bytes. The limit is 104,857,600 bytes, so one
  // byte more reads as 101 MB instead of a puzzling 100; likewise 150,000,000 bytes are 143.05 MB
  // and read as 144.
  EXPECT_EQ(template_size_limit_error(104'857'601), "A template can be at most 100 MB. This one is 101 MB." + tail);
  EXPECT_EQ(template_size_limit_error(150'000'000), "A template can be at most 100 MB. This one is 144 MB." + tail);
  // Without a known size the sentence about this file is dropped and the rest stays the same.
  EXPECT_EQ(template_size_limit_error(std::nullopt), "A template can be at most 100 MB." + tail);

  const std::string colleague =
      "A colleague uploaded a newer version of this template first. Hub gets it on the next sync; replace the file "
      "again after that.";
  struct Case {
    const char* error;
    std::string shown;
  };
  // Errors arrive as a status, a space and the service's message. 409, 403 and 413 are reworded
  // whatever the message says; 422 depends on its text. Other statuses lose the number, so "500
  // boom" shows "boom". A text that does not start with a status and a message, such as "40",
  // stays as it is.
  const Case cases[] = {
      {"409 stale", colleague},
      {"403 no", "Only the project owner and administrators can add or replace its templates."},
      {"413 big", "A template can be at most 100 MB." + tail},
      {"422 The size is too large", "A template can be at most 100 MB." + tail},
      {"422 content_md5 is required",
       "Halvestrom refused the upload because Hub did not send the file's checksum. Update Hub and try again."},
      {"422 The name is taken", "The name is taken"},
      {"500 boom", "boom"},
      {"40", "40"},
      {"The server sent no file id.", "The server sent no file id."},
  };
  for (const Case& c : cases) EXPECT_EQ(pptx_template_upload_error(c.error), c.shown) << c.error;
}

TEST_F(PptxTemplateUpload, AnnouncesSendsAndWritesTheFileWhenReady) {
  const auto record = upload("version two");
  ASSERT_TRUE(record.has_value()) << record.error();
  // The record returned is the service's file record, here the second version because the fixture
  // had stored the first.
  EXPECT_EQ((*record)["status"], "ready");
  EXPECT_EQ((*record)["version"], 2);
  EXPECT_EQ(hub_.find("deck")->bytes, "version two");
  EXPECT_EQ(read(file_of("deck")), "version two");
  const auto puts = hub_.storage_put_headers();
  // Exactly one transfer to storage, checked with ASSERT because the lines below index into the
  // list.
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].at("x-upload-token"), "f1");
  EXPECT_EQ(puts[0].at("content-type"), "application/octet-stream");
  // Storage links get nothing of the account service's and none of the client's own headers.
  for (const char* absent : {"authorization", "x-halvestrom-client", "accept", "expect"})
    EXPECT_FALSE(puts[0].contains(absent)) << absent;
  EXPECT_EQ(requests("POST", "/api/document-templates"), 0u);  // no project: no registration
}

TEST_F(PptxTemplateUpload, CurrentFileEndsAtTheAnnouncement) {
  // Differs from both the uploaded and the stored bytes on purpose, so that any rewrite of the
  // local file would be seen.
  write(file_of("deck"), "local");
  // These are the very bytes the service already holds. It answers the announcement with the
  // current file, and neither storage nor the completion call is used.
  const auto record = upload("version one");
  ASSERT_TRUE(record.has_value()) << record.error();
  EXPECT_EQ((*record)["id"], "current-deck");
  EXPECT_TRUE(hub_.storage_put_headers().empty());
  EXPECT_EQ(requests("POST", "/api/document-templates/deck/files/current-deck/complete"), 0u);
  EXPECT_EQ(read(file_of("deck")), "local");
}

TEST_F(PptxTemplateUpload, RegistersInTheProjectFirst) {
  // A new template has no base version, and the project makes the upload register the id before it
  // announces the file.
  const auto record = upload("new deck", std::nullopt, "hp-1", "fresh");
  ASSERT_TRUE(record.has_value()) << record.error();
  EXPECT_EQ(hub_.find("fresh")->bytes, "new deck");
  // Registered already: the service's refusal of the id lets the upload go on.
  EXPECT_TRUE(upload("newer deck", 1, "hp-1", "fresh").has_value());
  EXPECT_EQ(hub_.find("fresh")->bytes, "newer deck");

  // A 409 does not always mean that the id is registered already. With another message it stops
  // the upload, as the 422 below does, and the error keeps status and message for
  // pptx_template_upload_error to word.
  fake_.script("POST", "/api/document-templates", {.status = 409, .body = R"({"message":"Taken elsewhere"})"});
  EXPECT_EQ(upload("x", std::nullopt, "hp-1").error(), "409 Taken elsewhere");
  fake_.script("POST", "/api/document-templates", {.status = 422, .body = R"({"message":"The name is invalid."})"});
  EXPECT_EQ(upload("x", std::nullopt, "hp-1").error(), "422 The name is invalid.");
  // Both refusals came before the file was announced, so the service still has the first version.
  EXPECT_EQ(hub_.find("deck")->bytes, "version one");
}

TEST_F(PptxTemplateUpload, WithoutAnUploadObjectCompletesAtOnce) {
  // nullptr becomes a JSON null here, so the reply carries a file but no upload object.
  announce_with(nullptr);
  complete_with({{"id", "f9"}, {"status", "ready"}});
  ASSERT_TRUE(upload("bytes").has_value());
  // Skipping storage does not skip the completion: it is still called once, and the local file is
  // written only after it reports ready.
  EXPECT_EQ(requests("POST", "/api/document-templates/deck/files/f9/complete"), 1u);
  EXPECT_TRUE(hub_.storage_put_headers().empty());
  EXPECT_EQ(read(file_of("deck")), "bytes");
}

TEST_F(PptxTemplateUpload, StorageLinkAndItsHeadersAreTakenAsGiven) {
  // An upload object without a link is an error, unlike a missing upload object, which means that
  // there is nothing to send.
  announce_with(Json{{"headers", {{"b-text", "yes"}, {"a-number", 5}, {"c-null", nullptr}}}});
  EXPECT_EQ(upload("bytes").error(), "The server sent no upload link.");

  fake_.script("PUT", "/scripted-link", {.status = 200});
  // Only header values that are text are passed on; the number and the null are dropped without
  // failing the upload.
  announce_with(Json{{"url", storage("/scripted-link")}, {"headers", {{"b-text", "yes"}, {"a-number", 5}, {"c-null", nullptr}}}});
  complete_with({{"id", "f9"}, {"status", "ready"}});
  ASSERT_TRUE(upload("bytes").has_value());
  const auto log = fake_.requests();
  const auto put = std::ranges::find(log, std::string("PUT"), &testing::FakeAccountService::Request::method);
  // Checked before the iterator is used, since find gives end() when no PUT was logged.
  ASSERT_NE(put, log.end());
  EXPECT_EQ(put->header("b-text"), "yes");
  // Exactly the link's text headers and what HTTP itself needs: no content type of the Hub's.
  std::set<std::string> names;
  // Collected into a set so that the order of the headers does not matter while an extra name
  // still fails the comparison.
  for (const auto& header : put->headers) names.insert(header.first);
  EXPECT_EQ(names, (std::set<std::string>{"b-text", "content-length", "host"}));

  // The storage's own refusal is worded without a leading status. Otherwise
  // pptx_template_upload_error would take the 403 for the account service's and speak of project
  // rights.
  fake_.script("PUT", "/scripted-link", {.status = 403});
  EXPECT_EQ(upload("other").error(), "Upload failed with HTTP 403.");
  // Still the content of the successful upload above: the failed one did not reach the step that
  // writes the local file.
  EXPECT_EQ(read(file_of("deck")), "bytes");
}

TEST_F(PptxTemplateUpload, LinksToOtherSchemesAreRefused) {
  // A client that followed a file link would create this path, so its absence at the end is the
  // proof.
  const fs::path target = home_.home() / "written-by-link";
  for (const std::string& link : {"file://" + target.string(), std::string("ftp://127.0.0.1/x"),
                                  std::string("http://example.com/x")}) {
    announce_with(Json{{"url", link}});
    const auto failed = upload("secret bytes");
    ASSERT_FALSE(failed.has_value()) << link;
    // This wording, with a colon, is for a transfer that got no HTTP answer; a status from storage
    // reads "Upload failed with HTTP" and the number.
    EXPECT_TRUE(failed.error().starts_with("Upload failed: ")) << failed.error();
  }
  EXPECT_FALSE(fs::exists(target));
  // A transfer that failed must not be completed, or the service would be told of a file it never
  // received.
  EXPECT_EQ(requests("POST", "/api/document-templates/deck/files/f9/complete"), 0u);
}

TEST_F(PptxTemplateUpload, CompletionFailuresAndTheWait) {
  announce_with(nullptr);
  // The service reports a concurrent change as a failed file, not as an HTTP status. The upload
  // puts 409 in front of the text so that the user sees the same advice as for a refused
  // announcement.
  complete_with({{"id", "f9"}, {"status", "failed"}, {"error", "This file was changed by someone else."}});
  const auto changed = upload("bytes");
  EXPECT_EQ(changed.error(), "409 This file was changed by someone else.");
  EXPECT_TRUE(pptx_template_upload_error(changed.error()).starts_with("A colleague uploaded"));
  // The announcement scripted above still answers; only the completion changes from case to case.
  // With no error text in the reply, a general sentence is used.
  complete_with({{"id", "f9"}, {"status", "failed"}});
  EXPECT_EQ(upload("bytes").error(), "The server could not use this file.");
  complete_with({{"id", "f9"}, {"status", "failed"}, {"error", "Not a presentation"}});
  EXPECT_EQ(upload("bytes").error(), "Not a presentation");
  // A link that is not text counts as no link.
  announce_with(Json{{"headers", Json::object()}, {"url", 5}});
  EXPECT_EQ(upload("bytes").error(), "The server sent no upload link.");
  // The same strictness holds for the file id: a number is not accepted, and without an id there
  // would be nothing to complete.
  fake_.script("POST", "/api/document-templates/deck/files", {.body = R"({"data":{"file":{"id":3}}})"});
  EXPECT_EQ(upload("bytes").error(), "The server sent no file id.");

  write(file_of("deck"), "local");
  announce_with(nullptr);
  complete_with({{"id", "f9"}, {"status", "scanning"}});
  // Empties the request log so that the polls counted below belong to this upload alone.
  fake_.clear_log();
  // Lets the waits between polls pass on the fake clock; otherwise the test would stand still or
  // take as long as the real wait.
  clock_.set_auto_advance(true);
  EXPECT_EQ(upload("bytes").error(), "The server is still checking the file. It will show up after the next sync.");
  const std::size_t polls = requests("POST", "/api/document-templates/deck/files/f9/complete");
  // The single "scanning" reply answers every poll until the upload gives up. The count is held to
  // a narrow range rather than one number, which leaves room at the edges of the wait.
  EXPECT_GE(polls, 180u);
  EXPECT_LE(polls, 183u);
  // The file never became ready, so the local copy must stay what it was.
  EXPECT_EQ(read(file_of("deck")), "local");
}

TEST(PptxTemplateDownloadEntries, VersionsThatAreNoCountReadAsZero) {
  // Entry "a" has a fraction and a negative number for versions, and "b" has no version or file at
  // all. "c" is another kind and "d/e" has a slash in its id; both are left out, so two of the
  // four remain.
  const auto listed = shared_templates_from_json(Json::parse(R"([{"type":"project","id":"p","name":"P","templates":[
      {"kind":"pptx","id":"a","version":2.5,"file":{"sha256":"s","version":-1}},
      {"kind":"pptx","id":"b"},{"kind":"gslides","id":"c"},{"kind":"pptx","id":"d/e"}]}])"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].shared_file.version, 0u);
  EXPECT_EQ(listed[0].shared_file.file_version, 0u);
  // A missing file object gives an empty checksum instead of dropping the entry.
  EXPECT_EQ(listed[1].shared_file.sha256, "");
}

class PptxTemplateDownload : public PptxTemplateUpload {
 protected:
  // Describes the fixture's "deck" as the service would list it. Only the checksum varies, since
  // that is what decides whether a download is accepted.
  SharedPptxTemplate entry(std::string sha) const {
    return {"deck", "Quarterly", SharedFile{kSales, true, 1, std::move(sha), 1, 0, std::nullopt}};
  }
};

TEST_F(PptxTemplateDownload, ProvesTheBytesAndWordsEveryFailure) {
  EXPECT_EQ(pptx_template_download(app(), entry(base::sha256_hex("version one"))).value(), "version one");
  // An empty checksum does not mean that the check is skipped: the bytes are refused because
  // nothing proves them.
  EXPECT_EQ(pptx_template_download(app(), entry("")).error(), "The downloaded file does not match its checksum.");
  // Now the expected checksum is right and the bytes served are not, the reverse of the case
  // above.
  hub_.tamper_download("deck", "evil");
  EXPECT_EQ(pptx_template_download(app(), entry(base::sha256_hex("version one"))).error(),
            "The downloaded file does not match its checksum.");

  // Builds the service's reply around a download object, so each case below changes only the link.
  const auto link_reply = [](const Json& download) { return Json{{"data", {{"download", download}}}}.dump(); };
  fake_.script("GET", "/api/document-templates/deck/file", {.body = link_reply(Json::object())});
  // The checksum is empty in all these cases, yet the link's error is the one reported: the bytes
  // are compared only after a transfer that worked.
  EXPECT_EQ(pptx_template_download(app(), entry("")).error(), "The server sent no download link.");
  fake_.script("GET", "/api/document-templates/deck/file", {.body = link_reply({{"url", storage("/no-such-file")}})});
  EXPECT_EQ(pptx_template_download(app(), entry("")).error(), "Download failed with HTTP 404.");
  fake_.script("GET", "/api/document-templates/deck/file", {.body = link_reply({{"url", "file:///etc/hostname"}})});
  EXPECT_TRUE(pptx_template_download(app(), entry("")).error().starts_with("Download failed: "));
  // An error of the account service keeps its status in front, as with uploads, while errors of
  // the link itself are sentences.
  fake_.script("GET", "/api/document-templates/deck/file", {.status = 500, .body = R"({"message":"down"})"});
  EXPECT_EQ(pptx_template_download(app(), entry("")).error(), "500 down");
}

TEST_F(PptxTemplateDownload, StoringKeepsNamesAndChartDefaults) {
  // A record that exists already, with a file name and chart defaults that the shared entry knows
  // nothing of. A download has to carry both over.
  PptxTemplate mine;
  mine.id = "deck";
  mine.name = "Old name";
  mine.file_name = "Brand 2024.pptx";
  mine.chart_defaults_id = "cd-1";
  put_local(mine);
  const std::string blank(blank_presentation_bytes());
  ASSERT_TRUE(pptx_template_store_downloaded(app(), entry("s"), blank, std::nullopt).has_value());
  auto t = stored("deck");
  // The shared name wins over the old local one; the slide count below is read from the downloaded
  // bytes.
  EXPECT_EQ(t->name, "Quarterly");
  EXPECT_EQ(t->file_name, "Brand 2024.pptx");
  EXPECT_EQ(t->chart_defaults_id, "cd-1");
  EXPECT_EQ(t->slides, 1u);

  // No local record has this id, so the file name is made from the shared name: "Fresh" gives
  // "Fresh.pptx".
  SharedPptxTemplate other = entry("s");
  other.id = "other";
  other.name = "Fresh";
  ASSERT_TRUE(pptx_template_store_downloaded(app(), other, "not a package", "/kept.pptx").has_value());
  t = stored("other");
  EXPECT_EQ(t->file_name, "Fresh.pptx");
  // Bytes that cannot be read as a presentation are stored all the same, with a slide count of 0.
  EXPECT_EQ(t->slides, 0u);
  EXPECT_EQ(t->shared_file->unsynced_copy, "/kept.pptx");
}

TEST_F(PptxTemplateDownload, ConflictsKeepEveryCopyAside) {
  const SharedPptxTemplate shared = entry(base::sha256_hex("version one"));
  ASSERT_TRUE(pptx_template_conflict_keep_copy(app(), shared, "mine, first").has_value());
  ASSERT_TRUE(pptx_template_conflict_keep_copy(app(), shared, "mine, second").has_value());  // same second
  // The fake clock stands still between the two calls, so both copies would get the same name. The
  // second takes the next number, seconds + 1, instead of overwriting the first.
  const int64_t seconds = clock_.unix_ms() / 1000;
  const fs::path first = folder() / ("deck.unsynced-" + std::to_string(seconds) + ".pptx");
  const fs::path second = folder() / ("deck.unsynced-" + std::to_string(seconds + 1) + ".pptx");
  EXPECT_EQ(read(first), "mine, first");
  EXPECT_EQ(read(second), "mine, second");
  // The service's version takes the template's place, while the local edits live on only in the
  // copies set aside.
  EXPECT_EQ(read(file_of("deck")), "version one");
  // The record remembers just the latest copy. The earlier one remains on disk, but no field
  // points to it any more.
  EXPECT_EQ(stored("deck")->shared_file->unsynced_copy, second.string());
  const auto sent = events("pptx-template-conflict");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].second, (Json{{"id", "deck"}, {"name", "Quarterly"}, {"unsynced_copy", second.string()}}));

  // A download that fails changes nothing.
  ASSERT_FALSE(pptx_template_conflict_keep_copy(app(), entry("wrong"), "mine, third").has_value());
  // Three files: the template and the two copies. The third content was never written, because its
  // download failed the checksum.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 3);
}

class PptxTemplateSharing : public PptxTemplateUpload {
 protected:
  void SetUp() override {
    PptxTemplateUpload::SetUp();
    TemplateSharingHooks hooks;
    // The hook captures the fixture, so it may not be called once the fixture is gone; TearDown
    // clears it before anything else.
    hooks.sharing_sync_and_notify = [this](const platform::AppHandle&) { ++syncs_; };
    hooks.sharing_spaces_list = [] { return std::vector<Json>{Json{{"id", "hp-1"}, {"type", "project"}}}; };
    set_template_sharing_hooks(std::move(hooks));
  }
  void TearDown() override {
    set_template_sharing_hooks({});
    PptxTemplateUpload::TearDown();
  }
  // Without a path Hub's stored copy of the template is uploaded; with one, that file is to
  // replace it.
  base::Result<Json> share(std::string id, std::optional<std::string> path = std::nullopt, std::string project = "hp-1") {
    return pptx_templates_upload(app(), {std::move(id), std::move(project), std::move(path), false});
  }
  // Atomic, so the count holds even if the hook is called from another thread.
  std::atomic<int> syncs_ = 0;
};

TEST_F(PptxTemplateSharing, UploadsRegisterOnlyUnsharedTemplates) {
  EXPECT_EQ(share("blank").error(), "Blank is built in. Add your own template to share it.");
  EXPECT_EQ(share("nope").error(), "That template is no longer saved.");
  // Both refusals are decided locally, before any request goes out.
  EXPECT_EQ(fake_.requests().size(), 0u);

  PptxTemplate local;
  local.id = "mine";
  local.name = "Mine";
  // Saves the record but no file, so the first attempt finds nothing to send.
  put_local(local);
  EXPECT_EQ(share("mine").error(), "Hub's copy of \"Mine\" is missing.");
  const std::string blank(blank_presentation_bytes());
  write(file_of("mine"), blank);
  ASSERT_TRUE(share("mine").has_value());
  EXPECT_EQ(hub_.find("mine")->bytes, blank);
  EXPECT_EQ(requests("POST", "/api/document-templates"), 1u);
  // The refused attempts above started no sync; only the finished upload did.
  EXPECT_EQ(syncs_, 1);

  // Already shared (with a kept-aside copy): no registration, its version as the base, the copy
  // forgotten but left on disk.
  PptxTemplate shared;
  shared.id = "deck";
  shared.name = "Quarterly";
  shared.shared_file = SharedFile{kSales, true, 1, base::sha256_hex("version one"), 1, 0, (folder() / "kept.pptx").string()};
  put_local(shared);
  write(folder() / "kept.pptx", "kept");
  write(file_of("deck"), blank);
  // The project named here is a different one, and that makes no difference: a shared template
  // stays in its project, so the count of registrations remains 1.
  ASSERT_TRUE(share("deck", std::nullopt, "hp-other").has_value());
  EXPECT_EQ(requests("POST", "/api/document-templates"), 1u);
  const auto announced = fake_.requests();
  // Searched from the back because "mine" was uploaded earlier and the newest announcement for
  // "deck" is wanted. The result is used unchecked, so the upload above must have succeeded, as
  // its ASSERT makes sure.
  const auto last = std::ranges::find_if(announced.rbegin(), announced.rend(), [](const auto& r) {
    return r.path == "/api/document-templates/deck/files";
  });
  EXPECT_EQ(last->json->at("base_version"), 1);
  EXPECT_FALSE(stored("deck")->shared_file->unsynced_copy.has_value());
  EXPECT_TRUE(fs::exists(folder() / "kept.pptx"));
}

TEST_F(PptxTemplateSharing, NewFilesAreCheckedBeforeTheyAreRead) {
  PptxTemplate shared;
  shared.id = "deck";
  shared.name = "Quarterly";
  shared.shared_file = SharedFile{kSales, true, 1, "", 1, 0, std::nullopt};
  put_local(shared);
  const fs::path big = home_.home() / "big.pptx";
  fs::create_directories(big.parent_path());
  { std::ofstream(big).put('x'); }
  // Stretches the one-byte file to one byte past the limit without writing real content, so the
  // test needs no large buffer.
  fs::resize_file(big, kMaxTemplateFileBytes + 1);
  // Refused by size alone, with the size named in the message. The check comes before reading, so
  // a huge file is never loaded into memory.
  EXPECT_EQ(share("deck", big.string()).error(), template_size_limit_error(kMaxTemplateFileBytes + 1));
  EXPECT_EQ(share("deck", (home_.home() / "missing.pptx").string()).error(),
            "Hub could not read " + (home_.home() / "missing.pptx").string() + ".");

  // A template package goes up as a presentation package.
  const std::string blank(blank_presentation_bytes());
  const fs::path potx = home_.home() / "brand.potx";
  write(potx, as_template_package(blank));
  ASSERT_TRUE(share("deck", potx.string()).has_value());
  const std::string sent = hub_.find("deck")->bytes;
  // Checked in what the service received: the content type was changed back on the way, so a .potx
  // and a .pptx end up as the same kind of file.
  EXPECT_NE(part_of(sent, "[Content_Types].xml").find("presentationml.presentation.main+xml"), std::string::npos);
  // The local copy holds the converted bytes rather than the chosen file's, so it matches what was
  // uploaded byte for byte.
  EXPECT_EQ(read(file_of("deck")), sent);
}

TEST_F(PptxTemplateSharing, OrphansAndShareableTemplates) {
  PptxTemplate local;
  local.id = "mine";
  local.name = "Mine";
  put_local(local);
  PptxTemplate shared;
  shared.id = "deck";
  shared.name = "Quarterly";
  shared.shared_file = SharedFile{kSales, true, 1, "", 1, 0, std::nullopt};
  put_local(shared);

  // A template that is not shared has no guide on the service, so the answer is an empty list
  // without a request.
  EXPECT_EQ(pptx_template_orphans(app(), "mine").value(), Json::array());
  EXPECT_EQ(fake_.requests().size(), 0u);
  // Three keys come back: "256" has a title, 7 is not text and is skipped, and "300" has a slide
  // entry without a title, which reads as an empty one.
  fake_.script("GET", "/api/document-templates/deck/guide",
               {.body = R"({"data":{"orphaned_slide_keys":["256",7,"300"],"guide":{"slides":{"256":{"title":"Intro"},"300":{}}}}})"});
  EXPECT_EQ(pptx_template_orphans(app(), "deck").value(),
            Json::parse(R"([{"key":"256","title":"Intro"},{"key":"300","title":""}])"));
  // A 404 is worded for the user as the end of the sharing; the service's own message is not
  // shown.
  fake_.script("GET", "/api/document-templates/deck/guide", {.status = 404, .body = R"({"message":"Gone"})"});
  EXPECT_EQ(pptx_template_orphans(app(), "deck").error(), "That is no longer shared with you.");

  const auto shareable = pptx_templates_shareable(app()).value();
  EXPECT_EQ(shareable["enabled"], true);
  // Only templates not yet shared are offered: "deck" is missing because it has a shared file, and
  // the built-in "Blank" cannot be shared at all.
  ASSERT_EQ(shareable["templates"].size(), 1u);
  EXPECT_EQ(shareable["templates"][0]["id"], "mine");
  // The projects come from the hook set in the fixture, passed through as they are.
  EXPECT_EQ(shareable["projects"][0]["id"], "hp-1");
}

}  // namespace pptx_template_upload_test
}  // namespace pelnor::template_test
