/*
 * Converts origin records from and to JSON. A single table of fields serves reading, and the text
 * form adds a depth limit and a check for leftover input around it; writing gives the object form
 * only.
 */
#include "templates/origin.h"

namespace pelnor::templates {

namespace json = base::json;

base::Result<Origin> json_read(json::Source& in, json::Tag<Origin>) {
  // Built once, on the first call. The order of these entries is the order of the array form:
  // ["pptx", "/a.pptx", "t1", 3] sets guide_version to 3 and leaves the last two at their
  // defaults.
  static const auto record = json::Record<Origin>("Origin")
                                 .required("kind", &Origin::kind)
                                 .required("target", &Origin::target)
                                 .required("template_id", &Origin::template_id)
                                 .optional("guide_version", &Origin::guide_version, json::Presence::optional_trailing)
                                 .optional("template_sha", &Origin::template_sha, json::Presence::optional_trailing)
                                 .optional("at", &Origin::at, json::Presence::optional_trailing);
  return record.read(in);
}

base::Result<Origin> origin_from_text(std::string_view text) {
  auto in = json::text_source(text, {.max_depth = kStoredRecordDepth});
  Origin out = BASE_TRY(json_read(*in, json::Tag<Origin>{}));
  // Without this, text after a complete record would go unnoticed.
  BASE_TRY_VOID(in->finish());
  return out;
}

json::OrderedJson origin_to_json(const Origin& origin) {
  json::OrderedJson out = json::OrderedJson::object();
  out["kind"] = origin.kind;
  out["target"] = origin.target;
  out["template_id"] = origin.template_id;
  out["guide_version"] = origin.guide_version;
  if (!origin.template_sha.empty()) out["template_sha"] = origin.template_sha;
  out["at"] = origin.at;
  return out;
}

}  // namespace pelnor::templates
