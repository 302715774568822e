#pragma once
// The number forms of DrawingML attributes as the property readers convert
// them: EMU to points, 60000ths of a degree to degrees, 1/100000 to fractions.
#include <optional>
#include <string>
#include <string_view>

#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

inline constexpr double kEmuPerPoint = 12700.0;

// Integer EMU in points; 0 when absent or unreadable.
inline double dml_length(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr_i64(e, name);
  return v ? static_cast<double>(*v) / kEmuPerPoint : 0.0;
}
inline std::optional<double> dml_length_opt(const PptxXmlElement& e, std::string_view name) {
  const auto v = pptx_xml_attr_i64(e, name);
  if (!v) return std::nullopt;
  return static_cast<double>(*v) / kEmuPerPoint;
}
// Degrees; the default when absent, unreadable or not finite.
inline double dml_angle(const PptxXmlElement& e, std::string_view name, double fallback) {
  const auto v = pptx_xml_attr_f64(e, name);
  return v ? *v / 60000.0 : fallback;
}
// A fraction (100000 = 1.0); the default when absent, unreadable or not finite.
inline double dml_fraction(const PptxXmlElement& e, std::string_view name, double fallback) {
  const auto v = pptx_xml_attr_f64(e, name);
  return v ? *v / 100000.0 : fallback;
}
// The attribute text as written, or the default.
inline std::string dml_text(const PptxXmlElement& e, std::string_view name, std::string_view fallback) {
  return std::string(pptx_xml_attr(e, name).value_or(fallback));
}

}  // namespace quarvelin::pptx
