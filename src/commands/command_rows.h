#pragma once
// The fixed list of the page commands the Hub knows: name, kind and owning subsystem. A binding
// in the command table must name one of these rows; a row nobody has bound yet is answered like
// an unknown name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelnor::commands {

enum class RowKind : std::uint8_t {
  Sync,    // answered on the thread that delivered the call (or handed on to a task)
  Async,   // moved into a task on the Hub runtime
  Inline,  // carried out by the dispatcher itself
};

struct CommandRow {
  std::string_view name;
  RowKind kind;
  std::uint8_t owner;  // the subsystem whose code does the work
};

inline constexpr std::size_t kCommandRowCount = 203;
inline constexpr std::size_t kShortestCommandName = 9;
inline constexpr std::size_t kLongestCommandName = 40;

std::span<const CommandRow> command_rows();
// The row of exactly this name (bytes, case-sensitive), or null. Allocates nothing.
const CommandRow* find_command_row(std::string_view name);

}  // namespace pelnor::commands
