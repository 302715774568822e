/*
 * Builds the one shared state on the first call, which C++ makes thread-safe.
 */
#include "google/targets/target_state.h"

namespace pelnor::google::targets {

GslidesTargetState& gslides_target_state() {
  static GslidesTargetState state;
  return state;
}

}  // namespace pelnor::google::targets
