#pragma once
// The process-wide state of the Google Slides target, made on first use and kept until the
// process exits: the open chart sessions, what reading each picture gave, the stored slide thumbnails, and the two
// asynchronous locks (chart renders in hidden windows; Slides commits). Each map has a lock of
// its own, held for one lookup or store only, never across a request, a download or a file
// operation. Nothing removes entries while the Hub runs.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "base/json.h"
#include "base/sync.h"
#include "connectors/async_lock.h"
#include "google/gslides_transform.h"

namespace pelnor::google::targets {

// What reading one picture of a deck gave: its chart data, no chart data (and whether the bytes
// are a PNG at all), or a failure to read it.
struct ImageChartData {
  base::json::Json chart_data;
  bool operator==(const ImageChartData&) const = default;
};
struct ImageNoChartData {
  bool is_png = false;
  bool operator==(const ImageNoChartData&) const = default;
};
struct ImageReadFailed {
  std::string message;
  bool operator==(const ImageReadFailed&) const = default;
};
using ImageChartResult = std::variant<ImageChartData, ImageNoChartData, ImageReadFailed>;

// A chart of a deck open in a hidden chart window, by the reference text of its picture.
struct GslidesSession {
  std::optional<EmuFrame> frame;  // the picture's frame when opened: the placed size of every render
  std::string window_label;
  bool unwritten_changes = false;  // the window's chart differs from the picture in the deck
};

struct GslidesTargetState {
  // By chart reference text; a session whose window has gone stays until replaced or closed.
  base::Guarded<std::map<std::string, GslidesSession, std::less<>>> sessions{"gslides chart session map"};
  // By picture key (`gslides_image_key`); failed reads are never stored.
  base::Guarded<std::map<std::string, ImageChartResult, std::less<>>> image_charts{"gslides image chart cache"};
  // By thumbnail key: the stored thumbnail file.
  base::Guarded<std::map<std::string, std::filesystem::path, std::less<>>> thumbnails{"gslides thumbnail table"};
  // Held while a chart session opens its hidden window; shared with the renders of the commit.
  connectors::AsyncLock chart_render_lock;
  // Held by a Slides commit for its whole run.
  connectors::AsyncLock gslides_commit_lock;
};

GslidesTargetState& gslides_target_state();

}  // namespace pelnor::google::targets
