/*
 * Checks edits one by one against the document as read and collects what a batch needs, sending
 * nothing itself. plan_step turns an edit into a finished Prepared or a ChartJob that still needs
 * its picture; gdocs_plan_edits renders the latter, so both end as Prepared. Edits that change a
 * range are then compared with those already kept, and each edit leaves one result, in input
 * order. gdocs_batch_order later puts the kept edits in an order in which their original indices
 * stay valid.
 */
#include "google/targets/docs_plan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "base/json_member.h"
#include "base/num.h"
#include "google/gslides_chart_ref.h"
#include "google/targets/docs_chart_size.h"
#include "google/targets/docs_format.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// Used only to word the message for an unknown op. plan_step compares the names itself, so a new
// op has to be added in both places and in the message for a missing op.
constexpr std::string_view kEditOps[] = {"replace_all_text", "replace_range", "insert_text",   "delete_range",
                                         "insert_chart",     "set_paragraph_style", "format_text", "set_bullets"};

using base::json::member;

// What a text or style edit contributes once it is prepared.
struct Prepared {
  // Comes from rendering, so it is empty for edits other than charts; it ends up as the result's
  // ops.
  std::vector<std::string> notes;
  std::optional<Json> style_request;
  // Set for edits that delete or insert at a range. Only these take part in the overlap check;
  // style and replace requests do not.
  std::optional<PlannedEdit> planned;
  std::optional<Json> replace_request;
};

// A chart edit that is valid so far and waits for its picture.
struct ChartJob {
  // Its EMU sizes are still unset here; gdocs_plan_edits derives them from width and height just
  // before rendering.
  DocsRenderRequest request;
  // Equal start and end mean an insertion point with nothing to delete.
  std::int64_t start = 0;
  std::int64_t end = 0;
  // In points, like the height; the same values later size the picture in the document.
  double width = 0.0;
  double height = 0.0;
  bool insert = false;  // insert_chart (its layout note names the size), else a replacement
};

using Step = std::variant<Prepared, ChartJob>;

// Leaves the picture and its size unset; the chart path fills them in afterwards.
PlannedEdit range_edit(PlannedKind kind, std::size_t position, std::int64_t start, std::int64_t end,
                       std::string text = {}) {
  PlannedEdit edit;
  edit.kind = kind;
  edit.position = position;
  edit.start = start;
  edit.end = end;
  edit.text = std::move(text);
  return edit;
}

Prepared prepared_range(PlannedEdit edit) {
  Prepared out;
  out.planned = std::move(edit);
  return out;
}

// On success both indices are present and the range has passed the document check. An empty range
// is not refused here, unlike in the formatting edits.
base::Result<std::pair<std::int64_t, std::int64_t>> required_range(const Json& edit, const std::string& op,
                                                                  const GDocsDocument& document) {
  const auto start = BASE_TRY(gdocs_edit_index(edit, "start_index", document));
  if (!start) return base::fail(op + " needs start_index.");
  const auto end = BASE_TRY(gdocs_edit_index(edit, "end_index", document));
  if (!end) return base::fail(op + " needs end_index.");
  BASE_TRY_VOID(gdocs_check_range(document, *start, *end));
  return std::pair{*start, *end};
}

base::Result<Step> replace_all_text(const Json& edit) {
  const Json* find = member(edit, "find");
  // The text to find is required, but the replacement is not: if it is missing or not a string it
  // becomes "", which deletes each match. Matching is case-sensitive unless match_case is false.
  if (find == nullptr || !find->is_string() || find->get_ref<const std::string&>().empty()) {
    return base::fail("replace_all_text needs find.");
  }
  const Json* replace = member(edit, "replace");
  const Json* match_case = member(edit, "match_case");
  Prepared out;
  out.replace_request = Json{
      {"replaceAllText",
       Json{{"containsText", Json{{"text", *find},
                                  {"matchCase", match_case != nullptr && match_case->is_boolean() ? match_case->get<bool>()
                                                                                                   : true}}},
            {"replaceText", replace != nullptr && replace->is_string() ? *replace : Json("")}}}};
  return Step(std::move(out));
}

base::Result<Step> insert_text(const Json& edit, std::size_t position, const GDocsDocument& document) {
  const auto index = BASE_TRY(gdocs_edit_index(edit, "index", document));
  if (!index) return base::fail("insert_text needs index.");
  // Checked as the empty range index..index, which is also how the edit is stored, so the shared
  // delete-and-insert kind has nothing to delete.
  BASE_TRY_VOID(gdocs_check_range(document, *index, *index));
  auto text = gdocs_edit_text(edit);
  // Missing and empty text both fail, since inserting nothing has no meaning; replace_range treats
  // the two differently.
  if (!text || text->empty()) return base::fail("insert_text needs text.");
  return Step(prepared_range(range_edit(PlannedKind::DeleteAndInsertText, position, *index, *index, std::move(*text))));
}

base::Result<Step> replace_range(const Json& edit, std::size_t position, const GDocsDocument& document) {
  const auto [start, end] = BASE_TRY(required_range(edit, "replace_range", document));
  auto text = gdocs_edit_text(edit);
  if (!text) return base::fail("replace_range needs text (\"\" deletes the range).");
  // An empty text is a request to delete, so no insertion of an empty string is planned.
  if (text->empty()) return Step(prepared_range(range_edit(PlannedKind::DeleteOnly, position, start, end)));
  return Step(prepared_range(range_edit(PlannedKind::DeleteAndInsertText, position, start, end, std::move(*text))));
}

base::Result<Step> insert_chart(const Json& edit, const GDocsDocument& document,
                                const std::map<std::string, Json>& charts) {
  const auto start = BASE_TRY(gdocs_edit_index(edit, "start_index", document));
  const auto end = BASE_TRY(gdocs_edit_index(edit, "end_index", document));
  const auto index = BASE_TRY(gdocs_edit_index(edit, "index", document));
  ChartJob job;
  job.insert = true;
  // A full range wins even if index is given as well. Half a range fails despite an index:
  // start_index 5 with index 9 ends in the error below.
  if (start && end) {
    job.start = *start;
    job.end = *end;
  } else if (!start && !end && index) {
    job.start = job.end = *index;
  } else {
    return base::fail("insert_chart needs index, or start_index and end_index for the text it replaces.");
  }
  BASE_TRY_VOID(gdocs_check_range(document, job.start, job.end));
  Json chart_data;
  // Data given with the edit takes precedence over a chart to copy from.
  if (const Json* given = member(edit, "chart_data"); given != nullptr && given->is_object()) {
    chart_data = *given;
  } else if (const Json* from = member(edit, "from_chart_ref"); from != nullptr && from->is_string()) {
    const std::string& text = from->get_ref<const std::string&>();
    const GDocsChartRef ref = BASE_TRY(gdocs_chart_ref_parse(text));
    auto found = charts.find(ref.object_id);
    // A reference into another document fails even if the object id happens to match, because
    // charts holds this document's images only.
    if (ref.document_id != document.id || found == charts.end()) {
      return base::fail(text + " carries no chart data in this document.");
    }
    chart_data = found->second;
  } else {
    return base::fail("insert_chart needs chart, chart_data, chart_data_path or from_chart_ref.");
  }
  // The size can depend on the chart's aspect ratio, so it is worked out once the data is known
  // and before that data is moved into the request.
  std::tie(job.width, job.height) = gdocs_chart_size_pt(edit, document, chart_data);
  job.request.chart_data = std::move(chart_data);
  return Step(std::move(job));
}

// Puts a new rendering in the place of an existing image, at that image's index and size. The
// image must still be in the document, even when the edit brings its own chart_data.
base::Result<Step> chart_replacement(const Json& edit, const std::string& reference, const GDocsDocument& document,
                                     const std::map<std::string, Json>& charts) {
  const GDocsChartRef ref = BASE_TRY(gdocs_chart_ref_parse(reference));
  if (ref.document_id != document.id) return base::fail(reference + " belongs to a different document.");
  auto image = std::find_if(document.images.begin(), document.images.end(),
                            [&](const DocImage& i) { return i.object_id == ref.object_id; });
  if (image == document.images.end()) {
    return base::fail(reference + ": the document has no image " + ref.object_id + " any more.");
  }
  ChartJob job;
  if (const Json* given = member(edit, "chart_data"); given != nullptr && given->is_object()) {
    job.request.chart_data = *given;
  } else if (auto found = charts.find(ref.object_id); found != charts.end()) {
    job.request.chart_data = found->second;
  } else {
    return base::fail(reference +
                      ": this image carries no Halvestrom chart data. Replace it with insert_chart and its "
                      "start_index/end_index.");
  }
  if (const Json* ops = member(edit, "ops"); ops != nullptr && ops->is_array()) {
    // Only handed on here; the renderer receives them together with the chart data.
    job.request.operations.assign(ops->begin(), ops->end());
  }
  // Raises very small images to 36 points a side, the lower bound insert_chart has too.
  job.width = std::max(image->width, 36.0);
  job.height = std::max(image->height, 36.0);
  job.start = image->index;
  // An inline image takes up one index, so an image at 20 is replaced as 20..21. At the largest
  // index the addition would overflow, so the range stays empty.
  job.end = image->index == std::numeric_limits<std::int64_t>::max() ? image->index : image->index + 1;
  return Step(std::move(job));
}

base::Result<Step> plan_step(const GDocsDocument& document, const std::map<std::string, Json>& charts, const Json& edit,
                             std::size_t position) {
  // Tested before op, so an edit with a string chart_ref is a chart replacement whatever its op
  // says.
  if (const Json* reference = member(edit, "chart_ref"); reference != nullptr && reference->is_string()) {
    return chart_replacement(edit, reference->get<std::string>(), document, charts);
  }
  const Json* op_value = member(edit, "op");
  if (op_value == nullptr || !op_value->is_string()) {
    return base::fail(
        "a document edit needs op (replace_all_text, replace_range, insert_text, delete_range, insert_chart, "
        "set_paragraph_style, format_text, set_bullets) or chart_ref.");
  }
  const std::string& op = op_value->get_ref<const std::string&>();
  if (op == "replace_all_text") return replace_all_text(edit);
  if (op == "insert_text") return insert_text(edit, position, document);
  if (op == "delete_range") {
    const auto [start, end] = BASE_TRY(required_range(edit, op, document));
    return Step(prepared_range(range_edit(PlannedKind::DeleteOnly, position, start, end)));
  }
  if (op == "replace_range") return replace_range(edit, position, document);
  if (op == "insert_chart") return insert_chart(edit, document, charts);
  if (op == "set_paragraph_style" || op == "format_text" || op == "set_bullets") {
    Prepared out;
    out.style_request = BASE_TRY(gdocs_paragraph_style_requests(op, edit, document));
    return Step(std::move(out));
  }
  std::string names;
  // Each name brings its own ", ", so the list runs straight on into "or chart_ref.".
  for (std::string_view name : kEditOps) names.append(name).append(", ");
  return base::fail(op + " is not a document edit. Use " + names + "or chart_ref.");
}

// An inserted chart of 468 by 280.8 points reads "check: problems at 468×281 pt" when the report
// has no found text. A replacement leaves the size out, as it keeps that of the image.
std::string layout_note(const ChartJob& job, const Json& problems) {
  const Json* found = member(problems, "found");
  std::string text = "check: " + (found != nullptr && found->is_string() ? found->get<std::string>() : "problems");
  if (job.insert) {
    text += " at " + std::to_string(base::saturating_cast<std::int64_t>(base::round_half_away(job.width))) + "\u00d7" +
            std::to_string(base::saturating_cast<std::int64_t>(base::round_half_away(job.height))) + " pt";
  }
  return text;
}

// Ranges include their start and exclude their end, so 10..15 and 15..20 do not clash. A point
// clashes with a range from its start up to just before its end: 10 clashes with 10..15, but 15
// does not. Two points never clash, so several insertions may share an index.
bool ranges_overlap(const PlannedEdit& a, const PlannedEdit& b) {
  const bool a_point = a.start == a.end;
  const bool b_point = b.start == b.end;
  if (a_point && b_point) return false;
  if (a_point) return b.start <= a.start && a.start < b.end;
  if (b_point) return a.start <= b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

// The result counts edits from 1, while positions in the code and in error texts count from 0.
Json failed(std::size_t position, std::string error) {
  return Json{{"edit", position + 1}, {"status", "failed"}, {"error", std::move(error)}};
}

}  // namespace

// Keeps absent text apart from "", which replace_range relies on to tell a mistake from a
// deletion.
std::optional<std::string> gdocs_edit_text(const Json& edit) {
  const Json* text = member(edit, "text");
  if (text == nullptr || !text->is_string()) return std::nullopt;
  return text->get<std::string>();
}

// The arguments are taken by value because the coroutine is suspended while a chart renders, and
// references to the caller's objects could dangle by then. A failed edit adds its result and the
// loop goes on, so one bad edit does not stop the others.
base::Task<DocsPlan> gdocs_plan_edits(GDocsDocument document, std::map<std::string, Json> charts,
                                      std::vector<Json> edits, DocsChartRenderer renderer) {
  DocsPlan plan;
  for (std::size_t position = 0; position < edits.size(); ++position) {
    auto step = plan_step(document, charts, edits[position], position);
    if (!step) {
      plan.results.push_back(failed(position, std::move(step.error())));
      continue;
    }
    Prepared prepared;
    if (auto* job = std::get_if<ChartJob>(&*step)) {
      // A point is 12700 EMU, so a width of 468 becomes 5943600.
      job->request.width_emu = docs_points_to_emu(job->width);
      job->request.height_emu = docs_points_to_emu(job->height);
      // Only the request is moved out; the job's range and size are still read below. Charts are
      // rendered one after another, in edit order.
      auto rendering = renderer(std::move(job->request));
      auto rendered = co_await std::move(rendering);
      // A chart that could not be rendered is dropped before the overlap check and so claims no
      // range; a later edit may still use it.
      if (!rendered) {
        plan.results.push_back(failed(position, std::move(rendered.error())));
        continue;
      }
      prepared.notes = std::move(rendered->notes);
      // Layout problems do not fail the edit; the picture is kept and the problem becomes a note.
      if (rendered->layout_problems) prepared.notes.push_back(layout_note(*job, *rendered->layout_problems));
      PlannedEdit picture = range_edit(PlannedKind::DeleteAndInsertPicture, position, job->start, job->end);
      picture.picture = std::move(rendered->png);
      picture.width = job->width;
      picture.height = job->height;
      prepared.planned = std::move(picture);
    } else {
      prepared = std::move(std::get<Prepared>(*step));
    }
    if (prepared.planned) {
      const PlannedEdit& mine = *prepared.planned;
      // Compares with kept edits only, so the earlier edit wins and a dropped one blocks nothing.
      // After 10..20, the edit 15..25 is refused, yet 20..30 is accepted.
      auto clash = std::find_if(plan.planned.begin(), plan.planned.end(),
                                [&](const PlannedEdit& kept) { return ranges_overlap(mine, kept); });
      if (clash != plan.planned.end()) {
        plan.results.push_back(failed(position, "its range " + std::to_string(mine.start) + ".." +
                                                    std::to_string(mine.end) + " overlaps edits[" +
                                                    std::to_string(clash->position) +
                                                    "]; address each piece of text once."));
        continue;
      }
      // Ends the use of mine, which refers to the object moved from here.
      plan.planned.push_back(std::move(*prepared.planned));
    }
    if (prepared.style_request) plan.style_requests.push_back(std::move(*prepared.style_request));
    // Keeps the position beside the request, because the number of replacements is known only from
    // the reply and must find its way back to this edit.
    if (prepared.replace_request) plan.replace_requests.emplace_back(position, std::move(*prepared.replace_request));
    Json notes = Json::array();
    for (std::string& note : prepared.notes) notes.push_back(std::move(note));
    // "prepared" is provisional: the commit changes it to "applied", "planned" or "unchanged".
    plan.results.push_back(Json{{"edit", position + 1}, {"status", "prepared"}, {"ops", std::move(notes)}});
  }
  co_return plan;
}

// The pointers refer into plan.planned, so the plan must outlive the result and its list must not
// change meanwhile.
std::vector<const PlannedEdit*> gdocs_batch_order(const DocsPlan& plan) {
  std::vector<const PlannedEdit*> order;
  order.reserve(plan.planned.size());
  for (const PlannedEdit& edit : plan.planned) order.push_back(&edit);
  // Positions are unique, so this order is total and a plain sort gives the stable order.
  std::sort(order.begin(), order.end(), [](const PlannedEdit* a, const PlannedEdit* b) {
    // Working from the end of the document backwards keeps the remaining indices valid: a change
    // at 50 does not move the text at 10.
    if (a->start != b->start) return a->start > b->start;
    // At the same index the later edit goes first. With "A" and then "B" both inserted at 10, B is
    // written first and A then pushes it back, so the text reads AB in edit order.
    return a->position > b->position;
  });
  return order;
}

// The size is sent in points as given, whereas the renderer was asked for the same size in EMU.
Json gdocs_insert_image_request(std::int64_t index, std::string_view uri, double width_pt, double height_pt) {
  return Json{{"insertInlineImage",
               Json{{"location", Json{{"index", index}}},
                    {"uri", std::string(uri)},
                    {"objectSize", Json{{"width", Json{{"magnitude", width_pt}, {"unit", "PT"}}},
                                        {"height", Json{{"magnitude", height_pt}, {"unit", "PT"}}}}}}}};
}

}  // namespace pelnor::google::targets
