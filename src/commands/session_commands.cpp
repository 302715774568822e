// Page commands of the account: the session, signing in and out, and outside links.
#include "account/hub_login.h"
#include "account/outside_links.h"
#include "account/session.h"
#include "commands/table.h"

namespace pelnor::commands {

void register_session_commands(CommandTable& table) {
  table.add("hub_session_status", CommandKind::Sync,
            [](Invocation& call) -> Outcome { return OrderedAnswer{account::hub_session_status(call.app())}; });
  table.add("hub_session_token", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto token = account::session_token(call.app());
    return token ? Json(*token) : Json(nullptr);
  });
  table.add("set_hub_authenticated", CommandKind::Sync, [](Invocation& call) -> Outcome {
    bool authenticated = BASE_TRY(call.args().boolean("authenticated"));
    account::set_hub_authenticated(call.app(), authenticated);
    return Json(nullptr);
  });
  table.add("hub_clear_session", CommandKind::Sync, [](Invocation& call) -> Outcome {
    account::hub_clear_session(call.app());
    return Json(nullptr);
  });
  table.add("hub_login", CommandKind::Async, [](Invocation& call) -> Outcome {
    std::string base_url = BASE_TRY(call.args().text("baseUrl"));
    auto method = BASE_TRY(call.args().optional_text("method"));
    account::Session session = BASE_TRY(account::hub_login_flow(call.app(), base_url, std::move(method)));
    return OrderedAnswer{account::hub_login_reply(session)};
  });
  table.add("hub_cancel_login", CommandKind::Sync, [](Invocation& call) -> Outcome {
    account::hub_cancel_login(call.app());
    return Json(nullptr);
  });
  table.add("hub_reopen_login", CommandKind::Sync, [](Invocation& call) -> Outcome {
    BASE_TRY_VOID(account::hub_reopen_login(call.app()));
    return Json(nullptr);
  });
  table.add("hub_open_external_url", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::string url = BASE_TRY(call.args().text("url"));
    BASE_TRY_VOID(account::hub_open_external_url(url));
    return Json(nullptr);
  });
  table.add("hub_open_document_link", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::string url = BASE_TRY(call.args().text("url"));
    BASE_TRY_VOID(account::hub_open_document_link(url));
    return Json(nullptr);
  });
}

}  // namespace pelnor::commands
