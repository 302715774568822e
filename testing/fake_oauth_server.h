#pragma once
// A sign-in server for connector tests, on its own loopback fake service: metadata documents at
// the paths a test gives (protected-resource and authorization-server metadata, at a path or at
// the root), client registration (a scripted status and reply), an authorize endpoint that
// answers 302 to the redirect URI with a code and the state (or an error), and a token endpoint
// that checks the PKCE verifier, the redirect URI, the client authentication and the resource.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeOAuthServer {
 public:
  FakeOAuthServer();

  FakeAccountService& service() { return service_; }
  std::string base_url() const { return service_.base_url(); }
  std::string url(std::string_view path) const { return base_url() + std::string(path); }

  // A JSON document served with 200 at the path (GET).
  void document(std::string path, base::json::Json doc);
  // The authorization-server metadata pointing at this server's endpoints, served at `path`.
  void server_metadata(std::string path, bool with_registration = true);

  struct Registration {
    int status = 201;
    std::string body;  // the reply, as it is sent
  };
  // Registration replies: by default {"client_id":"reg-client"} with 201.
  void set_registration(Registration r);
  // The authorize endpoint redirects with this error instead of a code.
  void set_authorize_error(std::optional<std::string> error);
  // The client secret the token endpoint expects, and where (the form, or Basic authentication).
  void expect_client_secret(std::optional<std::string> secret, bool in_body);

  struct TokenCall {
    std::map<std::string, std::string> form;
    std::optional<std::string> authorization;
  };
  std::vector<TokenCall> token_calls() const;
  std::vector<std::map<std::string, std::string>> authorize_calls() const;
  std::vector<base::json::Json> registrations() const;

 private:
  std::optional<FakeAccountService::Reply> handle(const FakeAccountService::Request& r);

  mutable std::mutex mutex_;
  std::map<std::string, base::json::Json> documents_;
  Registration registration_{201, R"({"client_id":"reg-client"})"};
  std::optional<std::string> authorize_error_;
  std::optional<std::string> secret_;
  bool secret_in_body_ = false;
  struct Issued {
    std::string challenge, redirect_uri, client_id, resource;
  };
  std::map<std::string, Issued> codes_;
  int next_code_ = 1;
  std::vector<TokenCall> token_calls_;
  std::vector<std::map<std::string, std::string>> authorize_calls_;
  std::vector<base::json::Json> registrations_;
  FakeAccountService service_;
};

// application/x-www-form-urlencoded pairs ("+" a blank), a later name replacing an earlier one.
std::map<std::string, std::string> form_decode_pairs(std::string_view text);

}  // namespace pelnor::testing
