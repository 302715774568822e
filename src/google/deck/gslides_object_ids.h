#pragma once
// Object ids for the slides and page elements that an edit creates in a Google deck: "hv_"
// and the first 20 lowercase hex digits of a random version-4 UUID (23 characters). The
// compiler takes its ids from a source the caller gives, so tests can count and a rebuild can
// replay the ids of an earlier compile.
#include <functional>
#include <string>

namespace pelnor::google::deck {

// Gives the next object id each time it is called.
using GslidesIdSource = std::function<std::string()>;

// A fresh random id; the UUID's bytes come from the OS random generator. Never compared with
// the ids a deck already holds.
std::string gslides_new_object_id();

// The source behind gslides_new_object_id.
GslidesIdSource gslides_random_id_source();

}  // namespace pelnor::google::deck
