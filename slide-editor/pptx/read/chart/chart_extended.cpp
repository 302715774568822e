// Extended chart parts: histogram, Pareto, box and whisker, waterfall, funnel,
// treemap, sunburst and region map, read from a data table and series that
// name their data by id. Strict: a structure that cannot be mapped gives no chart.
#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "base/text.h"
#include "slide-editor/pptx/chart_lists.h"
#include "slide-editor/pptx/read/chart/chart_reader.h"
#include "slide-editor/pptx/read/markup.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Builds one chart from an extended chart part in two passes. The data table is first read into a
// map from id to categories and numeric dimensions; then the series are walked in order, each
// looking up its data by id and adding its values, while chart-wide settings such as bins and
// subtotals are written straight to the chart. The kind comes from the series' layout ids, with
// Pareto overriding the others. An unknown layout, a visible series with an unknown data id, or no
// usable series at all gives no chart.
void read_categories(const PptxXmlElement& dim, const PptxXmlElement& first_lvl, ChartexData& out) {
  out.categories = chart_read_str_points(first_lvl);
  out.category_levels = chartex_read_extra_levels(dim.children);
}

}  // namespace

// The match is exact. An empty result makes chartex_read_part give up the whole chart, not just
// the series.
std::optional<model::ChartKind> chartex_layout_kind(std::string_view layout_id) {
  static constexpr std::pair<std::string_view, model::ChartKind> kLayouts[] = {
      {"clusteredColumn", model::chart_kind::kHistogram}, {"paretoLine", model::chart_kind::kPareto},
      {"boxWhisker", model::chart_kind::kBoxWhisker},     {"waterfall", model::chart_kind::kWaterfall},
      {"funnel", model::chart_kind::kFunnel},             {"treemap", model::chart_kind::kTreemap},
      {"sunburst", model::chart_kind::kSunburst},         {"regionMap", model::chart_kind::kRegionMap},
  };
  for (const auto& [id, code] : kLayouts) {
    if (id == layout_id) return code;
  }
  return std::nullopt;
}

std::vector<std::optional<double>> collect_parsed_numbers(std::span<const std::string> texts) {
  std::vector<std::optional<double>> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) {
    const auto d = base::parse_decimal_f64(base::trim(t));
    // An unreadable text becomes an empty entry instead of being dropped, so values keep their
    // positions beside the categories: "3.5", "n/a", "7" gives 3.5, empty, 7.
    out.push_back(d && std::isfinite(*d) ? d : std::nullopt);
  }
  return out;
}

ChartexData chartex_read_data_dims(const PptxXmlElement& data) {
  ChartexData out;
  for (const PptxXmlNode& n : data.children) {
    const PptxXmlElement* dim = n.element();
    if (!dim) continue;
    const PptxXmlElement* lvl = pptx_xml_child(*dim, "lvl");
    if (!lvl) continue;
    const std::string_view type = pptx_xml_attr(*dim, "type").value_or("");
    if (pptx_xml_is_named(*dim, "strDim")) {
      // A "cat" dimension replaces whatever was read before, while another string type fills in
      // just when there are no categories yet. The real categories therefore win in either order.
      if (type == "cat" || out.categories.empty()) read_categories(*dim, *lvl, out);
    } else if (pptx_xml_is_named(*dim, "numDim")) {
      // Numeric categories, such as years, are kept as texts and do not enter the numeric list,
      // where they could be taken for a series' values.
      if (type == "cat") {
        read_categories(*dim, *lvl, out);
        continue;
      }
      ChartexDimension d;
      const std::vector<std::string> texts = chart_read_str_points(*lvl);
      d.values = collect_parsed_numbers(texts);
      if (const auto code = pptx_xml_attr(*lvl, "formatCode")) d.format_code = std::string(*code);
      const auto it = std::find_if(out.numeric.begin(), out.numeric.end(), [&](const auto& p) { return p.first == type; });
      if (it != out.numeric.end()) {
        // A repeated type replaces the values but keeps its place: val, size, val leaves val first
        // with the later values. The fallback in chartex_read_part relies on this order.
        it->second = std::move(d);
      } else {
        out.numeric.emplace_back(std::string(type), std::move(d));
      }
    }
  }
  return out;
}

void chartex_read_data(std::span<const PptxXmlNode> chart_data_children, ChartexDataMap& map) {
  for (const PptxXmlNode& n : chart_data_children) {
    const PptxXmlElement* data = n.element();
    if (!data || !pptx_xml_is_named(*data, "data")) continue;
    // A data element without an id is stored under "0", the same default used for a series without
    // a dataId. When an id repeats, the last element wins.
    map.insert_or_assign(std::string(pptx_xml_attr(*data, "id").value_or("0")), chartex_read_data_dims(*data));
  }
}

std::optional<model::Chart> chartex_read_part(const PptxXmlElement& root) {
  if (pptx_xml_local_name(root) != "chartSpace") return std::nullopt;
  const PptxXmlElement* chart_data = pptx_xml_child(root, "chartData");
  if (!chart_data) return std::nullopt;
  ChartexDataMap data_map;
  chartex_read_data(chart_data->children, data_map);
  const PptxXmlElement* region = pptx_xml_child_path(root, {"chart", "plotArea", "plotAreaRegion"});
  if (!region) return std::nullopt;
  // The path lookup above went through a chart child, so this one is not null.
  const PptxXmlElement& chart_elem = *pptx_xml_child(root, "chart");

  model::Chart chart = model::chart_new_default();
  chart.from_deck = true;
  // Clears the default chart's content, so that a part without a title, legend or data does not
  // inherit any.
  chart.title.reset();
  chart.legend_position.reset();
  chart.categories.clear();
  chart.series.clear();
  chart.major_gridlines = false;
  if (const PptxXmlElement* title = pptx_xml_child(chart_elem, "title")) {
    const auto text = chart_read_title_text(*title);
    // A title element without text still shows a title, so it gets a placeholder; a missing
    // element leaves the chart untitled.
    chart.title = text && !text->empty() ? *text : std::string("Chart Title");
  }
  if (const PptxXmlElement* legend = pptx_xml_child(chart_elem, "legend")) {
    chart.legend_position = std::string(pptx_xml_attr(*legend, "pos").value_or("t"));
  }

  // The kind found so far; it stays empty until a Pareto line or a visible series is met.
  std::optional<model::ChartKind> pending;
  for (const PptxXmlNode& n : region->children) {
    const PptxXmlElement* ser = n.element();
    if (!ser || !pptx_xml_is_named(*ser, "series")) continue;
    const auto layout = pptx_xml_attr(*ser, "layoutId");
    const auto code = layout ? chartex_layout_kind(*layout) : std::nullopt;
    // Tested before the hidden flag, so even a hidden series with an unknown layout gives no
    // chart.
    if (!code) return std::nullopt;
    // A Pareto line sets the kind and adds no series of its own. The kind then sticks:
    // clusteredColumn and paretoLine give Pareto in either order, with the column series supplying
    // the values.
    if (*code == model::chart_kind::kPareto) {
      pending = model::chart_kind::kPareto;
      continue;
    }
    if (pptx_xml_attr_bool(*ser, "hidden") == kTrue) continue;
    if (pending != model::chart_kind::kPareto) pending = *code;

    const PptxXmlElement* data_id_elem = pptx_xml_child(*ser, "dataId");
    const std::string data_id(data_id_elem ? pptx_xml_attr(*data_id_elem, "val").value_or("0") : "0");
    const auto entry = data_map.find(data_id);
    if (entry == data_map.end()) return std::nullopt;
    const ChartexData& data = entry->second;

    model::ChartSeries s;
    const ChartexDimension* dim = nullptr;
    // The types are tried by preference, not document order: data holding size and then val uses
    // val.
    for (std::string_view type : {"val", "size", "colorVal"}) {
      const auto it = std::find_if(data.numeric.begin(), data.numeric.end(), [&](const auto& p) { return p.first == type; });
      if (it != data.numeric.end()) {
        dim = &it->second;
        break;
      }
    }
    // Otherwise the first numeric dimension in document order.
    if (!dim && !data.numeric.empty()) dim = &data.numeric.front().second;
    if (dim) {
      s.values = dim->values;
      s.label_number_format = dim->format_code;
    }
    // The first series whose data has categories supplies them for the whole chart; later series
    // do not replace them.
    if (chart.categories.empty()) {
      chart.categories = data.categories;
      chart.category_levels = data.category_levels;
    }
    if (const PptxXmlElement* layout_pr = pptx_xml_child(*ser, "layoutPr")) {
      if (const PptxXmlElement* stats = pptx_xml_child(*layout_pr, "statistics")) {
        const auto method = pptx_xml_attr(*stats, "quartileMethod");
        // A statistics element without a quartileMethod sets this to false, also over a true from
        // an earlier series.
        chart.quartile_inclusive = method && *method == "inclusive";
      }
      if (const PptxXmlElement* binning = pptx_xml_child(*layout_pr, "binning")) {
        // Both are cleared first, so a bin count from one series is not combined with a bin size
        // from a later one. Zero or unreadable values leave them unset.
        chart.bin_count.reset();
        chart.bin_size.reset();
        if (const PptxXmlElement* count = pptx_xml_child(*binning, "binCount")) {
          if (const auto v = pptx_xml_attr_i64(*count, "val"); v && clamp_u32(*v) > 0) chart.bin_count = clamp_u32(*v);
        }
        if (const PptxXmlElement* size = pptx_xml_child(*binning, "binSize")) {
          const auto text = pptx_xml_attr(*size, "val");
          const auto v = text ? base::parse_decimal_f64(*text) : std::nullopt;
          if (v && std::isfinite(*v) && *v > 0) chart.bin_size = v;
        }
      }
      if (const PptxXmlElement* subtotals = pptx_xml_child(*layout_pr, "subtotals")) {
        const std::vector<uint32_t> idx = chartex_read_subtotals(subtotals->children);
        chart.subtotal_points.assign(idx.begin(), idx.end());
      }
    }
    if (const PptxXmlElement* tx = pptx_xml_child(*ser, "tx")) {
      if (const PptxXmlElement* v = pptx_xml_find_descendant(*tx, "v")) s.name = pptx_xml_text(*v);
    }
    if (const PptxXmlElement* labels = pptx_xml_child(*ser, "dataLabels")) {
      // Set just when a dataLabels element exists, which keeps labels that are explicitly hidden
      // distinct from labels that were not mentioned.
      s.show_labels = pptx_xml_attr_bool(*labels, "hidden") == kTrue ? model::kShowLabelsHidden
                                                                     : model::kShowLabelsShown;
    }
    chart.series.push_back(std::move(s));
  }
  // Reached when the region has no series, or when all of them are hidden and none is a Pareto
  // line.
  if (!pending) return std::nullopt;
  chart.kind = *pending;
  chart.data_labels = std::any_of(chart.series.begin(), chart.series.end(),
                                  [](const model::ChartSeries& s) { return s.show_labels == model::kShowLabelsShown; });
  // This range and the next depend on the numeric order of the chart kinds, so renumbering or
  // inserting a kind can change which charts vary colors or show gridlines. Waterfall is an end of
  // both ranges and gets both.
  chart.vary_colors = chart.kind >= model::chart_kind::kWaterfall && chart.kind <= model::chart_kind::kSunburst;
  chart.major_gridlines = chart.kind >= model::chart_kind::kHistogram && chart.kind <= model::chart_kind::kWaterfall;
  return chart;
}

std::optional<model::Chart> chartex_read_part_bytes(std::span<const uint8_t> bytes) {
  auto root = pptx_xml_parse(bytes);
  if (!root) return std::nullopt;
  // Done before reading, because chartex_read_part looks for its elements by name as direct
  // children and would miss those still wrapped in AlternateContent.
  mc_resolve_alternate_content(*root, 0, nullptr);
  auto chart = chartex_read_part(*root);
  if (!chart) return std::nullopt;
  // Taken from the input bytes and not the tree, so the stored text still has the alternate
  // content resolved above. Invalid UTF-8 is replaced, so it may differ from the bytes there.
  chart->source_xml = base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return chart;
}

}  // namespace quarvelin::pptx
