#pragma once
// A deck opened by an office suite, where one is installed: the suite converts it to PDF
// headless, with a profile of its own (so a suite already running for the user is not asked to
// do the work), and the PDF's pages are counted.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pelnor::office_suite {

inline bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

inline bool installed() { return on_path("soffice"); }

struct PdfRun {
  int exit_code = -1;  // -1 when the suite did not start
  long pages = 0;      // page objects of the PDF made
  std::string output;  // what the suite printed
};

// Converts `deck` to PDF in `scratch` (made if missing), which also holds the suite's profile.
inline PdfRun convert_to_pdf(const std::filesystem::path& deck, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch);
  const fs::path log = scratch / "soffice.txt";
  std::vector<std::string> args = {"soffice", "-env:UserInstallation=file://" + (scratch / "profile").string(),
                                   "--headless", "--convert-to", "pdf", "--outdir", scratch.string(), deck.string()};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  PdfRun run;
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = read(log);
  const std::string pdf = read(scratch / (deck.stem().string() + ".pdf"));
  // Page objects: "/Type /Page" or "/Type/Page", not the "/Pages" tree.
  const std::regex page("/Type\\s*/Page(?!s)");
  run.pages = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
  return run;
}

}  // namespace pelnor::office_suite
