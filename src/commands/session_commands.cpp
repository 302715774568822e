// Page commands of the account: the session, signing in and out, and outside links.
#include "account/hub_login.h"
#include "account/outside_links.h"
#include "account/session.h"
#include "commands/table.h"
#include "commands/wrapper.h"

namespace pelnor::commands {

void register_session_commands(CommandTable& table) {
  bind_wrapper(table, "hub_session_status",
               [](WrappedCall& call) -> Outcome { return OrderedAnswer{account::hub_session_status(call.app())}; });
  bind_wrapper(table, "hub_session_token", [](WrappedCall& call) -> Outcome {
    auto token = account::session_token(call.app());
    return token ? Json(*token) : Json(nullptr);
  });
  table.add("set_hub_authenticated", CommandKind::Sync, [](Invocation& call) -> Outcome {
    bool authenticated = BASE_TRY(call.args().boolean("authenticated"));
    account::set_hub_authenticated(call.app(), authenticated);
    return Json(nullptr);
  });
  bind_wrapper(table, "hub_clear_session", [](WrappedCall& call) -> Outcome {
    account::hub_clear_session(call.app());
    return Json(nullptr);
  });
  bind_wrapper(table, "hub_login", [](WrappedCall& call) -> Outcome {
    account::Session session =
        BASE_TRY(account::hub_login_flow(call.app(), call.text("baseUrl"), call.optional_text("method")));
    return OrderedAnswer{account::hub_login_reply(session)};
  });
  bind_wrapper(table, "hub_cancel_login", [](WrappedCall& call) -> Outcome {
    account::hub_cancel_login(call.app());
    return Json(nullptr);
  });
  bind_wrapper(table, "hub_reopen_login", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(account::hub_reopen_login(call.app()));
    return Json(nullptr);
  });
  bind_wrapper(table, "hub_open_external_url", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(account::hub_open_external_url(call.text("url")));
    return Json(nullptr);
  });
  bind_wrapper(table, "hub_open_document_link", [](WrappedCall& call) -> Outcome {
    BASE_TRY_VOID(account::hub_open_document_link(call.text("url")));
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
