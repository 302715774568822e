/*
 * Builds one hooks object on the first call and keeps returning it.
 */
#include "account/account_hooks.h"

namespace pelnor::account {

AccountHooks& account_hooks() {
  static AccountHooks hooks;
  return hooks;
}

}  // namespace pelnor::account
