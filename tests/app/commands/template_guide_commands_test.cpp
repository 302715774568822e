// The guide editor's commands and the upload of a kept-aside template copy, called through the
// command table as a page would, against the fake account service and the Google fakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/crypto.h"
#include "commands/table.h"
#include "google/google_tokens.h"
#include "templates/blank_presentation.h"
#include "templates/template_guides.h"
#include "tests/app/command_call.h"
#include "testing/fake_google.h"
#include "testing/pptx_fixtures.h"
#include "tests/app/templates/template_fixture.h"

namespace pelnor::template_test {
namespace {

namespace fs = std::filesystem;
using FakeTemplate = testing::FakeHubTemplates::Template;

// Type, id and name must match the space that `SetUp` adds to the fake Hub.
const TemplateSpace kSales{"project", "hp-1", "Sales"};

// Sets up one template for each situation the guide commands tell apart: a Google deck and a
// Google document in a project, a deck saved on this Hub only, and two shared PowerPoint files
// that exist on disk.
class TemplateGuideCommands : public TemplateFixture {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_TEST_GOOGLE_URL", fake_.base_url());
    // This state belongs to the process, not to the fixture, so what an earlier test left there
    // has to be cleared.
    google::google_access_state_reset();
    clock_.set_auto_advance(true, std::chrono::milliseconds(1));
    TemplateFixture::SetUp();
    hub_.add_space({"project", "hp-1", "Sales", true, {}});
    auto all = lists();
    GoogleTemplate slides;
    slides.kind = "gslides";
    slides.id = "gs-1";
    slides.name = "Pitch";
    slides.file_id = "pitch-deck-0123456789";
    slides.space = kSales;
    all.slides = {slides};
    // Copied from the deck, so it keeps the same space and Google file id; kind, id and name are
    // what differ.
    GoogleTemplate docs = slides;
    docs.kind = "gdocs";
    docs.id = "gd-1";
    docs.name = "Memo";
    all.docs = {docs};
    GoogleTemplate local = slides;
    local.id = "gs-local";
    local.name = "Local deck";
    // No space means that the template is not registered, so there is no place on the service for
    // its guide.
    local.space.reset();
    all.slides.push_back(local);
    all.pptx = {shared_pptx("brand", "Brand"), shared_pptx("two", "Two")};
    ASSERT_TRUE(store_->save(all).has_value());
    write(file_of("brand"), templates::blank_presentation_bytes());
    write(file_of("two"), testing::pptx_fixture({.slides = 2}));
  }
  // The record of a file in the project that may be edited, with version and file version 1, no
  // guide yet (0), no hash and no unsynced copy.
  static PptxTemplate shared_pptx(std::string id, std::string name) {
    return pptx_template(std::move(id), std::move(name), SharedFile{kSales, true, 1, "", 1, 0, std::nullopt});
  }
  platform::Reply call(std::string name, Json body) {
    return testing::call_command(commands::command_table(), app(), std::move(name), std::move(body));
  }
  static std::string error_of(const platform::Reply& reply) {
    EXPECT_FALSE(reply.ok) << reply.json;
    const Json value = reply.value();
    return value.is_string() ? value.get<std::string>() : reply.json;
  }

  // Built on the inherited `fake_`, which is ready by then because base members are constructed
  // before those of this class.
  testing::FakeGoogle google_{fake_};
};

// Slide keys are the numeric slide ids of the package, given as text. The test separates text that
// is no id from an id that the deck does not have.
TEST_F(TemplateGuideCommands, ThumbnailsOfPowerPointSlidesByKey) {
  // Found by its name `Brand` here and by its id `brand` in the next call, so either form is
  // accepted. The key is taken from the list, not written out, because the package decides it.
  const std::string key =
      call("template_guide_slides", {{"template", "Brand"}}).value()["slides"][0]["key"].get<std::string>();
  const auto png = call("template_guide_thumbnail", {{"template", "brand"}, {"key", "+" + key}});
  ASSERT_TRUE(png.ok) << png.json;
  ASSERT_TRUE(png.raw.has_value());
  // A PNG starts with one byte that is not a letter, then the letters `PNG`, so the comparison
  // begins at the second byte.
  EXPECT_EQ(std::string(png.raw->begin() + 1, png.raw->begin() + 4), "PNG");
  for (const char* bad : {"", "+", "-5", "12a", "4294967296"})
    EXPECT_EQ(error_of(call("template_guide_thumbnail", {{"template", "brand"}, {"key", bad}})),
              "\"" + std::string(bad) + "\" is not a slide id.");
  // A valid number, but a deck of two slides has the keys 256 and 257, so the answer speaks of the
  // deck and not of the form of the key.
  EXPECT_EQ(error_of(call("template_guide_thumbnail", {{"template", "two"}, {"key", "258"}})),
            "The deck has no slide 258.");
  EXPECT_EQ(error_of(call("template_guide_thumbnail", {{"template", "nope"}, {"key", "1"}})),
            "There is no template \"nope\" with a guide. list_templates names them.");
}

// The kind of template decides where slides come from: the file for PowerPoint, Google for a deck,
// and an error for a document, which has none.
TEST_F(TemplateGuideCommands, SlidesOfEachKind) {
  const Json list = call("template_guide_slides", {{"template", "two"}}).value();
  EXPECT_EQ(list["title"], "Two");
  ASSERT_EQ(list["slides"].size(), 2u);
  EXPECT_EQ(list["slides"][0]["key"], "256");
  EXPECT_EQ(error_of(call("template_guide_slides", {{"template", "Memo"}})),
            "Only Google Slides and PowerPoint templates have slides.");

  // Google templates go to Google, never to the package reader.
  google_.add_deck("pitch-deck-0123456789", "Pitch", {"s1", "s2"});
  google_.grant("pitch-deck-0123456789");
  const Json google = call("template_guide_slides", {{"template", "Pitch"}}).value();
  EXPECT_EQ(google["slides"].size(), 2u);
  // Emptied so that the entries found afterwards can come from the thumbnail call alone and not
  // from the listing before it.
  google_.clear_log();
  const auto thumb = call("template_guide_thumbnail", {{"template", "Pitch"}, {"key", "256"}});
  EXPECT_FALSE(google_.log().empty());
  // The picture itself may fail in this set-up; what matters is that Google was asked and that the
  // key was not refused by the rule for package slide ids.
  if (!thumb.ok) {
    EXPECT_NE(error_of(thumb), "\"256\" is not a slide id.");
  }
}

// A save goes to the service first, and the local guide changes only after it agreed. The steps
// share one route and go from success through an empty answer to refusals.
TEST_F(TemplateGuideCommands, SavingAGuide) {
  const std::string route = "/api/document-templates/gs-1/guide";
  // The command takes the guide and its version out of `data` and gives them back without that
  // wrapper; the same value must then be readable locally.
  fake_.script("PUT", route, {.body = R"({"data":{"version":4,"guide":{"purpose":"Board"}}})"});
  const auto saved = call("template_guide_save", {{"template", "Pitch"}, {"guide", {{"purpose", "Board"}}}, {"version", 3}});
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.value(), Json::parse(R"({"version":4,"guide":{"purpose":"Board"}})"));
  EXPECT_EQ(template_guide_read(app(), "gs-1"), saved.value());
  const auto put = fake_.requests();
  // The list of requests is held in `put` because the search returns an iterator into it.
  const auto sent = std::ranges::find(put, route, &testing::FakeAccountService::Request::path);
  ASSERT_NE(sent, put.end());
  // The template name stays out of the body, since the route already names the template by id. The
  // version sent is the one the page edited, 3, and not the new one, 4.
  EXPECT_EQ(*sent->json, Json::parse(R"({"guide":{"purpose":"Board"},"version":3})"));
  EXPECT_FALSE(sent->header("x-halvestrom-via-agent").has_value());

  // An answer without `data` means that there is no guide now: the reply is null, the local guide
  // is emptied, and the change event still goes out so open pages can reload.
  fake_.script("PUT", route, {.body = "{}"});
  const auto empty = call("template_guide_save", {{"template", "Pitch"}, {"guide", nullptr}, {"version", 4}, {"viaAgent", true}});
  EXPECT_EQ(empty.json, "null");
  EXPECT_EQ(template_guide_read(app(), "gs-1"), Json(nullptr));
  EXPECT_EQ(events("template-guide-changed").back().second, Json({{"id", "gs-1"}}));
  // Gathers the header from both saves in order: absent for the first, `1` for the one with
  // `viaAgent`.
  std::vector<std::optional<std::string>> agent_flags;
  for (const auto& r : fake_.requests())
    if (r.path == route) agent_flags.push_back(r.header("x-halvestrom-via-agent"));
  EXPECT_EQ(agent_flags, (std::vector<std::optional<std::string>>{std::nullopt, "1"}));

  struct Case {
    int status;
    const char* body;
    const char* error;
  };
  // A conflict and a missing right get texts of their own, whatever the service wrote. Other
  // refusals, such as 422, pass the service's message on.
  const Case cases[] = {
      {409, R"({"message":"Version mismatch"})", "Someone changed this guide a moment ago. Reload it to see their version."},
      {403, R"({"message":"No"})", "Only the people who may change this template can write its guide."},
      {422, R"({"message":"Too long"})", "Too long"},
  };
  // Puts a known guide in place first, so the check after the loop can tell that nothing was
  // overwritten.
  template_guide_write(app(), "gs-1", Json{{"version", 1}});
  for (const Case& c : cases) {
    fake_.script("PUT", route, {.status = c.status, .body = c.body});
    EXPECT_EQ(error_of(call("template_guide_save", {{"template", "Pitch"}, {"guide", Json::object()}, {"version", 3}})),
              c.error);
  }
  EXPECT_EQ(template_guide_read(app(), "gs-1"), Json({{"version", 1}}));  // refusals change nothing
  // A failure text of two characters is not read as a status.
  EXPECT_EQ(account::hub_error_message("40"), "40");

  // The place of the template is what gets refused, although the guide given is a bare number.
  EXPECT_EQ(error_of(call("template_guide_save", {{"template", "Local deck"}, {"guide", 1}, {"version", 1}})),
            "This template is saved only on this Hub. Sign in so Hub can upload it, then write its guide.");
}

// Missing details become plain values: no `driveId` gives false, no owner gives null. In the
// second answer the text `yes` is not a boolean and therefore reads as false, and the owner is the
// display name from the list.
TEST_F(TemplateGuideCommands, DriveLocation) {
  google_.grant("drive-file-1");
  fake_.script("GET", "/drive/v3/files/drive-file-1", {.body = R"({"ownedByMe":true})"});
  EXPECT_EQ(call("template_drive_location", {{"fileId", "drive-file-1"}}).json,
            R"({"shared_drive":false,"owned_by_me":true,"owner":null})");
  fake_.script("GET", "/drive/v3/files/drive-file-1",
               {.body = R"({"driveId":"d","ownedByMe":"yes","owners":[{"displayName":"Ada"}]})"});
  EXPECT_EQ(call("template_drive_location", {{"fileId", "drive-file-1"}}).json,
            R"({"shared_drive":true,"owned_by_me":false,"owner":"Ada"})");
}

// Starts where a sync left a conflict: the Hub holds one version of `brand`, and the user's own
// version lies beside it in a file that the record points to.
class UnsyncedTemplateUpload : public TemplateGuideCommands {
 protected:
  void SetUp() override {
    TemplateGuideCommands::SetUp();
    FakeTemplate deck;
    deck.id = "brand";
    deck.name = "Brand";
    deck.bytes = "version one";
    // The Hub's bytes differ from any copy the tests upload, so a successful upload is visible
    // there.
    hub_.put("hp-1", deck);
    PptxTemplate t = shared_pptx("brand", "Brand");
    t.shared_file->unsynced_copy = copy_.string();
    auto all = lists();
    // Replaces the PowerPoint list of the base set-up, so `brand` is the only one left; the Google
    // templates stay.
    all.pptx = {t};
    ASSERT_TRUE(store_->save(all).has_value());
  }
  platform::Reply upload() { return call("pptx_templates_upload_unsynced", {{"id", "brand"}}); }
  // Only the path is set here, and that happens during construction, before `SetUp` runs. A test
  // that needs the file has to write it.
  fs::path copy_ = folder() / "brand.unsynced-1700000000.pptx";
};

// After the upload, the Hub and the local template file both hold the kept version and the
// reference is gone, but the copy stays on disk.
TEST_F(UnsyncedTemplateUpload, UploadsTheKeptCopyAndForgetsIt) {
  const std::string blank(templates::blank_presentation_bytes());
  write(copy_, blank);
  const auto done = upload();
  ASSERT_TRUE(done.ok) << done.json;
  EXPECT_EQ(done.value()["status"], "ready");
  EXPECT_EQ(hub_.find("brand")->bytes, blank);
  EXPECT_EQ(read(file_of("brand")), blank);
  EXPECT_FALSE(stored("brand")->shared_file->unsynced_copy.has_value());
  EXPECT_TRUE(fs::exists(copy_));
  EXPECT_EQ(requests("POST", "/api/document-templates"), 0u);  // never registered again

  // The second try fails because the record no longer points to a copy, even though the file is
  // still there.
  EXPECT_EQ(error_of(upload()), "Hub kept no copy of this template aside.");
  EXPECT_EQ(error_of(call("pptx_templates_upload_unsynced", {{"id", "nope"}})), "That template is no longer saved.");
  PptxTemplate local = shared_pptx("loc", "Local");
  // Without the shared part there is no project to upload to, which gets an error of its own.
  local.shared_file.reset();
  put_local(local);
  EXPECT_EQ(error_of(call("pptx_templates_upload_unsynced", {{"id", "loc"}})), "This template is not in a project.");
}

// Each check here must fail before the service is contacted, which the count of zero requests at
// the end confirms.
TEST_F(UnsyncedTemplateUpload, SizeAndPackageChecks) {
  const std::string tail = " Compress its pictures in PowerPoint (File, Compress Pictures) and try again.";
  fs::create_directories(copy_.parent_path());
  { std::ofstream(copy_).put('x'); }
  // The limit is 100 times 1024 times 1024 bytes, or 104857600. One byte more is already too much,
  // and the size in the message is rounded up to 101 so that it does not read as 100 of 100.
  fs::resize_file(copy_, 104'857'601);
  EXPECT_EQ(error_of(upload()), "A template can be at most 100 MB. This one is 101 MB." + tail);
  fs::resize_file(copy_, 104'857'600);  // allowed in size; then read as a package
  EXPECT_TRUE(error_of(upload()).starts_with("This file is ")) << error_of(upload());
  fs::remove(copy_);
  EXPECT_EQ(error_of(upload()), "Hub could not read " + copy_.string() + ".");
  // A failed upload must keep the reference, or the user could not try again.
  EXPECT_EQ(stored("brand")->shared_file->unsynced_copy, copy_.string());  // the reference stays
  EXPECT_EQ(fake_.requests().size(), 0u);
}

// A package saved as a PowerPoint template has a different content type for its main part. It must
// not reach the Hub in that form, so the type is changed on the way.
TEST_F(UnsyncedTemplateUpload, TemplatePackagesGoUpAsPresentations) {
  write(copy_, testing::pptx_fixture({.slides = 1, .template_type = true}));
  ASSERT_TRUE(upload().ok);
  const std::string sent = hub_.find("brand")->bytes;
  EXPECT_EQ(sent.find("presentationml.template.main+xml"), std::string::npos);
}

// First the service refuses a stale version, then the local record vanishes in the middle of an
// upload that succeeds. Neither may damage the store.
TEST_F(UnsyncedTemplateUpload, RefusalsAndAStoreThatChangedMeanwhile) {
  write(copy_, templates::blank_presentation_bytes());
  fake_.script("POST", "/api/document-templates/brand/files", {.status = 409, .body = R"({"message":"Stale"})"});
  EXPECT_EQ(error_of(upload()),
            "A colleague uploaded a newer version of this template first. Hub gets it on the next sync; replace the "
            "file again after that.");
  // The colleague's version won, so the user's copy has to remain reachable.
  EXPECT_EQ(stored("brand")->shared_file->unsynced_copy, copy_.string());

  // The template disappears while the upload runs: the record is answered, nothing local changes.
  fake_.script("POST", "/api/document-templates/brand/files", {.body = R"({"data":{"file":{"id":"f9"},"current":false}})"});
  fake_.script("POST", "/api/document-templates/brand/files/f9/complete",
               {.body = R"({"data":{"file":{"id":"f9","status":"ready"}}})"});
  // The hook runs when the command loads the store and removes the template at the third load,
  // after the upload has begun. The number depends on how often the command loads, so a change
  // there moves the moment. The qualified `load` and `save` go past the override, so the hook does
  // not call itself.
  store_->on_load = [this, calls = 0]() mutable {
    if (++calls == 3) {
      auto all = store_->TemplateStore::load().value();
      all.pptx.clear();
      (void)store_->TemplateStore::save(all);
    }
  };
  const auto done = upload();
  // Taken off before the checks, because `stored` reads the store as well.
  store_->on_load = nullptr;
  ASSERT_TRUE(done.ok) << done.json;
  // The answer is the file record that the service completed, `f9`, even though no local template
  // is left to update, and the upload must not bring the removed one back.
  EXPECT_EQ(done.value()["id"], "f9");
  EXPECT_FALSE(stored("brand").has_value());
}

}  // namespace
}  // namespace pelnor::template_test
