#include "connectors/connector_store.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "app/app_paths.h"
#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "base/web_url.h"

namespace pelnor::connectors {

namespace {

using base::json::OrderedJson;

// 16 MiB, or 16,777,216 bytes. A larger file is not parsed: loading sets it aside and starts from
// an empty store.
constexpr std::uint64_t kStoreMaxBytes = 16 * 1024 * 1024;

// Keys of a map given twice make the store unreadable, as repeated record keys do.
base::Result<std::map<std::string, ConnectorPrefs>> read_org_prefs(base::json::Source& in) {
  static const auto record = base::json::Record<ConnectorPrefs>("Prefs")
                                 .optional("enabled", &ConnectorPrefs::enabled)
                                 .optional("disabled_tools", &ConnectorPrefs::disabled_tools)
                                 .optional("always_allow", &ConnectorPrefs::always_allow)
                                 .object_only();
  const auto open = BASE_TRY(in.next());
  if (open.kind != base::json::Token::Kind::object) return in.invalid_type(open, "a map");
  std::map<std::string, ConnectorPrefs> out;
  while (auto key = BASE_TRY(in.object_next())) {
    std::string name(*key);
    // Checked before the value is read, so a repeated id fails the whole store instead of silently
    // keeping one of the two entries.
    if (out.contains(name)) return in.fail("duplicate field `" + name + "`");
    auto prefs = BASE_TRY(record.read(in));
    out.emplace(std::move(name), std::move(prefs));
  }
  return out;
}

// A type of its own so that the json_read overload for it is chosen, which brings in the duplicate
// check of read_org_prefs.
struct OrgPrefsField {
  std::map<std::string, ConnectorPrefs> value;
};

OrderedJson stored_optional_text(const std::optional<std::string>& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

OrderedJson stored_text_list(const std::vector<std::string>& items) {
  OrderedJson out = OrderedJson::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

OrderedJson prefs_to_json(const ConnectorPrefs& prefs) {
  OrderedJson out = OrderedJson::object();
  out["enabled"] = prefs.enabled;
  out["disabled_tools"] = stored_text_list(prefs.disabled_tools);
  out["always_allow"] = stored_text_list(prefs.always_allow);
  return out;
}

// The preferences are written flat beside the other fields, matching the flatten in the
// StoredConnector reader; nesting them here would make them unreadable on the next load.
OrderedJson stored_to_json(const StoredConnector& c) {
  OrderedJson out = OrderedJson::object();
  out["id"] = c.id;
  out["name"] = c.name;
  out["kind"] = std::string(connector_kind_name(c.kind));
  out["command"] = stored_optional_text(c.command);
  out["args"] = stored_text_list(c.args);
  out["env_keys"] = stored_text_list(c.env_keys);
  out["url"] = stored_optional_text(c.url);
  out["auth"] = std::string(connector_auth_kind_name(c.auth));
  out["header_name"] = stored_optional_text(c.header_name);
  out["oauth_client_id"] = stored_optional_text(c.oauth_client_id);
  out["imported_from"] = stored_optional_text(c.imported_from);
  out["enabled"] = c.prefs.enabled;
  out["disabled_tools"] = stored_text_list(c.prefs.disabled_tools);
  out["always_allow"] = stored_text_list(c.prefs.always_allow);
  return out;
}

// Places whose store could not be read at all this run: never overwritten.
std::mutex& blocked_mutex() {
  static std::mutex m;
  return m;
}
// Maps a store's path to the reason it could not be read. Entries are not removed, so such a path
// stays closed to saving until the process ends.
std::map<std::filesystem::path, std::string>& blocked_places() {
  static std::map<std::filesystem::path, std::string> places;
  return places;
}

// Case-folded scalars of a text (Unicode simple case folding).
std::u32string folded(std::string_view text) {
  // Simple folding turns one scalar into exactly one scalar, so the length stays the same and a
  // position counted in the unfolded text is valid in the folded one. The fence in
  // connector_allowlist_matches depends on that.
  std::u32string out = base::to_utf32(text);
  for (char32_t& c : out) c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  return out;
}

// Glob match of the whole target: "*" is any run of scalars but a line feed. A star that starts
// before `fence` must end at or before it (fence = npos: no fence).
bool glob_match(std::u32string_view pattern, std::u32string_view target, std::size_t fence) {
  // Works backwards through the pattern with two rows instead of recursion, so many stars cannot
  // make the time grow exponentially. For pattern "a*" and target "ab" the first row is 0,0,1; the
  // star turns it into 1,1,1; the "a" then gives 1,0,0, and next[0] says the whole matches.
  const std::size_t n = target.size();
  // next[j]: pattern[i+1..] matches target[j..]; cur[j]: pattern[i..] matches target[j..].
  std::vector<char> next(n + 1, 0), cur(n + 1, 0);
  // The empty rest of a pattern matches only at the target's end. This is what makes the match
  // cover the whole target; an empty pattern therefore matches only an empty target.
  next[n] = 1;
  for (std::size_t i = pattern.size(); i-- > 0;) {
    if (pattern[i] == U'*') {
      // cur[j] = any k >= j with next[k], no line feed in [j, k), and k <= fence when j < fence.
      for (std::size_t j = n + 1; j-- > 0;) {
        // The star taken as an empty run: whatever the rest of the pattern matches from j on, the
        // star and the rest match too.
        bool ok = next[j] != 0;
        if (!ok && j < n && target[j] != U'\n') {
          const bool crosses = fence != std::u32string_view::npos && j < fence && j + 1 > fence;
          if (!crosses) {
            // Extending by one keeps the same start j, so the fence test depends on j.
            bool any = false;
            // k is where the star's run ends. The search stops at the first line feed or once k
            // passes the fence, since any longer run would contain the same obstacle.
            for (std::size_t k = j + 1; k <= n; ++k) {
              if (target[k - 1] == U'\n') break;
              if (fence != std::u32string_view::npos && j < fence && k > fence) break;
              if (next[k] != 0) {
                any = true;
                break;
              }
            }
            ok = any;
          }
        }
        cur[j] = ok ? 1 : 0;
      }
    } else {
      // A literal consumes one scalar, so it needs the rest to match from j + 1; at j = n nothing
      // is left to consume and the entry is 0. Every entry is rewritten, so nothing stale from the
      // swap survives.
      for (std::size_t j = 0; j <= n; ++j) cur[j] = (j < n && pattern[i] == target[j] && next[j + 1] != 0) ? 1 : 0;
    }
    std::swap(cur, next);
  }
  return next[0] != 0;
}

}  // namespace

ConnectorPolicy connector_policy_open() { return ConnectorPolicy{}; }

base::Result<StoredConnector> json_read(base::json::Source& in, base::json::Tag<StoredConnector>) {
  // Built once, on first use, and shared by later reads. Only id, name and kind must be present; a
  // connector lacking one fails the whole store's read, not just its own entry.
  static const auto record = base::json::Record<StoredConnector>("StoredConnector")
                                 .required("id", &StoredConnector::id)
                                 .required("name", &StoredConnector::name)
                                 .required("kind", &StoredConnector::kind)
                                 .optional("command", &StoredConnector::command)
                                 .optional("args", &StoredConnector::args)
                                 .optional("env_keys", &StoredConnector::env_keys)
                                 .optional("url", &StoredConnector::url)
                                 .optional("auth", &StoredConnector::auth)
                                 .optional("header_name", &StoredConnector::header_name)
                                 .optional("oauth_client_id", &StoredConnector::oauth_client_id)
                                 .optional("imported_from", &StoredConnector::imported_from)
                                 .flatten(&StoredConnector::prefs, connector_prefs_record())
                                 .object_only();
  return record.read(in);
}

base::Result<OrgConnector> json_read(base::json::Source& in, base::json::Tag<OrgConnector>) {
  static const auto record = base::json::Record<OrgConnector>("OrgConnector")
                                 .required("id", &OrgConnector::id)
                                 .required("name", &OrgConnector::name)
                                 .required("url", &OrgConnector::url)
                                 .optional("auth", &OrgConnector::auth)
                                 .optional("header_name", &OrgConnector::header_name)
                                 .optional("header_value", &OrgConnector::header_value)
                                 .optional("oauth_client_id", &OrgConnector::oauth_client_id)
                                 .optional("oauth_client_secret", &OrgConnector::oauth_client_secret)
                                 .optional("required", &OrgConnector::required)
                                 .object_only();
  return record.read(in);
}

base::Result<ConnectorPolicy> json_read(base::json::Source& in, base::json::Tag<ConnectorPolicy>) {
  // Both permissions must be stated; a policy that leaves one out is an error and does not fall
  // back to a default.
  static const auto record = base::json::Record<ConnectorPolicy>("Policy")
                                 .required("allow_custom", &ConnectorPolicy::allow_custom)
                                 .required("allow_local", &ConnectorPolicy::allow_local)
                                 .optional("allowlist", &ConnectorPolicy::allowlist)
                                 .optional("connectors", &ConnectorPolicy::connectors)
                                 .optional("managed", &ConnectorPolicy::managed)
                                 .object_only();
  return record.read(in);
}

}  // namespace pelnor::connectors

namespace pelnor::connectors {
namespace {
// The shape in the file, kept apart from ConnectorStore only so that org_prefs can have the
// wrapper type with its own reader. The fields are moved over once the read has succeeded.
struct StoreReadForm {
  std::vector<StoredConnector> connectors;
  OrgPrefsField org_prefs;
  std::optional<ConnectorPolicy> policy;
};
base::Result<OrgPrefsField> json_read(base::json::Source& in, base::json::Tag<OrgPrefsField>) {
  return OrgPrefsField{BASE_TRY(read_org_prefs(in))};
}
}  // namespace

base::Result<ConnectorStore> json_read(base::json::Source& in, base::json::Tag<ConnectorStore>) {
  static const auto record = base::json::Record<StoreReadForm>("Store")
                                 .optional("connectors", &StoreReadForm::connectors)
                                 .optional("org_prefs", &StoreReadForm::org_prefs)
                                 .optional("policy", &StoreReadForm::policy)
                                 .object_only();
  auto form = BASE_TRY(record.read(in));
  return ConnectorStore{std::move(form.connectors), std::move(form.org_prefs.value), std::move(form.policy)};
}

// Leaves out header_value and oauth_client_secret, which the OrgConnector reader accepts. A policy
// saved in the store and loaded again therefore comes back without them, and the secrets stay out
// of this file.
OrderedJson connector_policy_to_json(const ConnectorPolicy& policy) {
  OrderedJson out = OrderedJson::object();
  out["allow_custom"] = policy.allow_custom;
  out["allow_local"] = policy.allow_local;
  out["allowlist"] = stored_text_list(policy.allowlist);
  OrderedJson list = OrderedJson::array();
  for (const auto& c : policy.connectors) {
    OrderedJson o = OrderedJson::object();
    o["id"] = c.id;
    o["name"] = c.name;
    o["url"] = c.url;
    o["auth"] = std::string(connector_auth_kind_name(c.auth));
    o["header_name"] = stored_optional_text(c.header_name);
    o["oauth_client_id"] = stored_optional_text(c.oauth_client_id);
    o["required"] = c.required;
    list.push_back(std::move(o));
  }
  out["connectors"] = std::move(list);
  out["managed"] = policy.managed;
  return out;
}

// Key order follows the order of assignment, so equal stores give equal text. A missing policy is
// written as null, not dropped.
std::string connectors_store_text(const ConnectorStore& store) {
  OrderedJson out = OrderedJson::object();
  OrderedJson list = OrderedJson::array();
  for (const auto& c : store.connectors) list.push_back(stored_to_json(c));
  out["connectors"] = std::move(list);
  OrderedJson prefs = OrderedJson::object();
  for (const auto& [id, p] : store.org_prefs) prefs[id] = prefs_to_json(p);  // std::map: sorted
  out["org_prefs"] = std::move(prefs);
  out["policy"] = store.policy ? connector_policy_to_json(*store.policy) : OrderedJson(nullptr);
  return base::json::write(out, base::json::Style::pretty);
}

base::Result<std::filesystem::path> connectors_store_path() {
  auto dir = BASE_TRY(app::app_data_dir());
  return dir / "connectors.json";
}

// Four outcomes lead to an empty store: no data directory, no file, a file set aside as too large
// or malformed, and a file that could not be read. Only the last blocks saving, because there the
// contents may be intact and merely out of reach for now.
ConnectorStore connectors_store_load() {
  auto path = connectors_store_path();
  if (!path) return {};
  auto bytes = base::read_file_bounded(*path, kStoreMaxBytes);
  if (!bytes) {
    const int err = bytes.error();
    // A missing file, or a missing directory on the way to it, is the ordinary first run and is
    // not logged.
    if (err == ENOENT || err == ENOTDIR) return {};
    // An error number of 0 is the reader's sign for a file over the limit; other values are system
    // errors.
    const std::string reason = err == 0 ? "the file is too large" : base::file_read_error_text(err);
    if (err == 0) {
      (void)base::keep_aside(*path, "connectors", reason);
      return {};
    }
    std::lock_guard lock(blocked_mutex());
    // emplace leaves an existing entry alone, so the first reason is kept and repeated loads log
    // it only once.
    if (blocked_places().emplace(*path, reason).second)
      base::logf("connectors", "could not read {}: {}; it is left as it is this run", base::path_text(*path), reason);
    return {};
  }
  auto store = base::json::read_text<ConnectorStore>(*bytes);
  if (!store) {
    (void)base::keep_aside(*path, "connectors", store.error());
    return {};
  }
  return std::move(*store);
}

base::Status connectors_store_save(const ConnectorStore& store) {
  auto path = BASE_TRY(connectors_store_path());
  {
    // The lock covers just the lookup and is released before the disk is touched.
    std::lock_guard lock(blocked_mutex());
    if (auto it = blocked_places().find(path); it != blocked_places().end())
      return base::fail("Could not save connectors: the file could not be read (" + it->second +
                        "), so it is left as it is");
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return base::fail(ec.message());
  // Replaces the file as a whole, so a write that fails partway leaves the previous store in
  // place.
  auto written = base::write_file_atomic_errno(path, connectors_store_text(store));
  if (!written) return base::fail("Could not save connectors: " + base::errno_text(written.error()));
  return {};
}

// The number 7 becomes "org-7", which is also the key under which org_prefs holds the user's
// choices; changing the form would detach the choices already saved.
std::string connector_org_id(std::uint64_t id) { return "org-" + std::to_string(id); }

// Ten hex digits after "u-", 12 characters in all. They lie before the UUID's fixed version digit,
// so all 40 bits are random, and the prefix keeps them apart from organization ids.
std::string connector_new_id() { return "u-" + base::uuid_v4_simple().substr(0, 10); }

// Organization connectors come first, in policy order, then the user's own in stored order. The
// policy is the argument, not store.policy, so the caller decides which one applies.
std::vector<ConnectorEntry> connectors_all(const ConnectorStore& store, const ConnectorPolicy& policy) {
  std::vector<ConnectorEntry> out;
  for (const auto& org : policy.connectors) {
    ConnectorEntry e;
    e.id = connector_org_id(org.id);
    e.name = org.name;
    e.kind = ConnectorKind::http;
    e.url = org.url;
    e.auth = org.auth;
    e.header_name = org.header_name;
    e.header_value = org.header_value;
    if (org.oauth_client_id) e.oauth_client = std::make_pair(*org.oauth_client_id, org.oauth_client_secret);
    e.org = true;
    e.required = org.required;
    if (auto it = store.org_prefs.find(e.id); it != store.org_prefs.end()) {
      // A required connector stays on even if the stored choice is off. The tool lists are still
      // taken from the user's choices.
      e.enabled = org.required || it->second.enabled;
      e.disabled_tools = it->second.disabled_tools;
      e.always_allow = it->second.always_allow;
    } else {
      // Without a stored choice an optional organization connector starts switched off, whatever
      // the default in ConnectorPrefs is.
      e.enabled = org.required;
    }
    out.push_back(std::move(e));
  }
  for (const auto& c : store.connectors) {
    ConnectorEntry e;
    e.id = c.id;
    e.name = c.name;
    e.kind = c.kind;
    e.url = c.url;
    e.command = c.command;
    e.args = c.args;
    e.env_keys = c.env_keys;
    e.auth = c.auth;
    e.header_name = c.header_name;
    // An empty client id counts as none. The store has no field for the secret of a user's own
    // client, so the second half of the pair is left empty here.
    if (c.oauth_client_id && !c.oauth_client_id->empty())
      e.oauth_client = std::make_pair(*c.oauth_client_id, std::optional<std::string>());
    e.imported_from = c.imported_from;
    e.enabled = c.prefs.enabled;
    e.disabled_tools = c.prefs.disabled_tools;
    e.always_allow = c.prefs.always_allow;
    out.push_back(std::move(e));
  }
  return out;
}

// Joins with single spaces and no quoting: "run" with "-v" and "x" gives "run -v x". Without a
// command the line starts with a space, which the allowlist match trims away.
std::string connector_command_line(const std::optional<std::string>& command, const std::vector<std::string>& args) {
  std::string out = command.value_or("");
  for (const auto& a : args) out += " " + a;
  return out;
}

std::optional<std::string> text_trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t = base::trim(*text);
  if (t.empty()) return std::nullopt;
  // Copies the text, because the trimmed view points into the caller's string.
  return std::string(t);
}

// Matches without regard to case and over the whole text, so a pattern for part of a command line
// needs stars around it. Command lines are matched without a fence; addresses are matched in their
// parsed and rewritten form, not as typed.
bool connector_allowlist_matches(std::string_view pattern, bool stdio, const std::optional<std::string>& url,
                                 const std::optional<std::string>& command, const std::vector<std::string>& args) {
  const std::u32string pat = folded(base::trim(pattern));
  if (stdio) {
    const std::string line = connector_command_line(command, args);
    return glob_match(pat, folded(base::trim(line)), std::u32string_view::npos);
  }
  auto parsed = base::web_url_parse(base::trim(url.value_or("")));
  // An address with a user name or password is refused outright, so a pattern meant for the host
  // cannot be met by text standing before an "@". One that does not parse or has no host matches
  // nothing, not even "*".
  if (!parsed || !parsed->username.empty() || !parsed->password.empty() || !parsed->host) return false;
  const std::string href = parsed->href();
  // The host-and-port part ends at the first "/" after "scheme://".
  const std::size_t start = parsed->scheme.size() + 3;
  std::size_t end_bytes = href.find_first_of("/?#", start);
  if (end_bytes == std::string::npos) end_bytes = href.size();
  // The fence is counted in scalars, as glob_match indexes scalars and not bytes. With a fence of
  // 11, a star that begins at 8 can reach 11 at most, so it cannot run from the host into the
  // path; a star that begins at 11 or later is free to run to the end.
  const std::size_t fence = base::to_utf32(std::string_view(href).substr(0, end_bytes)).size();
  return glob_match(pat, folded(href), fence);
}

// Returns the text to show, or nothing when the connector is allowed. The checks run from broad to
// narrow: allow_custom off refuses everything, and a local command is refused before the allowlist
// is looked at, so no pattern can bring it back.
std::optional<std::string> connector_policy_refusal(const ConnectorPolicy& policy, bool stdio,
                                                    const std::optional<std::string>& url,
                                                    const std::optional<std::string>& command,
                                                    const std::vector<std::string>& args) {
  if (!policy.allow_custom) return "Your organization only allows the connectors it set up.";
  if (stdio && !policy.allow_local)
    return "Your organization does not allow connectors that run a command on this computer.";
  // An empty allowlist means no restriction, not that nothing is allowed. Otherwise one matching
  // pattern is enough.
  if (!policy.allowlist.empty()) {
    for (const auto& pattern : policy.allowlist)
      if (connector_allowlist_matches(pattern, stdio, url, command, args)) return std::nullopt;
    return "This connector is not on your organization's allowlist.";
  }
  return std::nullopt;
}

// Judges by kind, address and command only. The entry's org flag is not looked at, so an
// organization's connector passed in here is held to the same rules as a user's own.
std::optional<std::string> connector_policy_refusal(const ConnectorPolicy& policy, const ConnectorEntry& entry) {
  return connector_policy_refusal(policy, entry.kind == ConnectorKind::stdio, entry.url, entry.command, entry.args);
}

}  // namespace pelnor::connectors
