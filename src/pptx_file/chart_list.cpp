/*
 * Describes the chart pictures of a presentation as JSON and short text: a listing entry per
 * picture, details keyed by slide and shape for an inspection, and a title, summary or table drawn
 * from the chart data. The functions on chart data take only that JSON, and the listing and
 * inspection build on them. Separately, pptx_find_source_png searches the disk near the
 * presentation for a chart PNG under a name the picture carries. The one shared state is the
 * callback set by set_chart_axes_shown, which the summary reads under a lock and replaces by the
 * data's own flags while none is set.
 */
#include "pptx_file/chart_list.h"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <system_error>

#include "base/fs.h"
#include "base/json.h"
#include "base/json_member.h"
#include "base/text.h"
#include "documents/chart_png.h"
#include "documents/value_text.h"

namespace pelnor::pptx_file {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr std::size_t kMaxSearchedSubfolders = 64;
constexpr std::size_t kMaxTableCells = 300;
constexpr std::size_t kMaxListedSeries = 8;
constexpr std::size_t kMaxListedValues = 40;

// A string as it is; anything else as its compact JSON text.
std::string label_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : base::json::write(value);
}

using base::json::member;

// Tells which way round seriesData lies. For pie and donut each row after the header is a category
// and each column a series; for other types each row is a series. A missing or non-text type
// counts as other.
bool pie_rule(const Json& chart_data) {
  const Json* type = member(chart_data, "chartType");
  if (!type || !type->is_string()) return false;
  const auto& t = type->get_ref<const std::string&>();
  return t == "pie" || t == "donut";
}

// Keeps the callback beside the mutex that guards it; both reading and replacing it take the lock.
struct AxesShownSlot {
  std::mutex mutex;
  ChartAxesShown shown;
};
// Built on first use, which C++ guards against threads racing, so a callback can be set even while
// other globals are still being constructed.
AxesShownSlot& axes_shown_slot() {
  static AxesShownSlot slot;
  return slot;
}

// The axes the chart data itself marks visible, where no renderer answers.
std::vector<std::string> axes_marked_visible(const Json& axes) {
  // The order is fixed here and does not follow the JSON. An axis counts only with "visible" set
  // to true; an entry that says nothing is left out.
  std::vector<std::string> shown;
  for (const char* axis : {"left", "bottom", "right", "top"}) {
    const Json* entry = member(axes, axis);
    const Json* visible = entry && entry->is_object() ? member(*entry, "visible") : nullptr;
    if (visible && visible->is_boolean() && visible->get<bool>()) shown.emplace_back(axis);
  }
  return shown;
}

// A frame number in whole pixels at 96 per inch, as a floating-point JSON number.
double whole_px(std::int64_t emu) { return std::round(static_cast<double>(emu) / 9525.0); }

// The description comes before the name, so it is tried first. Folders are cut off at the last
// slash of either kind ("C:\out\sales.png" gives "sales.png"), as a path left in could lead the
// search out of the folders it walks.
std::vector<std::string> png_name_candidates(const ChartPictureData& picture) {
  std::vector<std::string> out;
  for (const std::string* text : {&picture.picture.descr, &picture.picture.name}) {
    std::string_view t = *text;
    const auto cut = t.find_last_of("/\\");
    if (cut != std::string_view::npos) t.remove_prefix(cut + 1);
    t = base::trim(t);
    if (is_png_name(t)) out.emplace_back(t);
  }
  return out;
}

}  // namespace

// Letter case does not matter: "Sales.PNG" passes.
bool is_png_name(std::string_view name) { return base::ascii_lower(name).ends_with(".png"); }

// Names that start with a dot, such as ".git", are left out; an empty name counts as listed.
bool is_listed_folder_name(std::string_view name) { return name.empty() || name.front() != '.'; }

std::optional<fs::path> chart_png_candidate(fs::path path) {
  // Only a regular file is read: a pipe or device named like a picture would block the read.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || ec) return std::nullopt;
  // Two things must hold: the read succeeded, and it yielded a value. What was read is dropped,
  // and the caller gets only the path.
  auto data = documents::chart_png_read_file(path);
  if (!data || !data->has_value()) return std::nullopt;
  return path;
}

// The test for both payloads has to come first, or a picture with both would report "tags".
// "missing" is a marked picture with neither payload.
std::string_view chart_payload_state(const ChartPictureData& picture) {
  if (picture.tags_payload && picture.png_payload) return "tags+png";
  if (picture.tags_payload) return "tags";
  if (picture.png_payload) return "png";
  return picture.marked ? "missing" : "none";
}

// Built from the slide's id and the shape's id, so the slide's number in the deck plays no part in
// it.
std::string chart_picture_ref(const ChartPictureData& picture, std::string_view file_id) {
  return pptx_file_chart_ref_text({std::string(file_id), picture.picture.slide_id, picture.picture.shape_id});
}

// Members without a value are left out rather than written as null. "payload" and "editable" come
// from separate fields: the first says where a payload was found, the second whether chart data is
// at hand.
Json pptx_list_charts(const ChartPictureData& picture, std::string_view file_id) {
  const SlideChartPicture& pic = picture.picture;
  Json entry = Json::object();
  entry["chart_ref"] = chart_picture_ref(picture, file_id);
  entry["slide"] = pic.slide_number;
  entry["slide_id"] = pic.slide_id;
  entry["shape_id"] = pic.shape_id;
  entry["name"] = pic.name;
  entry["payload"] = chart_payload_state(picture);
  entry["editable"] = picture.data.has_value();
  if (!pic.descr.empty()) entry["description"] = pic.descr;
  if (pic.media) entry["media"] = *pic.media;
  // The frame is in EMU, 9525 to a pixel: 914400 gives 96.0, and 100000 gives 10.0 after rounding.
  if (pic.frame)
    entry["frame_px"] = {{"x", whole_px(pic.frame->x)},
                         {"y", whole_px(pic.frame->y)},
                         {"width", whole_px(pic.frame->cx)},
                         {"height", whole_px(pic.frame->cy)}};
  if (picture.data) {
    if (const Json* type = member(*picture.data, "chartType"); type && type->is_string()) entry["chart_type"] = *type;
    if (auto title = chart_data_title_text(*picture.data)) entry["title"] = *title;
  }
  if (picture.error) entry["error"] = *picture.error;
  return entry;
}

std::map<std::pair<std::uint32_t, std::uint32_t>, Json> pptx_inspect_chart_infos(
    const std::vector<ChartPictureData>& pictures, std::string_view file_id) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Json> out;
  for (const auto& picture : pictures) {
    // A picture that is marked but has no data still gets an entry, with only its reference and
    // payload state.
    if (!picture.data && !picture.marked) continue;
    Json info = Json::object();
    info["chart_ref"] = chart_picture_ref(picture, file_id);
    info["payload"] = chart_payload_state(picture);
    if (picture.data) {
      if (auto title = chart_data_title_text(*picture.data)) info["title"] = *title;
      info["summary"] = chart_data_summary_text(*picture.data);
      if (auto table = chart_data_small_table(*picture.data)) info["data"] = std::move(*table);
    }
    // Should two pictures share slide and shape ids, the later one replaces the earlier.
    out[{picture.picture.slide_id, picture.picture.shape_id}] = std::move(info);
  }
  return out;
}

std::optional<fs::path> pptx_find_source_png(const fs::path& pptx_path, const ChartPictureData& picture) {
  // An empty path or a bare root such as "/" names no file, so there is no folder to search.
  if (pptx_path.empty() || (pptx_path.has_root_path() && pptx_path.relative_path().empty())) return std::nullopt;
  fs::path folder = pptx_path.parent_path();
  // A bare file name has an empty parent path, which cannot be opened as a folder; "." stands for
  // the current one.
  if (folder.empty()) folder = ".";
  const auto candidates = png_name_candidates(picture);
  // Checked before the folder is opened, so a picture without a PNG name costs no disk access.
  if (candidates.empty()) return std::nullopt;
  std::vector<fs::path> folders{folder};
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Looks one level deep. The list already holds the deck's own folder, so it stops at 65 entries,
  // 64 of them subfolders. An error in opening or advancing ends the walk, but the folders found
  // so far are still searched.
  for (fs::directory_iterator end; !ec && it != end && folders.size() <= kMaxSearchedSubfolders; it.increment(ec)) {
    std::error_code entry_ec;
    const auto status = it->symlink_status(entry_ec);
    // symlink_status does not follow links, so a link to a folder is skipped. The entry has its
    // own error code so that one unreadable entry does not end the walk.
    if (entry_ec || !fs::is_directory(status)) continue;
    if (!is_listed_folder_name(base::path_text(it->path().filename()))) continue;
    folders.push_back(it->path());
  }
  // Folders form the outer loop: a match beside the deck wins over one in a subfolder, whichever
  // name it matched.
  for (const auto& f : folders)
    for (const auto& name : candidates)
      if (auto hit = chart_png_candidate(f / name)) return hit;
  return std::nullopt;
}

Json pptx_chart_session_list(const std::vector<PptxChartSession>& sessions) {
  // Starts as an array so that no sessions give [] and not null.
  Json out = Json::array();
  for (const auto& s : sessions)
    out.push_back({{"chart_ref", pptx_file_chart_ref_text(s.chart_ref)},
                   {"file_path", base::path_text(s.deck_path)},
                   {"unwritten_changes", s.unwritten_changes}});
  return out;
}

std::optional<std::string> chart_data_title_text(const Json& chart_data) {
  const Json* title = member(chart_data, "title");
  const Json* text = title ? member(*title, "text") : nullptr;
  // The title is either an object with a "text" or the text itself. An object without "text" falls
  // through to the type test and gives nothing.
  if (!text) text = title;
  if (!text || !text->is_string()) return std::nullopt;
  const auto& raw = text->get_ref<const std::string&>();
  std::string kept;
  // Drops all from a '<' to the next '>', so "Net <b>sales</b>" becomes "Net sales". A '<' that is
  // never closed drops the rest of the text.
  bool skipping = false;
  for (char c : raw) {
    if (c == '<') {
      skipping = true;
    } else if (c == '>') {
      skipping = false;
    } else if (!skipping) {
      kept += c;
    }
  }
  const auto replace_all = [](std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  };
  replace_all(kept, "&amp;", "&");
  // Done before the words are split, so a &nbsp; parts words as a space does and merges with
  // spaces around it.
  replace_all(kept, "&nbsp;", " ");
  std::string out;
  std::string word;
  // Ends a word and joins it to the others with one space. Empty words are ignored, which removes
  // leading, trailing and repeated white space.
  const auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
    word.clear();
  };
  base::for_each_scalar(kept, [&](char32_t c) {
    if (base::is_white_space(c))
      flush();
    else
      base::append_utf8(word, c);
  });
  // The last word has no white space after it to end it.
  flush();
  if (out.empty()) return std::nullopt;
  return out;
}

// Applies to the whole process. Passing an empty function brings back the fallback to the data's
// own flags.
void set_chart_axes_shown(ChartAxesShown shown) {
  std::lock_guard lock(axes_shown_slot().mutex);
  axes_shown_slot().shown = std::move(shown);
}

// Lists at most six items: six are written in full, while a seventh item adds only the ellipsis.
std::string chart_list_text(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < 6; ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  if (items.size() >= 7) out += ", \u2026";
  return out;
}

std::string chart_data_summary_text(const Json& chart_data) {
  std::vector<std::string> parts;
  if (const Json* type = member(chart_data, "chartType"); type && type->is_string())
    parts.push_back(type->get<std::string>());
  if (const Json* rows = member(chart_data, "seriesData"); rows && rows->is_array() && rows->size() >= 2) {
    std::vector<std::string> categories;
    if ((*rows)[0].is_array())
      for (std::size_t i = 1; i < (*rows)[0].size(); ++i) categories.push_back(label_text((*rows)[0][i]));
    std::vector<std::string> series;
    for (std::size_t r = 1; r < rows->size(); ++r)
      if ((*rows)[r].is_array() && !(*rows)[r].empty()) series.push_back(label_text((*rows)[r][0]));
    // The lists were filled as if each row were a series. For a pie of [["", "Sales"], ["A", 1],
    // ["B", 2]] the swap turns this into categories "A, B" and "1 series: Sales".
    if (pie_rule(chart_data)) std::swap(categories, series);
    parts.push_back("categories: " + chart_list_text(categories));
    parts.push_back(fmt::format("{} series: {}", series.size(), chart_list_text(series)));
  }
  if (const Json* axes = member(chart_data, "axes"); axes && axes->is_object()) {
    // What the picture shows: an axis the data leaves unsaid is drawn all the same (a recipe's
    // secondary axis is an empty entry), so the data's own flags alone would contradict it.
    ChartAxesShown renderer;
    {
      // The callback is copied under the lock and called after it is released. A slow renderer
      // then blocks no one, and one that calls set_chart_axes_shown does not deadlock.
      std::lock_guard lock(axes_shown_slot().mutex);
      renderer = axes_shown_slot().shown;
    }
    const std::vector<std::string> sides = renderer ? renderer(chart_data) : axes_marked_visible(*axes);
    parts.push_back("axes shown: " + (sides.empty() ? std::string("none") : chart_list_text(sides)));
  }
  if (const Json* annotations = member(chart_data, "annotations"); annotations && annotations->is_object()) {
    static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
        {"cagrs", "cagr"},
        {"differenceArrows", "differenceArrow"},
        {"levelArrows", "levelArrow"},
        {"levelLines", "levelLine"},
        {"horizontalLevelLines", "horizontalLevelLine"},
    };
    std::string items;
    // Follows the order of kKinds and leaves out kinds not in it. {"cagrs": {"a1": {}}} reads as
    // "annotations: cagr a1".
    for (const auto& [kind, label] : kKinds) {
      const Json* entries = member(*annotations, kind);
      if (!entries || !entries->is_object()) continue;
      for (const auto& [key, value] : entries->items()) {
        (void)value;
        if (!items.empty()) items += "; ";
        items += fmt::format("{} {}", label, key);
      }
    }
    if (!items.empty()) parts.push_back("annotations: " + items);
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += " | ";
    out += parts[i];
  }
  return out;
}

std::optional<Json> chart_data_small_table(const Json& chart_data) {
  const Json* series_data = member(chart_data, "seriesData");
  if (!series_data || !series_data->is_array()) return std::nullopt;
  // Pointers into chart_data spare a copy of the rows. Entries that are not arrays are passed
  // over, so the first array serves as the header even when it is not the first entry.
  std::vector<const Json*> rows;
  for (const auto& row : *series_data)
    if (row.is_array()) rows.push_back(&row);
  if (rows.size() < 2 || rows[0]->size() < 2) return std::nullopt;
  const Json& header = *rows[0];
  const std::size_t width = header.size() - 1;
  // All or nothing: 30 columns by 10 rows make 300 cells and pass, 31 by 10 give no table. The
  // header row and the name column are not counted.
  if (width * (rows.size() - 1) > kMaxTableCells) return std::nullopt;
  // The header sets the width. Shorter rows are filled up with null, or with empty text for a
  // name, and cells beyond the header are ignored.
  const auto cell = [](const Json& row, std::size_t i) -> Json { return i < row.size() ? row[i] : Json(nullptr); };
  const auto table_text = [](const Json& row, std::size_t i) {
    return i < row.size() ? documents::json_value_as_string(row[i]) : std::string();
  };
  Json categories = Json::array();
  Json series = Json::array();
  if (!pie_rule(chart_data)) {
    for (std::size_t i = 1; i <= width; ++i) categories.push_back(table_text(header, i));
    for (std::size_t r = 1; r < rows.size(); ++r) {
      Json values = Json::array();
      for (std::size_t i = 1; i <= width; ++i) values.push_back(cell(*rows[r], i));
      series.push_back({{"name", table_text(*rows[r], 0)}, {"values", std::move(values)}});
    }
  } else {
    // Turns the table round, so both layouts come out alike: [["", "Sales"], ["A", 1], ["B", 2]]
    // gives categories "A" and "B" and a series "Sales" with the values 1 and 2.
    for (std::size_t r = 1; r < rows.size(); ++r) categories.push_back(table_text(*rows[r], 0));
    for (std::size_t i = 1; i <= width; ++i) {
      Json values = Json::array();
      for (std::size_t r = 1; r < rows.size(); ++r) values.push_back(cell(*rows[r], i));
      series.push_back({{"name", table_text(header, i)}, {"values", std::move(values)}});
    }
  }
  return Json{{"categories", std::move(categories)}, {"series", std::move(series)}};
}

// Gives an object of series name to an object of category to value. Unlike chart_data_small_table
// it cuts long data and says so, and it needs the first entry itself to be the header row.
std::optional<Json> chart_data_series_values(const Json& chart_data) {
  const Json* rows = member(chart_data, "seriesData");
  if (!rows || !rows->is_array() || rows->size() < 2 || !(*rows)[0].is_array()) return std::nullopt;
  const Json& header = (*rows)[0];
  std::vector<std::string> categories;
  for (std::size_t i = 1; i < header.size(); ++i) categories.push_back(label_text(header[i]));
  bool truncated = false;
  Json out = Json::object();
  if (pie_rule(chart_data)) {
    Json inner = Json::object();
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const Json& row = (*rows)[r];
      if (!row.is_array()) continue;
      if (inner.size() >= kMaxListedValues) {
        truncated = true;
        break;
      }
      const std::string key = row.empty() ? std::string() : label_text(row[0]);
      // Only the first value column of a pie is listed, under the first header name. A row without
      // a value gives null, and a repeated category overwrites the earlier one without counting
      // towards the limit.
      inner[key] = row.size() >= 2 ? row[1] : Json(nullptr);
    }
    out[categories.empty() ? std::string() : categories[0]] = std::move(inner);
  } else {
    std::size_t count = 0;
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const Json& row = (*rows)[r];
      if (!row.is_array()) continue;
      // Tested before counting, so exactly eight series set no note and a ninth does. Entries that
      // are not arrays do not count.
      if (count == kMaxListedSeries) {
        truncated = true;
        break;
      }
      ++count;
      Json values = Json::object();
      // Cell 0 is the row's name, so category i belongs to cell i + 1. The loop ends at the
      // shorter of row and header, and surplus cells on either side are left out without a note.
      for (std::size_t i = 0; i + 1 < row.size() && i < categories.size(); ++i) {
        if (values.size() >= kMaxListedValues) {
          truncated = true;
          break;
        }
        values[categories[i]] = row[i + 1];
      }
      // A row with no cells still gets a name from its place among the array rows, such as "Series
      // 2".
      const std::string name = row.empty() ? fmt::format("Series {}", count) : label_text(row[0]);
      out[name] = std::move(values);
    }
  }
  // The note names both limits, whichever of them was reached.
  if (truncated)
    out["truncated"] =
        fmt::format("only the first {} series and {} categories are listed.", kMaxListedSeries, kMaxListedValues);
  return out;
}

}  // namespace pelnor::pptx_file
