/*
 * Turns the JSON of a chart document into a ChartRecord in one walk, section by section.
 * chart_record_of hands each section to a small reader, and object_at and array_at give those
 * readers an empty value where a section is missing, so a sparse document takes the same path as a
 * full one. The readers do not reject a value of the wrong type: they leave the field unset, or
 * note that something was given and keep its text. Whether indices, names and ranges fit the
 * chart's table is not checked on the way.
 */
#include "pages/chart_record.h"

#include "pages/chart_number_text.h"
#include "pages/json_fields.h"

namespace pelnor::pages {

namespace {

using base::json::member;
using base::json::string_member;

// An object member, or an empty object when it is missing or not an object.
const Json& object_at(const Json& value, std::string_view key) {
  // Static because the function returns a reference: the fallback has to outlive the call.
  // Otherwise the result points into `value` and is valid only as long as that is.
  static const Json empty = Json::object();
  const Json* v = member(value, key);
  return v && v->is_object() ? *v : empty;
}

// The elements of an array member (none when it is missing or not an array).
const Json& array_at(const Json& value, std::string_view key) {
  // Static for the same reason as in object_at; callers loop straight over the returned reference.
  static const Json empty = Json::array();
  const Json* v = member(value, key);
  return v && v->is_array() ? *v : empty;
}

// Takes JSON integers only: 2 is read, while 2.0 and "2" give nothing. Negative numbers pass, so a
// caller that needs an index tests the sign itself.
std::optional<std::int64_t> integer(const Json& v) {
  return v.is_number_integer() ? std::optional(v.get<std::int64_t>()) : std::nullopt;
}

// The format of a surface: its own, or that of the surface its "link" names (a few links deep,
// so that a loop ends), or none when neither has one.
std::optional<ChartNumberFormat> format_at(const Json& formats, std::string_view key) {
  // A link is followed before any fields beside it are read, so an entry with both takes the
  // linked surface's format. With "totals" linking to "yAxis", the first round moves the key and
  // the second returns yAxis's own format. A link that yields no surface goes on to "dataLabels";
  // two surfaces naming each other use up the four rounds and give none.
  for (int hops = 0; hops < 4; ++hops) {
    const Json* f = member(formats, key);
    if (!f || !f->is_object()) return std::nullopt;
    const std::optional<std::string> link = string_member(*f, "link");
    if (!link) return chart_number_format_of(*f);
    key = chart_format_link_surface(*link).value_or("dataLabels");
  }
  return std::nullopt;
}

// A missing axis arrives as an empty object, so it reads the same as an axis with no settings.
// That min lies below max is not checked.
ChartAxisRecord axis_of(const Json& a) {
  ChartAxisRecord out;
  out.visible = json_field_flag(a, "visible");
  out.title = string_member(a, "title");
  out.title_visible = json_field_flag(a, "titleVisible");
  out.min = json_field_number(a, "min");
  out.max = json_field_number(a, "max");
  out.tick_interval = json_field_number(a, "tickInterval");
  out.gridlines = json_field_flag(a, "gridlines");
  out.overflow_strategy = string_member(a, "overflowStrategy");
  return out;
}

ChartSeriesStyle style_of_entry(const Json& s) {
  ChartSeriesStyle out;
  out.name = string_member(s, "name");
  out.color = string_member(s, "color");
  // Presence alone counts: a colour of null or a number sets this while `color` stays empty, which
  // lets a reader tell a colour left out from one that could not be read.
  out.color_given = member(s, "color") || member(s, "categoryColors");
  out.visible = json_field_flag(s, "visible");
  for (const Json& entry : array_at(s, "categoryColors")) {
    ChartCategoryColor c;
    // Two members can give the index. "categoryIndex" is cut to a whole number (2.7 gives 2), and
    // a non-negative integer "category" then replaces it. A text "category" is stored beside the
    // index, so one entry can hold both.
    if (auto n = json_field_number(entry, "categoryIndex"); n && *n >= 0) c.index = static_cast<std::size_t>(*n);
    if (const Json* cat = member(entry, "category")) {
      if (cat->is_number_integer() && cat->get<std::int64_t>() >= 0) c.index = cat->get<std::size_t>();
      if (cat->is_string()) c.category = cat->get<std::string>();
    }
    c.color = string_member(entry, "color");
    out.category_colors.push_back(std::move(c));
  }
  out.line_width = json_field_number(object_at(s, "line"), "width");
  out.draw_points = json_field_flag(object_at(s, "line"), "drawPoints");
  // Tests whether the line gave a flag, not what it says: line false with area true stays false.
  if (!out.draw_points) out.draw_points = json_field_flag(object_at(s, "area"), "drawPoints");
  return out;
}

// Keeps apart a member that is absent and one that is there but unusable. 3 sets `index`, "Q1"
// sets `name`, and 1.5 or null sets neither but still counts as given, with its text in `written`
// for a message.
ChartCategoryRef category_ref(const Json& a, std::string_view key) {
  ChartCategoryRef out;
  const Json* v = member(a, key);
  if (!v) return out;
  out.given = true;
  out.index = integer(*v);
  if (v->is_string()) out.name = v->get<std::string>();
  out.written = base::json::write(*v);
  return out;
}

// Unlike category_ref, a null index counts as absent. A name and an index can both be set; which
// one wins is left to the reader of the record. An index of 1.5 leaves `index` empty with
// `index_given` true.
ChartSeriesRef series_ref(const Json& a, const std::string& name_key, const std::string& index_key) {
  ChartSeriesRef out;
  out.name = string_member(a, name_key);
  if (const Json* index = member(a, index_key); index && !index->is_null()) {
    out.index_given = true;
    out.index = integer(*index);
    out.index_written = base::json::write(*index);
  }
  return out;
}

ChartTextBox text_box_of(const Json& box) {
  ChartTextBox out;
  out.id = string_member(box, "id").value_or("");
  out.text = string_member(box, "text").value_or("");
  out.visible = json_field_flag(box, "visible");
  // Only the exact text "fullChart" sets the flag; a missing member or another text means the
  // drawable area.
  out.full_chart = string_member(box, "positionRelativeTo").value_or("drawableChartArea") == "fullChart";
  out.left = json_field_number(box, "leftXPercentage");
  out.top = json_field_number(box, "topYPercentage");
  out.width = json_field_number(box, "width");
  out.font_size = json_field_number(box, "fontSize");
  out.font_color = string_member(box, "fontColor");
  out.background_color = string_member(box, "backgroundColor");
  out.text_align = string_member(box, "textAlign").value_or("left");
  return out;
}

// Reads the pie, waterfall and combo parts whatever the chart type is, since the type is not known
// here.
ChartSetup setup_of(const Json& setup) {
  ChartSetup out;
  const Json& pie = object_at(setup, "pie");
  out.pie_inner_radius_ratio = json_field_number(pie, "innerRadiusRatio");
  out.pie_hole_size = json_field_number(pie, "holeSize");
  for (const Json& t : array_at(object_at(setup, "waterfall"), "totals"))
    out.waterfall_totals.push_back({json_field_number(t, "columnIndex"), json_field_flag(t, "isTotal")});
  const Json& combo = object_at(setup, "combo");
  out.combo_bar_layout = string_member(combo, "barLayout");
  for (const Json& t : array_at(combo, "seriesTypes"))
    out.combo_series_types.push_back({string_member(t, "name"), json_field_number(t, "index"), string_member(t, "type")});
  // Each item makes a pick, even one that is neither an integer nor text; that pick has no index
  // and no name.
  for (const Json& item : array_at(combo, "rightAxisSeries")) {
    ChartSeriesPick pick;
    pick.index = integer(item);
    if (item.is_string()) pick.name = item.get<std::string>();
    out.combo_right_axis_series.push_back(std::move(pick));
  }
  return out;
}

}  // namespace

// The pointer leads into series_styles, so it ends with the record or with a change to that list.
// An entry without a name matches nothing, not even an empty name, because an empty optional
// differs from every string.
const ChartSeriesStyle* ChartRecord::style_of(const std::string& name) const {
  for (const ChartSeriesStyle& s : series_styles)
    if (s.name == name) return &s;
  return nullptr;
}

// Needs no document: categories and series stay as references in the form they were written, not
// looked up in a table. A missing id or kind becomes empty text, and an unknown kind is kept.
ChartAnnotation chart_annotation_of(const Json& a) {
  ChartAnnotation out;
  out.id = string_member(a, "id").value_or("");
  out.kind = string_member(a, "kind").value_or("");
  out.label = string_member(a, "label");
  out.value = json_field_number(a, "value");
  out.secondary_range = string_member(a, "rangeAxis") == "secondaryRange";
  out.start_category = category_ref(a, "startCategory");
  out.end_category = category_ref(a, "endCategory");
  out.series = series_ref(a, "seriesName", "seriesIndex");
  out.start_series = series_ref(a, "startSeriesName", "startSeriesIndex");
  out.end_series = series_ref(a, "endSeriesName", "endSeriesIndex");
  out.color = string_member(a, "color");
  out.width = json_field_number(a, "width");
  out.dash_style = string_member(a, "dashStyle").value_or("solid");
  return out;
}

ChartRecord chart_record_of(const Json& doc) {
  ChartRecord r;
  r.type = string_member(doc, "chartType").value_or("");
  r.title = string_member(doc, "title").value_or("");
  r.subtitle = string_member(doc, "subtitle").value_or("");
  r.footnote = string_member(doc, "footnote").value_or("");
  r.table = chart_table_of(doc);
  std::tie(r.canvas_width, r.canvas_height) = chart_document_canvas(doc);
  r.colors_given = member(doc, "colors") != nullptr;
  // Elements that are not text keep an empty slot, so the colours after them hold their index:
  // ["#f00", 5, "#0f0"] gives three slots with the middle one empty. A "colors" that is not an
  // array leaves the palette unset, while an empty array gives an empty palette.
  if (const Json* palette = member(doc, "colors"); palette && palette->is_array()) {
    r.palette.emplace();
    for (const Json& c : *palette)
      r.palette->push_back(c.is_string() ? std::optional(c.get<std::string>()) : std::nullopt);
  }
  for (const Json& s : array_at(doc, "series")) r.series_styles.push_back(style_of_entry(s));
  const Json& axes = object_at(doc, "axes");
  r.bottom = axis_of(object_at(axes, "bottom"));
  r.left = axis_of(object_at(axes, "left"));
  r.right = axis_of(object_at(axes, "right"));
  const Json& furniture = object_at(doc, "furniture");
  // Filled by position, as r.house is further down. Neighbouring fields share a type, so
  // reordering them in the struct would still compile and swap their values.
  r.furniture = {json_field_flag(furniture, "dataLabels"), json_field_flag(furniture, "legend"),
                 string_member(furniture, "legendPosition"), {}, {}};
  for (const Json& part : array_at(furniture, "dataLabelParts"))
    if (part.is_string()) r.furniture.data_label_parts.push_back(part.get<std::string>());
  for (const Json& t : array_at(furniture, "dataLabelTexts")) {
    const Json* series_at = member(t, "seriesIndex");
    const Json* category_at = member(t, "categoryIndex");
    if (!series_at || !category_at) continue;
    const auto series = integer(*series_at), category = integer(*category_at);
    const auto text = string_member(t, "text");
    // An entry that cannot be used is dropped whole, since ChartLabelText has no way to say "not
    // given". The sign is tested before the cast, which would turn -1 into a huge index.
    if (!series || !category || *series < 0 || *category < 0 || !text) continue;
    r.furniture.data_label_texts.push_back(
        {static_cast<std::size_t>(*series), static_cast<std::size_t>(*category), *text});
  }
  const Json& formats = object_at(doc, "numberFormats");
  r.y_axis_format = format_at(formats, "yAxis");
  r.secondary_axis_format = format_at(formats, "secondaryAxis");
  r.data_label_format = format_at(formats, "dataLabels");
  r.totals_format = format_at(formats, "totals");
  r.setup = setup_of(object_at(doc, "setup"));
  const Json& layout = object_at(doc, "layout");
  r.horizontal = string_member(layout, "orientation") == "horizontal";
  r.background_color = string_member(layout, "backgroundColor");
  const Json& house = object_at(doc, "houseStyle");
  const Json& title = object_at(house, "title");
  const Json& labels = object_at(house, "axisLabels");
  r.house = {json_field_flag(title, "visible"), json_field_number(title, "fontSize"), string_member(title, "fontColor"),
             json_field_number(labels, "fontSize"), string_member(labels, "fontColor")};
  for (const Json& a : array_at(doc, "annotations")) r.annotations.push_back(chart_annotation_of(a));
  for (const Json& box : array_at(doc, "textBoxes")) r.text_boxes.push_back(text_box_of(box));
  // items() keeps a reference to its object. That holds through the loop because object_at returns
  // a part of `doc` or its static fallback, not a temporary.
  for (const auto& point : object_at(doc, "pointColors").items())
    if (point.value().is_string()) r.point_colors.emplace(point.key(), point.value().template get<std::string>());
  return r;
}

}  // namespace pelnor::pages
