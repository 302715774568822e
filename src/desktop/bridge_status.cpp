/*
 * Builds the connection status record from the application state and the given chart windows.
 * Three things vary: the local API's port, the secure listener's failure and the chart list; the
 * remaining values are constants.
 */
#include "desktop/bridge_status.h"

namespace pelnor::desktop {

nlohmann::ordered_json bridge_status_build(const windows::AppState& state, const std::vector<windows::ChartWindowEntry>& charts) {
  using OJ = nlohmann::ordered_json;
  OJ hub_charts = OJ::array();
  for (const windows::ChartWindowEntry& c : charts) {
    OJ entry;
    entry["windowLabel"] = c.label;
    entry["title"] = c.title;
    entry["staged"] = c.staged;
    hub_charts.push_back(std::move(entry));
  }
  // An ordered_json object keeps insertion order, so the order of these assignments is the order
  // of the keys in the output.
  OJ s;
  // Port 0 stands for no recorded port.
  s["mcpLive"] = state.mcp_port.load() != 0;
  s["extensionConnected"] = false;
  s["slidesTabs"] = 0;
  s["slidesPresentations"] = OJ::array();
  s["slidesProfiles"] = OJ::array();
  s["chromeRunning"] = false;
  s["extensionInstalled"] = false;
  s["chromeManagement"] = "unmanaged";
  s["extensionInstallOffer"] = "none";
  s["slidesStatusText"] = "0 connected presentations";
  s["slidesStatusLive"] = false;
  s["pptxConnected"] = false;
  s["pptxAddins"] = 0;
  s["pptxPresentations"] = 0;
  s["pptxPresentationTitles"] = OJ::array();
  // The secure listener's last failure, shown while no presentation is connected (none are
  // until the bridge is built).
  std::optional<std::string> tls_failure;
  // If the lock cannot be taken, the failure stays empty and the record reads as if there were
  // none.
  if (auto status = state.pptx_tls_status.lock()) tls_failure = **status;
  // The key is present either way, with null for no failure.
  s["pptxError"] = tls_failure ? OJ(*tls_failure) : OJ(nullptr);
  s["pptxInstalled"] = false;
  s["powerpointRunning"] = false;
  s["pptxStatusText"] = tls_failure ? "PowerPoint unavailable · " + *tls_failure : "0 connected presentations";
  s["pptxStatusLive"] = false;
  s["slidesPending"] = false;
  s["pptxPending"] = false;
  s["hubCharts"] = std::move(hub_charts);
  return s;
}

}  // namespace pelnor::desktop
