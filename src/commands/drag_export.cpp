/*
 * Turns a chart picture that a page sends as base64 into two files on disk that can be dragged
 * out, and answers their paths. The command handler reads the arguments and asks for the temporary
 * folder; prepare_drag_export_files then decodes the picture, settles its name and writes both
 * files through one open descriptor of a new folder. The chart is decoded and checked before the
 * disk is touched, so a bad or empty chart picture creates no folder.
 */
#include "commands/drag_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/crypto.h"
#include "base/encode.h"
#include "base/fs.h"
#include "base/text.h"
#include "commands/table.h"

namespace pelnor::commands {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";
constexpr std::string_view kDefaultName = "chart.png";

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

std::string drag_file_name(std::optional<std::string_view> file_name) {
  if (!file_name) return std::string(kDefaultName);
  const std::string_view trimmed = base::trim(*file_name);
  std::string_view last;
  std::size_t start = 0;
  // Keeps the latest usable part: "a\b/Chart.PNG/" gives "a", "b", "Chart.PNG" and an empty part,
  // so `last` ends as "Chart.PNG". When no separator is left, `end` is the size and `start` moves
  // one past it, which ends the loop.
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = trimmed.size();
    const std::string_view part = trimmed.substr(start, end - start);
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  // A NUL would cut the name short on its way to the file system.
  if (last.empty() || last == ".." || last.find('\0') != std::string_view::npos) return std::string(kDefaultName);
  // Lower case serves the comparison only: "Chart.PNG" passes and is returned with its own
  // capitals.
  if (!base::ascii_lower(last).ends_with(".png")) return std::string(kDefaultName);
  return std::string(last);
}

base::Result<std::string> drag_png_bytes(std::string_view text) {
  std::string_view body = base::trim(text);
  if (body.size() > 21 && body.starts_with(kDataUrlPrefix)) body.remove_prefix(kDataUrlPrefix.size());
  auto bytes = base::base64_decode_explained(body);
  if (!bytes) return base::fail("invalid png base64: " + bytes.error());
  return bytes;
}

base::Result<DragExportFiles> prepare_drag_export_files(std::string_view png_base64,
                                                        std::optional<std::string_view> file_name,
                                                        std::optional<std::string_view> icon_png_base64,
                                                        const fs::path& temp_root) {
  const std::string png = BASE_TRY(drag_png_bytes(png_base64));
  if (png.empty()) return base::fail("png payload is empty");
  const std::string name = drag_file_name(file_name);

  // A new folder only this user can enter: the picture carries the chart's data, and the
  // temporary folder is shared.
  std::error_code ec;
  // The error is not looked at here: if `temp_root` still does not exist, mkdir below fails and
  // reports the reason.
  fs::create_directories(temp_root, ec);
  const fs::path folder = temp_root / ("halvestrom-drag-" + base::uuid_v4());
  // mkdir fails on a path that already exists, so from here on the folder is one that this call
  // made.
  if (::mkdir(folder.c_str(), 0700) != 0) return base::fail("failed to create temp dir: " + errno_text(errno));
  // Both files are created through this descriptor rather than through the path. O_NOFOLLOW makes
  // the open fail if the last part of the path is a symbolic link.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return base::fail("failed to create temp dir: " + errno_text(errno));
  // Closes the descriptor on each way out below, including the early return inside BASE_TRY.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{dir};

  if (auto written = base::create_new_file(dir, name, png, 0600); !written)
    return base::fail("failed to write drag png: " + errno_text(written.error()));

  std::string icon;
  if (icon_png_base64) icon = BASE_TRY(drag_png_bytes(*icon_png_base64));
  // The view borrows from `png` or `icon`; both live to the end of the function, so it stays valid
  // for the write.
  const std::string_view preview = icon.empty() ? std::string_view(png) : std::string_view(icon);
  if (auto written = base::create_new_file(dir, "drag-preview.png", preview, 0600); !written)
    return base::fail("failed to write drag icon: " + errno_text(written.error()));

  return DragExportFiles{base::utf8_lossy((folder / name).string()), base::utf8_lossy((folder / "drag-preview.png").string())};
}

void register_drag_export_commands(CommandTable& table) {
  table.add("prepare_drag_export_files", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string png = BASE_TRY(call.args().text("pngBase64"));
    const auto name = BASE_TRY(call.args().optional_text("fileName"));
    const auto icon = BASE_TRY(call.args().optional_text("iconPngBase64"));
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return base::fail("failed to create temp dir: " + ec.message());
    // `name` and `icon` own their text and the views only borrow it, so both must outlive this
    // call.
    const DragExportFiles files = BASE_TRY(prepare_drag_export_files(
        png, name ? std::optional<std::string_view>(*name) : std::nullopt,
        icon ? std::optional<std::string_view>(*icon) : std::nullopt, temp));
    base::json::OrderedJson out = base::json::OrderedJson::object();
    out["filePath"] = files.file_path;
    out["iconPath"] = files.icon_path;
    return OrderedAnswer{std::move(out)};
  });
}

}  // namespace pelnor::commands
