#include "account/account_hooks.h"

namespace pelnor {

AccountHooks& account_hooks() {
  static AccountHooks hooks;
  return hooks;
}

}  // namespace pelnor
