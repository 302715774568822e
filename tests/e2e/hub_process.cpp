#include "hub_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "testing/eventually.h"

extern char** environ;

namespace pelnor::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;

Env eval_env(const fs::path& home) { return {{"HALVESTROM_EVAL", "1"}, {"HALVESTROM_HOME", home.string()}}; }

Child::Child(const std::string& program, std::vector<std::string> args, const Env& env_changes, const Output& output)
    : err_(output.stderr_file) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos || entry.starts_with("HALVESTROM_")) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : env_changes) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (output.pipes && ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (output.stdout_file)
      posix_spawn_file_actions_addopen(&fa, 1, output.stdout_file->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    else
      posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (in[0] >= 0) ::close(in[0]);
  if (out[1] >= 0) ::close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
}

Child::~Child() {
  if (stdin_ >= 0) ::close(stdin_);
  if (stdout_ >= 0) ::close(stdout_);
  if (pid_ > 0 && !code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Child::poll() {
  if (code_) return true;
  int status = 0;
  if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  eventually([&] { return poll(); }, timeout);
  return code_;
}

void Child::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<int> Child::stop(std::chrono::milliseconds timeout) {
  signal(SIGTERM);
  return wait(timeout);
}

std::string Child::first_line() {
  std::string line;
  char c;
  while (stdout_ >= 0 && ::read(stdout_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

std::unique_ptr<platform::ShellDriverClient> connect_driver(const fs::path& socket, std::chrono::milliseconds timeout) {
  std::unique_ptr<platform::ShellDriverClient> client;
  eventually(
      [&] {
        auto c = platform::ShellDriverClient::connect(socket);
        if (c) client = std::move(*c);
        return client != nullptr;
      },
      timeout);
  return client;
}

std::unique_ptr<testing::RemotePage> attach_page(const fs::path& socket, testing::RemotePage::Target target,
                                                 std::chrono::milliseconds timeout) {
  std::unique_ptr<testing::RemotePage> page;
  eventually(
      [&] {
        auto p = testing::RemotePage::attach(socket, target);
        if (p && (*p)->wait_attached(200ms)) page = std::move(*p);
        return page != nullptr;
      },
      timeout);
  return page;
}

}  // namespace pelnor::e2e
