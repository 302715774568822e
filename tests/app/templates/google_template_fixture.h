/*
 * Gives tests of Google-backed templates a ready environment and a view of what the code did.
 * SetUp points the environment at the fake's address before the base set-up runs, clears the
 * Google access state and installs the hooks. The hooks write to the fixture's members under one
 * mutex, and tests read those back as copies through the accessors; requests that reached the fake
 * are picked out by method and path. A test fills the store with put_google() and then calls the
 * code under test.
 */
#pragma once
// The template fixture with Google too: one loopback fake plays the account service (with its
// document-template spaces) and Google; the hooks above this folder are doubles that record
// what they were asked, and the sharing sync is the real one.
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "google/google_tokens.h"
#include "sharing/sharing_sync.h"
#include "template_fixture.h"
#include "templates/google_template_hooks.h"
#include "testing/fake_google.h"
#include "testing/fake_hub_projects.h"

namespace pelnor::template_test {

struct ShownPreview {
  std::string file_id;
  std::string title;
  bool document = false;
};

class GoogleTemplateFixture : public TemplateFixture {
 protected:
  void SetUp() override {
    home_.env().set("HALVESTROM_TEST_GOOGLE_URL", fake_.base_url());
    google::google_access_state_reset();
    TemplateFixture::SetUp();
    templates::GoogleTemplateHooks hooks;
    hooks.sharing_sync_and_notify = [this](const platform::AppHandle& app) {
      {
        // The lock covers the counter alone. The real sync runs after it is released, since
        // std::mutex is not recursive and a hook or accessor reached from the sync on this thread
        // would block on it.
        std::lock_guard lock(mutex_);
        ++syncs_;
      }
      (void)sharing::sharing_sync_and_notify(app);
    };
    hooks.presentation_preview_show = [this](const platform::AppHandle&, std::string_view id, std::string title,
                                             bool document) -> base::Status {
      std::lock_guard lock(mutex_);
      // Recorded before the error check, so a preview set to fail still shows up in previews().
      previews_.push_back({std::string(id), std::move(title), document});
      if (preview_error_) return base::fail(*preview_error_);
      return {};
    };
    hooks.gslides_create_presentation = [](const platform::AppHandle&, std::string_view title) -> base::Result<Json> {
      return Json{{"preview_ref", "gslides:new-deck"}, {"title", std::string(title)}};
    };
    hooks.recent_pptx_path = [this](const platform::AppHandle&, std::string_view ref) -> std::optional<std::string> {
      std::lock_guard lock(mutex_);
      auto it = recent_.find(std::string(ref));
      if (it == recent_.end()) return std::nullopt;
      return it->second;
    };
    templates::set_google_template_hooks(std::move(hooks));
  }
  void TearDown() override {
    TemplateFixture::TearDown();
    // The hooks hold a pointer to this fixture but are kept outside it, so they are replaced
    // before it is destroyed.
    templates::set_google_template_hooks({});
    google::google_access_state_reset();
  }

  int syncs() {
    std::lock_guard lock(mutex_);
    return syncs_;
  }
  std::vector<ShownPreview> previews() {
    std::lock_guard lock(mutex_);
    return previews_;
  }
  // The requests the fake received with this method whose path starts with `prefix`.
  std::vector<testing::FakeAccountService::Request> sent(std::string_view method, std::string_view prefix) const {
    std::vector<testing::FakeAccountService::Request> out;
    for (const auto& r : fake_.requests())
      if (r.method == method && r.path.starts_with(prefix)) out.push_back(r);
    return out;
  }
  // A Google template record for the store.
  static templates::GoogleTemplate google(std::string kind, std::string id, std::string name, std::string file_id,
                                          std::optional<templates::TemplateSpace> space = std::nullopt,
                                          bool can_edit = true) {
    templates::GoogleTemplate t;
    t.kind = std::move(kind);
    t.id = std::move(id);
    t.name = std::move(name);
    // Built before file_id is moved from on the next line.
    t.url = "https://docs.google.com/x/" + file_id;
    t.file_id = std::move(file_id);
    t.space = std::move(space);
    t.can_edit = can_edit;
    return t;
  }
  void put_google(std::vector<templates::GoogleTemplate> slides, std::vector<templates::GoogleTemplate> docs = {}) {
    // Starts from the saved lists, so whatever else they hold stays. Both Google lists are
    // replaced: leaving out docs empties that list.
    auto all = lists();
    all.slides = std::move(slides);
    all.docs = std::move(docs);
    ASSERT_TRUE(store_->save(all).has_value());
  }

  // Built on fake_, which belongs to the base class and so exists before these members.
  testing::FakeGoogle google_{fake_};
  testing::FakeHubProjects projects_{fake_};
  std::mutex mutex_;
  int syncs_ = 0;
  std::vector<ShownPreview> previews_;
  std::optional<std::string> preview_error_;
  std::map<std::string, std::string> recent_;
};

}  // namespace pelnor::template_test
