// The replay binary: every fuzz target, built without a fuzz engine. Each file named on the command
// line, and each file of each folder named there (sorted, recursively), is run once through the
// target, as the engines' standalone drivers do. Of the engine's options (those that start with
// '-') only -timeout=<seconds> is kept: an input that runs longer fails, as under the engine; the
// others are passed over. With no file at all the empty input runs once, so that a target without
// seeds still runs.
//   fuzz_replay TARGET [-option...] FILE|FOLDER...
//   fuzz_replay --list
// Exit status 0 when every input ran; a target that finds a fault aborts, as under the engine, and
// an input past the time-out gives exit status 1.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

struct Target {
  fuzz_replay::OneInput one_input = nullptr;
  fuzz_replay::Init init = nullptr;
};

std::map<std::string, Target>& targets() {
  static std::map<std::string, Target> all;
  return all;
}

bool read_whole(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

namespace fuzz_replay {
bool add_target(const char* name, OneInput one_input) {
  targets()[name].one_input = one_input;
  return true;
}
bool add_init(const char* name, Init init) {
  targets()[name].init = init;
  return true;
}
}  // namespace fuzz_replay

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--list") {
    for (const auto& [name, target] : targets()) std::printf("%s\n", name.c_str());
    return 0;
  }
  const auto found = argc >= 2 ? targets().find(argv[1]) : targets().end();
  if (found == targets().end() || found->second.one_input == nullptr) {
    std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER...] (--list names the targets)\n", argv[0]);
    return 2;
  }
  const Target& target = found->second;
  if (target.init) target.init();
  std::vector<std::filesystem::path> inputs;
  long unit_seconds = 0;  // no limit
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("-timeout=")) {
      const std::string_view value = std::string_view(arg).substr(9);
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), unit_seconds);
      if (ec != std::errc() || end != value.data() + value.size() || unit_seconds < 0) {
        std::fprintf(stderr, "replay: bad %s\n", arg.c_str());
        return 2;
      }
    }
    if (arg.starts_with("-")) continue;
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> files;
      for (auto it = std::filesystem::recursive_directory_iterator(arg, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
      }
      if (ec) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
        return 2;
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (std::filesystem::exists(arg, ec)) {
      inputs.emplace_back(arg);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", arg.c_str());
      return 2;
    }
  }
  std::vector<uint8_t> bytes;
  if (inputs.empty()) {
    target.one_input(bytes.data(), 0);
    std::printf("replay: ran the empty input (no seeds)\n");
    return 0;
  }
  for (const auto& path : inputs) {
    if (!read_whole(path, bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 2;
    }
    // A fresh copy of exactly the input's size, so that a read past its end is a read past a
    // heap block, as under the engine.
    std::vector<uint8_t> input(bytes);
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), input.size());
    const auto start = std::chrono::steady_clock::now();
    target.one_input(input.data(), input.size());
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (unit_seconds > 0 && took > static_cast<double>(unit_seconds)) {
      std::fprintf(stderr, "replay: %s took %.2f s, past the time-out of %ld s\n", path.c_str(), took, unit_seconds);
      return 1;
    }
  }
  std::printf("replay: ran %zu inputs\n", inputs.size());
  return 0;
}
