#pragma once
// Charts inside presentation files and Google Slides decks as a Hub holds them for editing,
// served by a FakeAccountService standing in for the Hub: what the presentation holds (written),
// and the editing session's document, which operations and loads change until the chart is
// closed (which throws the session away) or written. Routes, for the charts added here only:
//   GET  /mcp/file/sessions  {"sessions": [...], "google_slides": {"sessions": [...]}}, each
//                            {"chart_ref", "file_path", "unwritten_changes"} of an open session
//   POST /mcp/op             "get_chart_data" answers the session's document, "check_chart" an
//                            ok report; any other operation is recorded in the document's
//                            "applied" list, or fails with 500 when its args' "title" is "fail"
//   POST /mcp/file/load      replaces the session's document (500 when loads are refused)
//   POST /mcp/close          throws the session away
// Scripts and queued replies on the service win over this model.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/fake_account_service.h"

namespace pelnor::testing {

class FakeHubFileCharts {
 public:
  // Registers the routes with the service; they keep the model's state alive on their own.
  explicit FakeHubFileCharts(FakeAccountService& service);

  // A chart the presentation holds, with no session open.
  void add(const std::string& chart_ref, nlohmann::json document, std::string file_path = "/decks/q3.pptx");
  // Opens the chart's session with a document that is not written yet, as an earlier tool call
  // leaves it.
  void edit_unwritten(const std::string& chart_ref, nlohmann::json document);
  // From now on every load into this chart fails.
  void refuse_loads(const std::string& chart_ref);

  // The document as the Hub holds it now (the session's, else the written one).
  nlohmann::json current(const std::string& chart_ref) const;
  bool session_open(const std::string& chart_ref) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelnor::testing
