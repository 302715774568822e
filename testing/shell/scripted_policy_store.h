#pragma once
// A Chrome policy store that answers as the registry tool would: each (scope, key) has a canned
// query output and exit code, replayed through the caller's parser of that output (a key without
// one, or a non-zero exit, has no values); every write's full argument vector is recorded and
// answered with the scripted outcome.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/chrome_policy_store.h"

namespace pelnor::testing {

class ScriptedPolicyStore final : public platform::ChromePolicyStore {
 public:
  using Parser = std::function<std::vector<std::string>(std::string_view)>;
  explicit ScriptedPolicyStore(Parser parser) : parser_(std::move(parser)) {}

  void set_query(platform::PolicyScope scope, std::string_view key, std::string output, int exit_code = 0);
  void set_write(platform::PolicyWriteOutcome outcome);

  std::vector<std::string> values(platform::PolicyScope scope, std::string_view key) override;
  platform::PolicyWriteOutcome force_install_write(std::string_view entry) override;

  std::vector<std::vector<std::string>> writes() const;
  int query_count() const;

 private:
  mutable std::mutex mutex_;
  Parser parser_;
  std::map<std::pair<platform::PolicyScope, std::string>, std::pair<std::string, int>> queries_;
  platform::PolicyWriteOutcome write_{platform::PolicyWriteOutcome::Kind::written, {}};
  std::vector<std::vector<std::string>> writes_;
  int query_count_ = 0;
};

}  // namespace pelnor::testing
