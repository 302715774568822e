#include "testing/shell/scripted_policy_store.h"

namespace pelnor::testing {

void ScriptedPolicyStore::set_query(platform::PolicyScope scope, std::string_view key, std::string output,
                                    int exit_code) {
  std::lock_guard lock(mutex_);
  queries_[{scope, std::string(key)}] = {std::move(output), exit_code};
}

void ScriptedPolicyStore::set_write(platform::PolicyWriteOutcome outcome) {
  std::lock_guard lock(mutex_);
  write_ = std::move(outcome);
}

std::vector<std::string> ScriptedPolicyStore::values(platform::PolicyScope scope, std::string_view key) {
  std::string output;
  {
    std::lock_guard lock(mutex_);
    ++query_count_;
    auto it = queries_.find({scope, std::string(key)});
    if (it == queries_.end() || it->second.second != 0) return {};
    output = it->second.first;
  }
  return parser_(output);
}

platform::PolicyWriteOutcome ScriptedPolicyStore::force_install_write(std::string_view entry) {
  std::lock_guard lock(mutex_);
  writes_.push_back(platform::force_install_write_argv(entry));
  return write_;
}

std::vector<std::vector<std::string>> ScriptedPolicyStore::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int ScriptedPolicyStore::query_count() const {
  std::lock_guard lock(mutex_);
  return query_count_;
}

}  // namespace pelnor::testing
