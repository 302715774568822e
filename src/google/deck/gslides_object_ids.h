#pragma once
// Object ids for the slides and page elements that an edit creates in a Google deck: "hv_"
// and the first 20 lowercase hex digits of a random version-4 UUID (23 characters). The
// compiler takes its ids from a source the caller gives, so tests can count and a rebuild can
// replay the ids of an earlier compile.
#include <string>

#include "google/deck/gslides_compile_output.h"

namespace pelnor::google::deck {

// A fresh random id; the UUID's bytes come from the OS random generator. Never compared with
// the ids a deck already holds.
std::string gslides_new_object_id();

}  // namespace pelnor::google::deck
