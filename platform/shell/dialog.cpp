#include "platform/shell/dialog.h"

namespace pelnor::platform {

DialogAnswer DialogAnswer::button(MessageAnswer answer, std::string custom) {
  DialogAnswer a;
  a.kind = DialogKind::Message;
  a.message = MessageResult{answer, std::move(custom)};
  return a;
}

DialogAnswer DialogAnswer::files(DialogKind kind, std::vector<std::string> paths) {
  DialogAnswer a;
  a.kind = kind;
  a.paths = std::move(paths);
  return a;
}

DialogAnswer DialogAnswer::cancel(DialogKind kind) {
  DialogAnswer a;
  a.kind = kind;
  a.message = MessageResult{MessageAnswer::Cancel, {}};
  return a;
}

}  // namespace pelnor::platform
