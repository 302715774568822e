// Checks that the folders of src/ include each other one way only: a file may include files of
// its own folder and of the folders listed before its folder in the layer list; the files at
// the top of the tree (the composition root) may include every folder.
//   include_check <layer list> <source root>
// Prints "<file>:<line>: ..." for every include that goes up or sideways; exits 1 if any.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> read_layers(const fs::path& file) {
  std::vector<std::string> layers;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    auto last = line.find_last_not_of(" \t\r");
    layers.push_back(line.substr(first, last - first + 1));
  }
  return layers;
}

// The layer a path (relative to the source root, "/"-separated) lies in: the longest listed
// folder that is a prefix of it. None for files at the top and outside every listed folder.
std::optional<size_t> layer_of(const std::vector<std::string>& layers, const std::string& path) {
  std::optional<size_t> best;
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string prefix = layers[i] + "/";
    if (path.compare(0, prefix.size(), prefix) == 0 && (!best || layers[*best].size() < layers[i].size()))
      best = i;
  }
  return best;
}

// The quoted name of an `#include "..."` line, if the line is one.
std::optional<std::string> quoted_include(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::nullopt;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
  size_t open = line.find('"', i + 7);
  if (open == std::string::npos) return std::nullopt;
  size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return std::nullopt;
  return line.substr(open + 1, close - open - 1);
}

bool is_source(const fs::path& p) {
  const auto ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".inc" || ext == ".hpp";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: include_check <layer list> <source root>\n";
    return 2;
  }
  const auto layers = read_layers(argv[1]);
  const fs::path root = argv[2];
  if (layers.empty() || !fs::is_directory(root)) {
    std::cerr << "include_check: no layers in " << argv[1] << " or no folder " << root << "\n";
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && is_source(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  int faults = 0;
  for (const auto& file : files) {
    const std::string rel = fs::relative(file, root).generic_string();
    const auto own = layer_of(layers, rel);
    const bool at_root = rel.find('/') == std::string::npos;
    if (!own && !at_root) {
      std::cout << rel << ":1: the folder is not in the layer list " << argv[1] << "\n";
      ++faults;
      continue;
    }
    if (at_root) continue;  // the composition root may include every folder
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const auto name = quoted_include(line);
      if (!name) continue;
      const bool names_root_file = name->find('/') == std::string::npos && fs::exists(root / *name);
      if (names_root_file) {
        std::cout << rel << ":" << number << ": includes \"" << *name << "\" of the composition root from "
                  << layers[*own] << "/\n";
        ++faults;
        continue;
      }
      const auto target = layer_of(layers, *name);
      if (!target || *target == *own) continue;
      if (*target > *own) {
        std::cout << rel << ":" << number << ": includes \"" << *name << "\" of " << layers[*target]
                  << "/, which is not below " << layers[*own] << "/\n";
        ++faults;
      }
    }
  }
  if (faults) std::cout << faults << " include(s) against the layer order of " << argv[1] << "\n";
  return faults ? 1 : 0;
}
