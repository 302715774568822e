// Presentation previews, Recent files and pictures: three of them answer a file's bytes as
// they are.
#include "commands/wrapper.h"

namespace pelnor::commands {

const WrapperFamily& presentation_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Presentation, Recent-files and picture commands",
      {
          // A task: it reads the picture from the disk.
          {.name = "read_markdown_image",
           .injected = {inject_app},
           .args = {{"previewRef", Text}, {"src", Text}},
           .reply = RawOrMessage,
           .bound_as = CommandKind::Async},
          {.name = "read_presentation_file", .injected = {inject_app}, .args = {{"previewRef", Text}}, .reply = RawOrMessage},
          {.name = "deactivate_presentation", .reply = Null},
          {.name = "activate_presentation", .injected = {inject_app}, .args = {{"previewRef", Text}}, .reply = ValueOrMessage},
          {.name = "take_pending_presentation", .reply = Optional},
          {.name = "list_recent_presentations", .injected = {inject_app}, .reply = Value},
          {.name = "gslides_cached_png", .injected = {inject_app}, .args = {{"path", Text}}, .reply = RawOrMessage},
      }};
  return family;
}

}  // namespace pelnor::commands
