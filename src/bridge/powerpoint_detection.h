#pragma once
// Whether the product's PowerPoint add-in is installed (found in the Office add-in cache under
// LOCALAPPDATA, Microsoft/Office/16.0/Wef) and whether PowerPoint runs; the answer is kept for
// 2 s. It never fails: what cannot be read counts as not found.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bridge/probe_cache.h"

namespace pelnor::bridge {

struct PowerPointStatus {
  bool addin_installed = false;
  bool running = false;
  bool operator==(const PowerPointStatus&) const = default;
};

// The add-in ids of every channel in the channel table's order, then the Office Store asset id,
// all in ASCII lower case.
std::vector<std::string> pptx_addin_needles();

// Whether the add-in shows under `root`: a depth-first search at most 8 folder levels down that
// tests, in folders named "wef" or "manifests" (any case), each entry's name and the text of each
// file of 1 to 262,144 bytes for a needle (ASCII case ignored). ".DS_Store" is ignored; links are
// never entered or read; folders named html, tokens, appstates, resources, javascript and
// extendedmanifestresources are never entered.
bool pptx_addin_wef_search(const std::filesystem::path& root, std::span<const std::string> needles);

// The answer, reused while fewer than 2 s old; the work runs outside the cache's lock.
PowerPointStatus powerpoint_detect(base::Clock& clock);

ProbeCache<PowerPointStatus>& powerpoint_detection_cache();

}  // namespace pelnor::bridge
