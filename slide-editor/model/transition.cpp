/*
 * Both functions return value-initialised records, so the defaults come from the member
 * initialisers.
 */
#include "slide-editor/model/transition.h"

namespace quarvelin::model {

Transition transition_default() { return Transition{}; }

AnimationEffect animation_effect_default() { return AnimationEffect{}; }

}  // namespace quarvelin::model
