#pragma once
// Finding the test browser ("Chrome for Testing") that the acceptance install starts.
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace pelnor::bridge {

// Appends every regular file under `folder` named exactly "chrome", "Chromium", "chrome.exe" or
// "Google Chrome for Testing", in listing order, depth first. Folders are judged through links
// and entered whatever their name; a folder already entered (same device and inode) is not
// entered again, so a link cycle ends. What cannot be listed or read is passed over.
void chrome_for_testing_find(const std::filesystem::path& folder, std::vector<std::filesystem::path>& list);

// The most recently modified of `found`: a stable sort by modification time, a file whose time
// cannot be read counting as the start of 1970, and the last one taken. Nothing when empty.
std::optional<std::filesystem::path> chrome_for_testing_newest(std::span<const std::filesystem::path> found);

}  // namespace pelnor::bridge
