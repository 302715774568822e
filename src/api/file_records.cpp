/*
 * Turns the JSON bodies of the preview, editor, charts, load and commit routes into plain structs,
 * and those structs back into ordered JSON. Each json_read overload keeps one static table that
 * ties a key to a member and says whether the key may be missing; the table is built on the first
 * call and reused, unchanged, by later ones. Each record_json overload writes its members under
 * the same keys and in the same order as the table, so a key that is added, renamed or moved has
 * to change in both places.
 */
#include "api/file_records.h"

#include "api/request_record_json.h"

namespace pelnor::api {

using namespace record_names;

// The order of the rows is also the order of the elements in the array form, so moving a row
// changes which element fills which member.
base::Result<PresentationPreviewBody> json_read(Source& in, Tag<PresentationPreviewBody>) {
  // `slide` has no value to take off the end of an array, so every shorter array names it.
  static const auto record = table<PresentationPreviewBody>()
                                 .optional("file_path", &PresentationPreviewBody::file_path, kTrailing)
                                 .optional("presentation_url", &PresentationPreviewBody::presentation_url, kTrailing)
                                 .optional("document_url", &PresentationPreviewBody::document_url, kTrailing)
                                 .optional("slide", &PresentationPreviewBody::slide, Presence::optional)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

// With the two required rows first, an array can stop after file_path and leave out the three
// kTrailing fields. A new required field therefore belongs before `tool`, not at the end.
base::Result<EditorCallBody> json_read(Source& in, Tag<EditorCallBody>) {
  static const auto record = table<EditorCallBody>()
                                 .required("action", &EditorCallBody::action)
                                 .required("file_path", &EditorCallBody::file_path)
                                 .optional("tool", &EditorCallBody::tool, kTrailing)
                                 .optional("args", &EditorCallBody::args, kTrailing)
                                 .optional("template", &EditorCallBody::template_name, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<FileTargetBody> json_read(Source& in, Tag<FileTargetBody>) {
  static const auto record = table<FileTargetBody>()
                                 .optional("file_path", &FileTargetBody::file_path, kTrailing)
                                 .optional("preview_ref", &FileTargetBody::preview_ref, kTrailing)
                                 .optional("presentation_url", &FileTargetBody::presentation_url, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

// Neither row is optional, so a body that lacks one of the keys comes back as an error in the
// Result and no half-filled record reaches the caller.
base::Result<FileLoadBody> json_read(Source& in, Tag<FileLoadBody>) {
  static const auto record = table<FileLoadBody>()
                                 .required("chart_ref", &FileLoadBody::chart_ref)
                                 .required("chart_data", &FileLoadBody::chart_data)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

// dry_run is a plain bool while show is an optional one: only show can tell the handler that the
// key was absent rather than false.
base::Result<FileCommitBody> json_read(Source& in, Tag<FileCommitBody>) {
  static const auto record = table<FileCommitBody>()
                                 .optional("file_path", &FileCommitBody::file_path, kTrailing)
                                 .optional("preview_ref", &FileCommitBody::preview_ref, kTrailing)
                                 .optional("chart_refs", &FileCommitBody::chart_refs, kTrailing)
                                 .optional("slide_edits", &FileCommitBody::slide_edits, kTrailing)
                                 .optional("dry_run", &FileCommitBody::dry_run, kTrailing)
                                 .optional("presentation_url", &FileCommitBody::presentation_url, kTrailing)
                                 .optional("show", &FileCommitBody::show, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

// The builder is a temporary that collects one key per call; take() hands over the finished object
// before it dies with the statement.
base::json::OrderedJson record_json(const PresentationPreviewBody& r) {
  return detail::RecordJson()("file_path", r.file_path)("presentation_url", r.presentation_url)(
             "document_url", r.document_url)("slide", r.slide)
      .take();
}

// The member template_name goes out under "template", the key json_read takes it from; the member
// needs another name because `template` is a C++ keyword.
base::json::OrderedJson record_json(const EditorCallBody& r) {
  return detail::RecordJson()("action", r.action)("file_path", r.file_path)("tool", r.tool)("args", r.args)(
             "template", r.template_name)
      .take();
}

base::json::OrderedJson record_json(const FileTargetBody& r) {
  return detail::RecordJson()("file_path", r.file_path)("preview_ref", r.preview_ref)(
             "presentation_url", r.presentation_url)
      .take();
}

base::json::OrderedJson record_json(const FileLoadBody& r) {
  return detail::RecordJson()("chart_ref", r.chart_ref)("chart_data", r.chart_data).take();
}

base::json::OrderedJson record_json(const FileCommitBody& r) {
  return detail::RecordJson()("file_path", r.file_path)("preview_ref", r.preview_ref)("chart_refs", r.chart_refs)(
             "slide_edits", r.slide_edits)("dry_run", r.dry_run)("presentation_url", r.presentation_url)("show", r.show)
      .take();
}

}  // namespace pelnor::api
