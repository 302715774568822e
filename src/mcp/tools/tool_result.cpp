#include "mcp/tools/tool_result.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <new>
#include <thread>

#include "base/encode.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/text.h"
#include "base/text_join.h"
#include "mcp/build_texts.h"
#include "mcp/tools/picture_fit.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// How many pictures of one result are made to fit at once.
constexpr std::size_t kPictureFitThreads = 4;

constexpr std::string_view kToolResultPngSignature = "\x89PNG\r\n\x1a\n";

Json text_part(std::string text) {
  Json part = Json::object();
  part["type"] = "text";
  part["text"] = std::move(text);
  return part;
}

Json image_part(std::string data) {
  Json part = Json::object();
  part["type"] = "image";
  part["data"] = std::move(data);
  part["mimeType"] = "image/png";
  return part;
}

Json result_of(Json content, bool is_error) {
  Json out = Json::object();
  out["content"] = std::move(content);
  out["isError"] = is_error;
  return out;
}

// The name a picture line gives, untrimmed (the caption keeps it so), or nothing.
std::optional<std::string_view> picture_name(std::string_view line) {
  line = base::trim(line);
  for (std::string_view prefix : {std::string_view("thumbnail_png: "), std::string_view("image_png: ")}) {
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

Json mcp_text_result(std::string text, bool is_error) {
  return result_of(Json::array({text_part(std::move(text))}), is_error);
}

Json mcp_image_result(std::string data, std::string caption) {
  return result_of(Json::array({image_part(std::move(data)), text_part(std::move(caption))}), false);
}

namespace {

// A picture to attach: the name its line gives (the caption keeps it), its file, and the bytes
// attached (the file's until it is reduced). Once reduced it keeps the pixels of that copy, from
// which a smaller one is made without reading the file again.
struct Candidate {
  std::string name;
  std::string path;
  std::string png;
  std::string file;             // while the answer's size may call for going back to it
  std::uint32_t longer = 0;     // of the file's picture
  std::uint64_t file_bytes = 0;
  base::Image pixels;
  bool was_reduced = false;
};

// "slide 3" of a slide's heading line ("slide 3 (id 258, ...)"), or nothing.
std::optional<std::string_view> slide_heading(std::string_view line) {
  line = base::trim(line);
  if (!line.starts_with("slide ")) return std::nullopt;
  std::size_t end = 6;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  if (end == 6 || (end < line.size() && line[end] != ' ')) return std::nullopt;
  return line.substr(0, end);
}

// The pictures the text names, at most kMaxResultPictures: the lines that name one of
// `pictures`, in line order, or for a text that is a JSON object (whose members no line reads)
// `pictures` themselves, in order. A file that cannot be read, or is no PNG, is passed over; a
// thumbnail line whose file is gone (a write of the deck retired it since the text was made) is
// said in `gone`.
std::vector<Candidate> named_pictures(std::string_view text, std::span<const std::string> pictures,
                                      std::vector<std::string>& gone) {
  std::vector<Candidate> out;
  std::optional<std::string_view> slide;
  bool thumbnail_line = false;
  const auto take = [&](std::string_view name, std::string_view path) {
    auto bytes = base::read_file_bounded(std::string(path), kMaxResultPictureBytes);
    if (!bytes && thumbnail_line) {
      std::error_code ec;
      if (!std::filesystem::exists(std::filesystem::path(std::string(path)), ec) && !ec) {
        gone.push_back("thumbnail " + (slide ? "of " + std::string(*slide) : std::string(path)) +
                       ": not attached, the deck changed meanwhile; call again");
      }
    }
    if (!bytes || !std::string_view(*bytes).starts_with(kToolResultPngSignature)) return;
    const auto size = base::probe_image(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    Candidate c;
    c.name = name;
    c.path = path;
    c.png = std::move(*bytes);
    c.longer = size ? std::max(size->width, size->height) : 0;
    c.file_bytes = c.png.size();
    out.push_back(std::move(c));
  };
  if (base::trim_start(text).starts_with('{')) {
    for (const std::string& path : pictures) {
      if (out.size() == kMaxResultPictures) break;
      if (std::ranges::any_of(out, [&](const Candidate& c) { return c.path == path; })) continue;
      take(path, path);
    }
    return out;
  }
  std::size_t start = 0;
  while (start < text.size() && out.size() < kMaxResultPictures) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const auto heading = slide_heading(line)) slide = heading;
    const auto name = picture_name(line);
    if (!name) continue;
    thumbnail_line = base::trim(line).starts_with("thumbnail_png: ");
    const std::string_view path = base::trim(*name);
    if (path.empty() || std::ranges::find(pictures, path) == pictures.end()) continue;
    take(*name, path);
  }
  return out;
}

// The bytes a picture adds to the written answer: its PNG in base64, its caption and its part.
std::uint64_t written_bytes(std::uint64_t png_bytes, const Candidate& c) {
  return (png_bytes + 2) / 3 * 4 + c.name.size() + 128;
}

// What the pictures are expected to add to the answer at `edge`, before any is written there:
// a picture that fits goes as its file; a larger one as its file's bytes times
// kCompactShare x (edge / its edge)^kEdgePower. Slide pictures, mostly flat areas, edges and
// text, shrink in bytes a little faster than their edge and much slower than their area, and
// the compact writer saves about half of the renderer's bytes (the slides of a public deck,
// 1280 px files made 525 px: within 10 %). The figure errs large, so that an edge it chooses
// fits at the first writing.
constexpr double kCompactShare = 0.6;
constexpr double kEdgePower = 1.2;
std::uint64_t expected_bytes(const std::vector<Candidate>& batch, std::uint32_t edge) {
  std::uint64_t total = 0;
  for (const Candidate& c : batch) {
    const bool reduced = c.longer > edge;
    const double share = reduced ? kCompactShare * std::pow(static_cast<double>(edge) / c.longer, kEdgePower) : 1.0;
    total += written_bytes(static_cast<std::uint64_t>(static_cast<double>(c.file_bytes) * share), c);
  }
  return total;
}

// `c` attached at most `edge` px on its longer side: reduced from its file, or when it was
// reduced before, from the pixels of that copy. A picture that cannot be read (or memory not
// found) for reducing goes as it is.
void fit_picture(Candidate& c, std::uint32_t edge, bool keep_pixels) noexcept {
  try {
    if (c.was_reduced) {
      if (c.pixels.rgba.empty()) return;
      const base::Image smaller = image_fit_edge(c.pixels, edge);
      auto out = base::encode_png_compact(smaller);
      if (out) c.png.assign(out->begin(), out->end());
      return;
    }
    auto fitted = png_fit_edge(c.png, edge, keep_pixels);
    if (!fitted || !fitted->reduced()) return;
    c.was_reduced = true;
    c.png = std::move(fitted->png);
    c.pixels = std::move(fitted->pixels);
  } catch (const std::bad_alloc&) {
  }
}

// Every picture of the batch made to fit `edge`, several at once.
void fit_pictures(std::vector<Candidate>& batch, std::uint32_t edge, bool keep_pixels) {
  const std::size_t workers = batch.size() > 1 ? std::min<std::size_t>(batch.size(), kPictureFitThreads) : 0;
  if (workers <= 1) {
    for (Candidate& c : batch) fit_picture(c, edge, keep_pixels);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      for (std::size_t k = next++; k < batch.size(); k = next++) fit_picture(batch[k], edge, keep_pixels);
    });
  }
}

std::string kilobytes_text(std::uint64_t bytes) { return std::to_string((bytes + 999) / 1000) + " KB"; }

}  // namespace

Json mcp_result_with_thumbnails(std::string_view text, std::span<const std::string> pictures, std::uint32_t max_edge,
                                std::uint64_t answer_bytes) {
  Json content = Json::array({text_part(std::string(text))});
  std::vector<std::string> gone;
  std::vector<Candidate> batch = named_pictures(text, pictures, gone);
  // The answer without its pictures as written, with room for the envelope and the notes.
  const std::uint64_t listing = batch.empty() ? 0 : base::json::write(content).size() + 1024;
  const bool sized = answer_bytes > 0 && max_edge > 0 && !batch.empty();
  const std::uint64_t room = listing < answer_bytes ? answer_bytes - listing : 0;
  // The edge the pictures are attached at: max_edge, or less where that brings the answer within
  // its size. The edge is chosen before any picture is written, from the files' sizes, so that
  // each is written once; a further shorter edge only where the pictures came out larger than
  // expected. Where the listing alone is past the answer's size, or the shortest edge still
  // leaves the answer over it, the pictures keep max_edge: smaller ones would cost them for nothing.
  std::uint32_t edge = max_edge;
  bool over_anyway = false;
  if (sized && listing + expected_bytes(batch, max_edge) > answer_bytes) {
    const std::uint32_t shortest = std::min(max_edge, kInlinePictureEdgeMin);
    if (listing >= answer_bytes) {
      over_anyway = true;
    } else {
      // The longest edge expected to fit, with a margin of 3 %.
      std::uint32_t lo = shortest, hi = max_edge;
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo + 1) / 2;
        if (static_cast<double>(expected_bytes(batch, mid)) <= room * 0.97) {
          lo = mid;
        } else {
          hi = mid - 1;
        }
      }
      edge = lo;
    }
  }
  if (sized && !over_anyway) {
    for (Candidate& c : batch) c.file = c.png;
  }
  if (edge > 0) fit_pictures(batch, edge, sized && !over_anyway);
  const auto pictures_bytes = [&] {
    std::uint64_t total = 0;
    for (const Candidate& c : batch) total += written_bytes(c.png.size(), c);
    return total;
  };
  // Larger than expected: all of them again, alike at a shorter edge that the bytes they came to
  // suggest, a few times at most, each from the pixels of its first copy.
  for (int round = 0; sized && !over_anyway && edge > kInlinePictureEdgeMin && round < 3; ++round) {
    const std::uint64_t size = pictures_bytes();
    if (size <= room) break;
    const double shrink = static_cast<double>(room) / static_cast<double>(size) * 0.97;
    edge = std::max<std::uint32_t>(kInlinePictureEdgeMin, static_cast<std::uint32_t>(edge * shrink));
    fit_pictures(batch, edge, true);
  }
  if (sized && !over_anyway && edge < max_edge && listing + pictures_bytes() > answer_bytes) {
    // Smaller pictures did not bring the answer under its size: they go at max_edge after all.
    for (Candidate& c : batch) {
      c.png = std::move(c.file);
      c.was_reduced = false;
      c.pixels = {};
    }
    edge = max_edge;
    over_anyway = true;
    fit_pictures(batch, edge, false);
  }

  std::uint64_t total = 0;
  std::size_t reduced = 0;
  std::uint32_t full_edge = 0;  // the longest edge of the reduced pictures' files
  std::vector<std::string> left_out;
  for (Candidate& c : batch) {
    if (total + c.png.size() > kMaxResultPicturesTotalBytes) {
      left_out.push_back(c.path);
      continue;
    }
    if (c.was_reduced) {
      ++reduced;
      full_edge = std::max(full_edge, c.longer);
    }
    total += c.png.size();
    content.push_back(text_part("thumbnail " + c.name + ":"));
    content.push_back(image_part(base::base64_encode(c.png)));
  }
  std::string note;
  if (reduced > 0) {
    note = "pictures: attached at most " + std::to_string(edge) +
           " px on their longer edge; the full-size files are at the paths above (" + std::to_string(full_edge) +
           " px on their longer edge; a max_edge up to that attaches them larger).";
    if (edge < max_edge) {
      note += " They were made smaller than " + std::to_string(max_edge) + " px so that this answer stays under " +
              std::to_string(answer_bytes / 1000) + " KB; fewer slides a call, or a max_edge, attach them larger.";
    }
  }
  if (over_anyway) {
    if (!note.empty()) note += '\n';
    note += "pictures: this answer is over " + std::to_string(answer_bytes / 1000) + " KB: its listing alone is " +
            kilobytes_text(listing - 1024) + ", and smaller pictures would not bring it under, so they keep " +
            std::to_string(max_edge) + " px. Fewer slides a call make it shorter.";
  }
  if (!left_out.empty()) {
    if (!note.empty()) note += '\n';
    note += "pictures: " + std::to_string(left_out.size()) + " not attached, as one result carries at most " +
            std::to_string(kMaxResultPicturesTotalBytes >> 20) + " MiB of pictures; their files: " +
            base::join(left_out, ", ") + ". Ask for fewer slides or a smaller max_edge to see them here.";
  }
  if (!gone.empty()) {
    if (!note.empty()) note += '\n';
    note += base::join(gone, "\n");
  }
  if (!note.empty()) content.push_back(text_part(std::move(note)));
  return result_of(std::move(content), false);
}

std::uint32_t tool_picture_edge(const Json& arguments) {
  const Json* edge = base::json::member(arguments, "max_edge");
  if (!edge || !edge->is_number_integer()) return kInlinePictureEdge;
  if (edge->is_number_unsigned() && edge->get<std::uint64_t>() > kInlinePictureEdgeMax) return kInlinePictureEdgeMax;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(edge->get<std::int64_t>(), kInlinePictureEdgeMin,
                                                              kInlinePictureEdgeMax));
}

Json mcp_outcome_result(const ChartToolOutcome& outcome) {
  if (outcome.pictures.empty() || outcome.is_error) return mcp_text_result(outcome.text, outcome.is_error);
  return mcp_result_with_thumbnails(outcome.text, outcome.pictures);
}

std::string result_text_add_duration(std::string_view text, std::uint64_t elapsed_ms) {
  if (base::trim_start(text).starts_with('{')) {
    auto value = base::json::parse(text);
    if (!value || !value->is_object()) return std::string(text);
    (*value)["duration_ms"] = elapsed_ms;
    return base::json::write(*value);
  }
  std::string out(text);
  out += "\nduration_ms: ";
  out += std::to_string(elapsed_ms);
  return out;
}

}  // namespace pelnor::mcp::tools
