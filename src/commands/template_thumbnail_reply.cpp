/*
 * Answers with a template's picture as raw bytes, from the cache when it can and from Google
 * otherwise. A cache hit returns without waiting for the refresh task it spawns, so that reply may
 * show the older picture.
 */
#include "commands/template_thumbnail_reply.h"

#include "app/hub_runtime.h"
#include "google/google_call.h"
#include "templates/google_access_errors.h"
#include "templates/template_thumbs.h"

namespace pelnor::commands {

using templates::TemplateThumbKind;

Outcome google_template_thumbnail(const platform::AppHandle& app, const templates::GoogleTemplate& t) {
  // Any kind other than "gdocs" is handled as slides.
  const TemplateThumbKind kind = t.kind == "gdocs" ? TemplateThumbKind::docs : TemplateThumbKind::slides;
  if (auto cached = templates::template_thumb_read_cached(kind, t.file_id)) {
    // The task may outlive this call, so it captures copies of the ids and the handle, never the
    // reference `t`.
    app::hub_runtime().spawn([app, kind, id = t.id, file_id = t.file_id] {
      if (kind == TemplateThumbKind::slides) {
        templates::thumb_task_slides(app, id, file_id);
      } else {
        templates::thumb_task_docs(app, id, file_id);
      }
    });
    return platform::Bytes(cached->begin(), cached->end());
  }
  auto fetched = google::google_muted_call(app, [&](const google::GoogleCall& call) {
    return kind == TemplateThumbKind::slides ? templates::slide_template_thumb_fetch(call, t.file_id)
                                             : templates::doc_template_thumb_fetch(call, t.file_id);
  });
  if (!fetched) return base::fail(templates::template_thumb_error_reason(fetched.error()));
  return platform::Bytes(fetched->begin(), fetched->end());
}

}  // namespace pelnor::commands
