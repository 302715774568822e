#pragma once
// Signing in to the account service through the browser: a loopback listener on 127.0.0.1
// receives the callback (state checked, PKCE S256), the code is exchanged for a session, and
// the session is stored. Blocking: `hub_login_flow` runs on a worker for up to 300 s.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account/login_callback.h"
#include "account/session.h"
#include "base/result.h"
#include "base/sync.h"
#include "platform/shell/fwd.h"

namespace pelnor::account {

// The sign-in in progress, registered at start-up with the session state.
struct LoginCancel {
  std::mutex mutex;
  std::condition_variable cv;
  bool fired = false;
  void fire() {
    {
      std::lock_guard lock(mutex);
      fired = true;
    }
    cv.notify_all();
  }
};
struct PendingLogin {
  std::string url;
  std::string login_id;
  std::shared_ptr<LoginCancel> cancel;
};
struct HubLoginState {
  base::Guarded<std::optional<PendingLogin>> pending{"login state"};
};

// base64url (no padding) of the SHA-256 of the text: 43 characters.
std::string pkce_challenge(std::string_view verifier);

// Answers of the callback listener, byte-exact.
std::string callback_page_response(std::string_view body);
extern const std::string_view kCallbackEmptyPage;
extern const std::string_view kCallbackFailurePage;
std::string callback_redirect_response(std::string_view base_url);

// The sign-in; on success the session (name and e-mail none when the service sent none).
base::Result<Session> hub_login_flow(const platform::AppHandle& app, std::string_view base_url,
                                     std::optional<std::string> method);
// The `hub_login` reply: compact {"token","name","email"} with null for an absent value.
base::json::OrderedJson hub_login_reply(const Session& session);

void hub_cancel_login(const platform::AppHandle& app);
base::Status hub_reopen_login(const platform::AppHandle& app);

}  // namespace pelnor::account
