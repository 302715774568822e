#include "api/document_records.h"

#include "api/request_record_json.h"

namespace pelnor::api {

using namespace record_names;

base::Result<FileInspectBody> json_read(Source& in, Tag<FileInspectBody>) {
  static const auto record = table<FileInspectBody>()
                                 .optional("file_path", &FileInspectBody::file_path, kTrailing)
                                 .optional("preview_ref", &FileInspectBody::preview_ref, kTrailing)
                                 .optional("slides", &FileInspectBody::slides, kTrailing)
                                 .optional("presentation_url", &FileInspectBody::presentation_url, kTrailing)
                                 .optional("thumbnails", &FileInspectBody::thumbnails, kTrailing)
                                 .optional("image_shape", &FileInspectBody::image_shape, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<SlideThumbnailBody> json_read(Source& in, Tag<SlideThumbnailBody>) {
  static const auto record = table<SlideThumbnailBody>()
                                 .required("presentation_url", &SlideThumbnailBody::presentation_url)
                                 .required("slide_id", &SlideThumbnailBody::slide_id)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<GSlidesCreateBody> json_read(Source& in, Tag<GSlidesCreateBody>) {
  static const auto record = table<GSlidesCreateBody>()
                                 .optional("title", &GSlidesCreateBody::title, kTrailing)
                                 .optional("template", &GSlidesCreateBody::template_name, kTrailing)
                                 .optional("file_path", &GSlidesCreateBody::file_path, kTrailing)
                                 .optional("overwrite", &GSlidesCreateBody::overwrite, kTrailing)
                                 .optional("document", &GSlidesCreateBody::document, kTrailing)
                                 .optional("folder", &GSlidesCreateBody::folder, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<GDocsInspectBody> json_read(Source& in, Tag<GDocsInspectBody>) {
  static const auto record = table<GDocsInspectBody>()
                                 .optional("document_url", &GDocsInspectBody::document_url, kTrailing)
                                 .optional("preview_ref", &GDocsInspectBody::preview_ref, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::Result<GDocsCommitBody> json_read(Source& in, Tag<GDocsCommitBody>) {
  static const auto record = table<GDocsCommitBody>()
                                 .optional("document_url", &GDocsCommitBody::document_url, kTrailing)
                                 .optional("preview_ref", &GDocsCommitBody::preview_ref, kTrailing)
                                 .optional("edits", &GDocsCommitBody::edits, kTrailing)
                                 .optional("dry_run", &GDocsCommitBody::dry_run, kTrailing)
                                 .skip_unknown_at_any_depth();
  return record.read(in);
}

base::json::OrderedJson record_json(const FileInspectBody& r) {
  return detail::RecordJson()("file_path", r.file_path)("preview_ref", r.preview_ref)("slides", r.slides)(
             "presentation_url", r.presentation_url)("thumbnails", r.thumbnails)("image_shape", r.image_shape)
      .take();
}

base::json::OrderedJson record_json(const SlideThumbnailBody& r) {
  return detail::RecordJson()("presentation_url", r.presentation_url)("slide_id", r.slide_id).take();
}

base::json::OrderedJson record_json(const GSlidesCreateBody& r) {
  return detail::RecordJson()("title", r.title)("template", r.template_name)("file_path", r.file_path)(
             "overwrite", r.overwrite)("document", r.document)("folder", r.folder)
      .take();
}

base::json::OrderedJson record_json(const GDocsInspectBody& r) {
  return detail::RecordJson()("document_url", r.document_url)("preview_ref", r.preview_ref).take();
}

base::json::OrderedJson record_json(const GDocsCommitBody& r) {
  return detail::RecordJson()("document_url", r.document_url)("preview_ref", r.preview_ref)("edits", r.edits)(
             "dry_run", r.dry_run)
      .take();
}

}  // namespace pelnor::api
