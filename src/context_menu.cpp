#include "context_menu.h"

#include "app_state.h"

namespace pelnor {

bool is_context_menu_id(std::string_view id) { return id.size() >= 6 && id.starts_with("hvctx-"); }

void context_menu_emit_click(const platform::AppHandle& app, std::string_view id) {
  const platform::Json payload = {{"id", std::string(id)}};
  std::optional<std::string> owner;
  if (auto state = app.try_state<AppState>()) {
    if (auto guard = state->context_menu_owner.lock()) owner = **guard;
  }
  // The event is application-wide: it goes through the owner when it is still open, else
  // through any open window, and nowhere when none is open.
  if (!(owner && app.window(*owner)) && app.windows().empty()) return;
  (void)app.emit(kContextMenuClickEvent, payload);
}

}  // namespace pelnor
