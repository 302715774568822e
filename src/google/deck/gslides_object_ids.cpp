/*
 * Builds a random id source and draws a single id from it.
 */
#include "google/deck/gslides_object_ids.h"

namespace pelnor::google::deck {

std::string gslides_new_object_id() { return gslides_random_ids()(); }

}  // namespace pelnor::google::deck
