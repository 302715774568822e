/*
 * Plays an OAuth authorization server: it serves stored metadata documents, answers client
 * registration, redirects from /authorize with a one-time code and trades that code for tokens at
 * /token. codes_ links the last two steps by keeping what the client sent to /authorize, which
 * /token then compares with the new request. Tests set the answers beforehand and read the
 * recorded calls afterwards, under the same mutex_ that handle holds for a whole request.
 */
#include "testing/fake_oauth_server.h"

#include <nlohmann/json.hpp>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/text.h"

namespace pelnor::testing {

using base::json::Json;
using Reply = FakeAccountService::Reply;

// Decodes a query or form body: "a=1&&b" gives a as "1" and b as "", since empty pairs are
// skipped. Only the first '=' splits a pair, and the last of several equal keys wins.
std::map<std::string, std::string> form_decode_pairs(std::string_view text) {
  std::map<std::string, std::string> out;
  auto decode = [](std::string_view s) {
    std::string plus(s);
    // Plus signs become spaces before percent-decoding, so an encoded "%2B" still ends up as a
    // real plus.
    for (char& c : plus)
      if (c == '+') c = ' ';
    return base::percent_decode_lossy(plus);
  };
  while (!text.empty()) {
    const auto amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    out[decode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1));
  }
  return out;
}

FakeOAuthServer::FakeOAuthServer() {
  service_.add_handler([this](const FakeAccountService::Request& r) { return handle(r); });
}

void FakeOAuthServer::document(std::string path, Json doc) {
  std::lock_guard l(mutex_);
  documents_[std::move(path)] = std::move(doc);
}

void FakeOAuthServer::server_metadata(std::string path, bool with_registration) {
  Json doc = {{"issuer", base_url()}, {"authorization_endpoint", url("/authorize")}, {"token_endpoint", url("/token")}};
  // Leaving this out only hides the endpoint from the metadata; /register still answers.
  if (with_registration) doc["registration_endpoint"] = url("/register");
  // document() takes mutex_ itself, so it must not be held here.
  document(std::move(path), std::move(doc));
}

void FakeOAuthServer::set_registration(Registration r) {
  std::lock_guard l(mutex_);
  registration_ = std::move(r);
}

void FakeOAuthServer::set_authorize_error(std::optional<std::string> error) {
  std::lock_guard l(mutex_);
  authorize_error_ = std::move(error);
}

void FakeOAuthServer::expect_client_secret(std::optional<std::string> secret, bool in_body) {
  std::lock_guard l(mutex_);
  secret_ = std::move(secret);
  secret_in_body_ = in_body;
}

std::vector<FakeOAuthServer::TokenCall> FakeOAuthServer::token_calls() const {
  std::lock_guard l(mutex_);
  return token_calls_;
}

std::vector<std::map<std::string, std::string>> FakeOAuthServer::authorize_calls() const {
  std::lock_guard l(mutex_);
  return authorize_calls_;
}

std::vector<Json> FakeOAuthServer::registrations() const {
  std::lock_guard l(mutex_);
  return registrations_;
}

std::optional<Reply> FakeOAuthServer::handle(const FakeAccountService::Request& r) {
  std::lock_guard l(mutex_);
  if (r.method == "GET") {
    // Documents come first, so one stored under "/authorize" replaces that endpoint.
    if (auto it = documents_.find(r.path); it != documents_.end()) return Reply(200, base::json::write(it->second));
  }
  if (r.method == "POST" && r.path == "/register") {
    // A request without JSON is recorded as null. The reply is the preset one whatever was sent.
    registrations_.push_back(r.json.value_or(Json()));
    return Reply(registration_.status, registration_.body);
  }
  if (r.method == "GET" && r.path == "/authorize") {
    // Takes the text after '?'. With none, find gives npos, min picks size - 1, and the substring
    // starts at the end and is empty.
    const auto q = form_decode_pairs(r.target.substr(std::min(r.target.find('?'), r.target.size() - 1) + 1));
    authorize_calls_.push_back(q);
    auto value = [&](const char* k) { return q.contains(k) ? q.at(k) : std::string(); };
    std::string location = value("redirect_uri") + "?";
    if (authorize_error_) {
      location += "error=" + base::percent_encode(*authorize_error_);
    } else {
      const std::string code = "code-" + std::to_string(next_code_++);
      // Missing parameters are stored as "", and /token compares them in that form.
      codes_[code] = Issued{value("code_challenge"), value("redirect_uri"), value("client_id"), value("resource")};
      location += "code=" + code;
    }
    location += "&state=" + base::percent_encode(value("state"));
    return Reply(302, "", "text/plain", {{"Location", location}});
  }
  if (r.method == "POST" && r.path == "/token") {
    TokenCall call{form_decode_pairs(r.body), r.header("authorization")};
    // Recorded before the checks, so refused calls are listed too.
    token_calls_.push_back(call);
    const auto& f = call.form;
    auto value = [&](const char* k) { return f.contains(k) ? f.at(k) : std::string(); };
    auto refuse = [](const char* why) { return Reply(400, Json{{"error", why}}.dump()); };
    if (value("grant_type") != "authorization_code") return refuse("unsupported_grant_type");
    auto it = codes_.find(value("code"));
    if (it == codes_.end()) return refuse("invalid_grant");
    // Copied because erase destroys the entry. The code is spent here, so an exchange that fails a
    // later check cannot be repeated with it.
    const Issued issued = it->second;
    codes_.erase(it);
    auto digest = base::sha256(value("code_verifier"));
    // The PKCE S256 form: base64url over the raw SHA-256 digest of the verifier, not over its hex
    // text.
    const std::string challenge =
        base::base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    if (challenge != issued.challenge) return refuse("invalid_grant");
    // A resource left out of both requests matches as ""; left out of just one, it is refused.
    if (value("redirect_uri") != issued.redirect_uri || value("client_id") != issued.client_id ||
        value("resource") != issued.resource)
      return refuse("invalid_request");
    if (secret_) {
      // Each form also demands that the other is absent, so a client sending its secret both ways
      // is refused in either mode.
      const bool in_form = value("client_secret") == *secret_ && !call.authorization;
      const bool basic = !f.contains("client_secret") &&
                         call.authorization == "Basic " + base::base64_encode(issued.client_id + ":" + *secret_);
      if (secret_in_body_ ? !in_form : !basic) return refuse("invalid_client");
    } else if (f.contains("client_secret") || call.authorization) {
      return refuse("invalid_client");
    }
    // The access token names the client, so client "c1" gets "at-c1". The refresh token is fixed,
    // and a refresh grant is refused above as unsupported.
    return Reply(200, R"({"access_token":"at-)" + issued.client_id +
                          R"(","refresh_token":"rt-1","expires_in":3600,"token_type":"Bearer"})");
  }
  return std::nullopt;
}

}  // namespace pelnor::testing
