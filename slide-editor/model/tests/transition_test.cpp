/*
 * Pins each default of a transition and of an animation effect, so that changing one has to be
 * deliberate.
 */
#include "slide-editor/model/transition.h"

#include <gtest/gtest.h>

namespace quarvelin::model {
namespace {

// The reader starts every record from these defaults, so each value matters.
TEST(TransitionDefaults, TransitionAndEffect) {
  const Transition t = transition_default();
  EXPECT_EQ(t.kind, "none");
  EXPECT_TRUE(t.option.empty());
  // Joining fields with || checks several in one line, but a failure doesn't say which field was
  // set.
  EXPECT_FALSE(t.source_xml || t.advance_after_ms || t.sound);
  EXPECT_EQ(t.duration_ms, 1000u);
  EXPECT_TRUE(t.advance_on_click);
  EXPECT_FALSE(t.sound_loop || t.end_sound);

  const AnimationEffect e = animation_effect_default();
  EXPECT_EQ(e.preset, "fade");
  EXPECT_TRUE(e.direction.empty());
  EXPECT_EQ(e.preset_class, kEffectEntrance);
  // These must be unset, unlike shape_id and delay_ms below, whose default is a plain 0.
  EXPECT_FALSE(e.preset_id || e.preset_subtype || e.motion_path || e.color || e.amount ||
               e.paragraph || e.trigger_shape_id);
  EXPECT_EQ(e.shape_id, 0u);
  EXPECT_EQ(e.duration_ms, 500u);
  EXPECT_EQ(e.delay_ms, 0u);
  EXPECT_EQ(e.repeat_count, 1u);
  EXPECT_EQ(e.accel, 0);
  EXPECT_EQ(e.decel, 0);
  EXPECT_EQ(e.bounce_end, 0);
  EXPECT_FALSE(e.by_paragraph || e.auto_reverse || e.fill_remove);
  EXPECT_EQ(e.node_type, kNodeOnClick);
}

}  // namespace
}  // namespace quarvelin::model
