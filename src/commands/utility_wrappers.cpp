// Small utilities a browser page cannot do by itself: the instance name, outside links, the
// clipboard, the settings store's path, a chart window's boot payload, the page-crash record,
// the count of unsaved charts and the Google Slides editor profile.
#include "commands/wrapper.h"
#include "windows/app_state.h"

namespace pelnor::commands {

const WrapperFamily& utility_wrappers() {
  using enum ArgKind;
  using enum ReplyForm;
  static const WrapperFamily family{
      "Hub utility commands",
      {
          {.name = "hub_instance_name", .reply = Optional},
          {.name = "hub_open_document_link", .args = {{"url", Text}}, .reply = NullOrMessage},
          {.name = "hub_open_external_url", .args = {{"url", Text}}, .reply = NullOrMessage},
          {.name = "clipboard_write_text", .args = {{"text", Text}}, .reply = NullOrMessage},
          {.name = "clipboard_read_text", .reply = ValueOrMessage},
          {.name = "store_file", .reply = Value},
          {.name = "get_window_boot",
           .injected = {inject_state<windows::AppState>(), inject_window},
           .reply = OptionalOrMessage},
          {.name = "take_page_crash", .injected = {inject_webview}, .reply = Value},
          {.name = "hub_unsaved_chart_count", .injected = {inject_app_handle}, .reply = Value},
          {.name = "google_editor_profile", .args = {{"kind", Text}}, .reply = ValueOrMessage},
      }};
  return family;
}

}  // namespace pelnor::commands
