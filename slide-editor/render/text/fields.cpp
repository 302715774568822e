/*
 * Turns a field type and the FieldContext of one slide into the text that replaces the field's
 * stored run. field_provider wraps the same lookup for the layout code, and a type not handled
 * here gives no result.
 */
#include "slide-editor/render/text/fields.h"

#include <charconv>

namespace quarvelin::render {

std::optional<std::string> field_text(const FieldContext& fields, std::string_view type,
                                      std::optional<std::string_view> language) {
  if (type == "slidenum") {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, fields.slide_number);
    return std::string(buf, res.ptr);
  }
  if (fonts::is_datetime_field(type)) {
    // A ready date text wins whatever format the type names; type and language count only when
    // date_time is formatted.
    if (fields.date_text) return *fields.date_text;
    if (fields.date_time) return fonts::date_time_field_text(type, language, *fields.date_time);
    return std::nullopt;
  }
  if (type == "footer") return fields.footer_text;
  return std::nullopt;
}

std::optional<std::string> field_text(const FieldContext& fields, std::string_view type) {
  return field_text(fields, type, std::nullopt);
}

fonts::FieldProvider field_provider(const FieldContext& fields) {
  return [&fields](std::string_view type, std::optional<std::string_view> language) {
    return field_text(fields, type, language);
  };
}

}  // namespace quarvelin::render
