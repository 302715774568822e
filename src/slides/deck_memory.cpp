#include "slides/deck_memory.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "slides/model_members.h"

namespace pelnor::slides {

namespace {

namespace model = quarvelin::model;

// What the allocator adds to each block it hands out (its header and rounding), on average.
constexpr std::uint64_t kBlockOverhead = 16;
// A shared buffer's control block beside the buffer itself.
constexpr std::uint64_t kSharedControl = 32;

template <class T, template <class...> class Template>
constexpr bool is_a = false;
template <template <class...> class Template, class... Args>
constexpr bool is_a<Template<Args...>, Template> = true;

template <class T>
constexpr bool is_std_array = false;
template <class T, std::size_t N>
constexpr bool is_std_array<std::array<T, N>> = true;

// A value that owns nothing outside itself.
template <class T>
constexpr bool is_flat = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Walks a model value and adds up the blocks it owns outside itself: every member of every
// struct is visited (model_members.h), so a member added to the model is charged as soon as it
// holds something. Only the kinds of holder below own memory; a type of any other kind that is
// not a plain struct fails to compile until it is given its case.
class Tally {
 public:
  std::uint64_t total() const { return bytes_; }

  template <class T>
  void walk(const T& value) {
    if constexpr (is_flat<T>) {
      (void)value;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (value.capacity() > 15) block(value.capacity() + 1);  // longer texts leave the string's own storage
    } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
      block(value.capacity() / 8);
    } else if constexpr (is_a<T, std::vector>) {
      block(value.capacity() * sizeof(typename T::value_type));
      if constexpr (!is_flat<typename T::value_type>) {
        for (const auto& element : value) walk(element);
      }
    } else if constexpr (is_std_array<T>) {
      for (const auto& element : value) walk(element);
    } else if constexpr (is_a<T, std::optional>) {
      if (value) walk(*value);
    } else if constexpr (is_a<T, std::variant>) {
      std::visit([this](const auto& alternative) { this->walk(alternative); }, value);
    } else if constexpr (is_a<T, std::pair>) {
      walk(value.first);
      walk(value.second);
    } else if constexpr (std::is_same_v<T, std::shared_ptr<const model::ChartNumberWriter>>) {
      // A writer of number text that the chart page sets on the charts it draws; a deck read
      // from a file has none, and one writer is shared by every series of its chart.
      if (!value || !seen_.insert(value.get()).second) return;
      block(kSharedControl);
    } else if constexpr (is_a<T, std::shared_ptr>) {
      // Shared by reference count: counted at its first holder only.
      if (!value || !seen_.insert(value.get()).second) return;
      block(sizeof(typename T::element_type) + kSharedControl);
      walk(*value);
    } else if constexpr (is_a<T, std::unique_ptr> || is_a<T, model::Boxed>) {
      if (!value.get()) return;
      block(sizeof(*value));
      walk(*value);
    } else if constexpr (std::is_same_v<T, model::SharedText>) {
      // Its text sits behind a shared pointer of its own, one per read.
      if (!value || !seen_.insert(value.operator->()).second) return;
      block(sizeof(std::string) + kSharedControl);
      walk(*value);
    } else {
      members::for_each(value, [this](const auto& member) { this->walk(member); });
    }
  }

 private:
  void block(std::uint64_t n) {
    if (n > 0) bytes_ += n + kBlockOverhead;
  }

  std::uint64_t bytes_ = 0;
  std::unordered_set<const void*> seen_;
};

}  // namespace

std::uint64_t presentation_held_bytes(const model::Presentation& presentation) {
  Tally tally;
  tally.walk(presentation);
  return sizeof(model::Presentation) + tally.total();
}

std::uint64_t revision_held_bytes(const documents::SlideRevision& summary, const model::Presentation& presentation) {
  Tally tally;
  tally.walk(summary);
  tally.walk(presentation);
  return tally.total();
}

}  // namespace pelnor::slides
