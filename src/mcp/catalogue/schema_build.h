/*
 * The functions return new Json values meant to be nested: leaf types go into array_of or closed,
 * and a text is added by described or by an overload that takes one. No state is shared between
 * calls, so a caller may change or move a result freely.
 */
#pragma once
// Small builders of JSON Schema objects shared by the schema files of this folder.
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json.h"

namespace pelnor::mcp::catalogue::schema_build {

using base::json::Json;

inline Json typed(std::string_view type) { return Json{{"type", std::string(type)}}; }

inline Json typed(std::string_view type, std::string_view description) {
  return Json{{"type", std::string(type)}, {"description", std::string(description)}};
}

// {"type": [first, second]}: a value of either type, the list in this order.
inline Json either(std::string_view first, std::string_view second) {
  return Json{{"type", Json::array({std::string(first), std::string(second)})}};
}

inline Json either(std::string_view first, std::string_view second, std::string_view description) {
  Json out = either(first, second);
  out["description"] = std::string(description);
  return out;
}

// Makes null a value of its own, so that a field set to null differs from a field left out.
inline Json nullable(std::string_view type) { return either(type, "null"); }

inline Json nullable(std::string_view type, std::string_view description) {
  return either(type, "null", description);
}

// The listed spellings are the accepted ones, case included, and null is not among them.
inline Json string_enum(std::initializer_list<std::string_view> values) {
  Json list = Json::array();
  for (std::string_view v : values) list.push_back(std::string(v));
  return Json{{"type", "string"}, {"enum", std::move(list)}};
}

inline Json string_enum(std::initializer_list<std::string_view> values, std::string_view description) {
  Json out = string_enum(values);
  out["description"] = std::string(description);
  return out;
}

// Bounds keep the form they are given in: integers stay integers, 1.0 stays a float.
template <class Min, class Max>
Json bounded(std::string_view type, Min minimum, Max maximum) {
  return Json{{"type", std::string(type)}, {"minimum", minimum}, {"maximum", maximum}};
}

template <class Min>
Json at_least(std::string_view type, Min minimum) {
  return Json{{"type", std::string(type)}, {"minimum", minimum}};
}

inline Json array_of(Json items) { return Json{{"type", "array"}, {"items", std::move(items)}}; }

// Refuses keys outside `properties` and requires none of those inside.
inline Json closed(Json properties) {
  return Json{{"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
}

// Required names are not compared with `properties`; a name missing there could not be satisfied,
// since the object is closed.
inline Json closed(Json properties, std::initializer_list<std::string_view> required) {
  Json out = closed(std::move(properties));
  Json list = Json::array();
  for (std::string_view r : required) list.push_back(std::string(r));
  out["required"] = std::move(list);
  return out;
}

// Accepts keys of any name, which leaves checking the contents to code.
inline Json open_object() { return Json{{"type", "object"}, {"additionalProperties", true}}; }

// A description already present is replaced.
inline Json described(Json schema, std::string_view description) {
  schema["description"] = std::string(description);
  return schema;
}

}  // namespace pelnor::mcp::catalogue::schema_build
