#pragma once
// Small value types shared by the headless shell: geometry, images, fault texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::platform {

// JSON values are base/json's: `base::json::Json` for objects built at run time (sorted keys),
// `base::json::OrderedJson` for records whose keys keep their declared order on the wire.
using Bytes = std::vector<std::uint8_t>;

// Exit code that asks the process to start itself again (see App::run and restart_process).
inline constexpr int kRestartExitCode = 0x7fffffff;

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A monitor of the headless desktop. Positions and sizes are logical pixels.
struct Monitor {
  std::string name;
  LogicalPosition position;
  LogicalSize size;
  LogicalPosition work_position;  // work area (the desktop minus task bars)
  LogicalSize work_size;
  double scale_factor = 1.0;
};

// Raw RGBA pixels, 8 bits per channel, rows top to bottom.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
  bool operator==(const Image&) const = default;
};

// A JSON integer that is not negative (a page's JSON or a value built in code), else nothing.
inline std::optional<std::uint64_t> json_u64(const base::json::Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Checks that the pixel buffer holds exactly width * height * 4 bytes.
// The pixels are exactly width x height x 4 bytes ("image of WxH is too large" when that
// cannot be counted); check_image also refuses an image without pixels (window and tray icons).
base::Status check_image_bytes(const Image& image);
base::Status check_image(const Image& image);

enum class Theme { Light, Dark };

// The text every operation refused by an injected fault fails with.
std::string refusal(std::string_view text);

}  // namespace pelnor::platform
