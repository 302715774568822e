// What a read presentation is charged: every holder of memory in the model, wherever it sits,
// and a buffer shared by many holders once.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "slides/deck_memory.h"
#include "slides/model_members.h"

namespace pelnor::slides {
namespace {

namespace model = quarvelin::model;

// 65536 bytes, far more than the small structs around a payload, so a holder that is left out
// shows clearly in the totals.
constexpr std::size_t kLarge = 64 << 10;

// Each list down to the runs has exactly one element and the text is set, so the cases can index
// [0] and dereference the text without checks.
model::Presentation one_slide_deck() {
  model::Presentation p;
  p.masters.push_back(std::make_shared<model::SlideMaster>());
  auto slide = std::make_shared<model::Slide>();
  model::Shape shape;
  shape.text = model::TextBody{};
  shape.text->paragraphs.push_back({});
  shape.text->paragraphs[0].runs.push_back({});
  slide->shapes.push_back(shape);
  p.slides.push_back(slide);
  return p;
}

// The deck's first slide, to be changed before it is shared.
model::Slide& first_slide(model::Presentation& p) { return const_cast<model::Slide&>(*p.slides[0]); }

// Each case puts about kLarge bytes into one place of a fresh deck, and the total is compared with
// that of the same deck without them.
TEST(PreviewDeckMemory, EveryHolderInTheModelIsCharged) {
  const std::string large(kLarge, 'x');
  const struct {
    const char* name;
    std::function<void(model::Presentation&)> add;
  } cases[] = {
      {"notes master", [&](model::Presentation& p) {
         auto master = std::make_shared<model::SlideMaster>();
         master->name = large;
         p.notes_master = master;
       }},
      {"handout master's shapes", [&](model::Presentation& p) {
         auto master = std::make_shared<model::SlideMaster>();
         master->shapes.push_back({});
         master->shapes[0].description = large;
         p.handout_master = master;
       }},
      {"a run's font", [&](model::Presentation& p) {
         first_slide(p).shapes[0].text->paragraphs[0].runs[0].props.latin = large;
       }},
      {"a shape's gradient", [&](model::Presentation& p) {
         model::GradientFill gradient;
         // The division rounds down, so one more stop lifts the payload over kLarge: with stops of
         // 24 bytes, 65536 / 24 gives 2730, and 2731 stops take 65544 bytes.
         gradient.stops.resize(kLarge / sizeof(model::GradientStop) + 1);
         first_slide(p).shapes[0].fill = gradient;
       }},
      {"a chart's label texts", [&](model::Presentation& p) {
         model::ChartShape frame;
         frame.chart->series.push_back({});
         // 1024 labels of 32 characters hold only 32 KiB of text, half of kLarge, so the lower
         // bound is met only if the label objects are charged along with their characters.
         frame.chart->series[0].label_texts.assign(kLarge / 64, large.substr(0, 32));
         first_slide(p).shapes.push_back({});
         first_slide(p).shapes.back().kind = frame;
       }},
      {"a picture's bytes", [&](model::Presentation& p) {
         // The media entry only points at these bytes, so the count has to follow the shared
         // pointer to find them.
         p.media.emplace_back().data = std::make_shared<const std::vector<std::uint8_t>>(kLarge);
       }},
  };
  const std::uint64_t plain = presentation_held_bytes(one_slide_deck());
  for (const auto& c : cases) {
    model::Presentation p = one_slide_deck();
    c.add(p);
    const std::uint64_t held = presentation_held_bytes(p);
    EXPECT_GE(held, plain + kLarge) << c.name;
    // Another 64 KiB is left for spare capacity and for the structs around the payload; a charge
    // of three times the payload fails.
    EXPECT_LE(held, plain + 2 * kLarge) << c.name;
  }
}

TEST(PreviewDeckMemory, ABufferSharedByManyHoldersIsChargedOnce) {
  model::Presentation p = one_slide_deck();
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(kLarge);
  p.media.emplace_back().data = bytes;
  const std::uint64_t one = presentation_held_bytes(p);
  p.media.emplace_back().data = bytes;
  // The second entry points at the same slide object, so slides are shared here as well as media
  // bytes.
  p.slides.push_back(p.slides[0]);
  // The slack of 8192 bytes covers the new media entry and the grown lists, while charging the
  // buffer again would add 65536.
  EXPECT_LT(presentation_held_bytes(p), one + kLarge / 8);
}

// Members of the kinds the count could misread: a nested struct, optionals, a variant, arrays.
struct Inner {
  int a = 0;
  std::string b;
};
struct Sample {
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> title;
  Inner inner;
  std::optional<Inner> more;
  std::variant<int, std::string> either;
  std::vector<Inner> list;
  std::array<double, 3> point{};
  bool operator==(const Sample&) const = default;
};

TEST(PreviewDeckMemory, AStructsMembersAreVisitedEachOnceInOrder) {
  // Inner and the array must count as one member each. Brace elision would let them take two and
  // three initialisers, which would make 11 of these 8 members.
  static_assert(members::count<Sample>() == 8);
  Sample sample;
  sample.id = 7;
  sample.name = "n";
  std::vector<std::string> seen;
  members::for_each(sample, [&](const auto& member) {
    using T = std::decay_t<decltype(member)>;
    // The branches are chosen at compile time because to_string and the string concatenation do
    // not compile for the other member types.
    if constexpr (std::is_same_v<T, std::uint32_t>) seen.push_back("id " + std::to_string(member));
    else if constexpr (std::is_same_v<T, std::string>) seen.push_back("name " + member);
    else seen.push_back(typeid(T).name());
  });
  // Fatal on a mismatch, since the lines below index up to 7.
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[0], "id 7");
  EXPECT_EQ(seen[1], "name n");
  EXPECT_EQ(seen[3], typeid(Inner).name());
  EXPECT_EQ(seen[7], (typeid(std::array<double, 3>).name()));
}

// As wide a struct as the walk takes, and one member wider.
#define WIDEST_MEMBERS                                                                                              \
  std::uint8_t a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21; \
  std::uint8_t b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b16, b17, b18, b19, b20, b21; \
  std::uint8_t c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19;   \
  std::uint8_t d0, d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15
// 22 + 22 + 20 + 16 = 80 members of one byte each, which the test below holds equal to
// kMaxMembers.
struct Widest {
  WIDEST_MEMBERS;
};
struct PastWidest {
  WIDEST_MEMBERS;
  std::uint8_t one_more;
};
#undef WIDEST_MEMBERS
struct WithCArray {
  int values[3];
};

TEST(PreviewDeckMemory, TheWalkTakesApartUpToItsWidestStructAndRefusesTheRest) {
  static_assert(members::count<Widest>() == members::kMaxMembers);
  static_assert(members::TakenApart<Widest> && members::TakenApart<model::Chart>);
  static_assert(!members::TakenApart<PastWidest> && !members::TakenApart<std::string>);
  // The count reads a C array as its elements: the binding of three names then stops the build.
  static_assert(members::count<WithCArray>() == 3);

  Widest widest{};
  auto* bytes = reinterpret_cast<std::uint8_t*>(&widest);
  // One-byte members leave no padding, so member i is byte i and holds the value i. With 80
  // members the values stay below 256 and none repeats, so a skipped, doubled or swapped member
  // shows.
  for (std::size_t i = 0; i < sizeof widest; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  std::vector<int> seen;
  members::for_each(widest, [&](const std::uint8_t& member) { seen.push_back(member); });
  ASSERT_EQ(seen.size(), members::kMaxMembers);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
}

}  // namespace
}  // namespace pelnor::slides
