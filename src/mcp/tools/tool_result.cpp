#include "mcp/tools/tool_result.h"

#include <algorithm>
#include <atomic>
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

Json mcp_result_with_thumbnails(std::string_view text, std::span<const std::string> pictures, std::uint32_t max_edge,
                                std::uint64_t answer_bytes) {
  Json content = Json::array({text_part(std::string(text))});
  // The edge the pictures are attached at: max_edge, or less where the answer must fit.
  std::uint32_t edge = max_edge;
  std::size_t attached = 0;
  std::uint64_t total = 0;
  std::size_t reduced = 0;
  std::uint32_t full_edge = 0;  // the longest edge of the reduced pictures' files
  std::vector<std::string> left_out;
  std::size_t start = 0;
  // The next pictures to attach, read as many at a time as there are places left, and made to
  // fit side by side (each on its own bytes).
  struct Candidate {
    std::string_view name;
    std::string_view path;
    std::string png;
    // While the answer's size may call for a smaller edge: the file's bytes, and once reduced the
    // pixels of the reduced copy, from which a smaller one is made without reading the file again.
    std::string file;
    base::Image pixels;
    bool was_reduced = false;
    std::uint32_t full_edge = 0;
  };
  std::vector<Candidate> batch;
  while (start < text.size() && attached < kMaxResultPictures) {
    batch.clear();
    while (start < text.size() && batch.size() < kMaxResultPictures - attached) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      const auto name = picture_name(line);
      if (!name) continue;
      const std::string_view path = base::trim(*name);
      if (path.empty() || std::ranges::find(pictures, path) == pictures.end()) continue;
      auto bytes = base::read_file_bounded(std::string(path), kMaxResultPictureBytes);
      if (!bytes || !std::string_view(*bytes).starts_with(kToolResultPngSignature)) continue;
      batch.push_back(Candidate{*name, path, std::move(*bytes), {}, {}});
    }
    // A picture that cannot be read (or memory not found) for reducing goes as it is, within
    // the total.
    const bool may_refit = answer_bytes > 0 && edge > 0;
    const auto fit = [&edge, may_refit](Candidate& c) noexcept {
      try {
        if (c.was_reduced && !c.pixels.rgba.empty()) {
          // Again at a shorter edge: from the pixels of the first copy, the file not decoded again.
          const base::Image smaller = image_fit_edge(c.pixels, edge);
          auto out = base::encode_png_compact(smaller);
          if (out) c.png.assign(out->begin(), out->end());
          return;
        }
        if (may_refit && c.was_reduced) c.png = c.file;
        auto fitted = png_fit_edge(c.png, edge, may_refit);
        if (!fitted || !fitted->reduced()) return;
        c.was_reduced = true;
        c.full_edge = std::max(fitted->full.width, fitted->full.height);
        c.png = std::move(fitted->png);
        c.pixels = std::move(fitted->pixels);
      } catch (const std::bad_alloc&) {
      }
    };
    const auto fit_batch = [&] {
      const bool reduces = edge > 0 && batch.size() > 1;
      const std::size_t workers = reduces ? std::min<std::size_t>(batch.size(), kPictureFitThreads) : 0;
      if (workers > 1) {
        std::atomic<std::size_t> next{0};
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < workers; ++i) {
          threads.emplace_back([&] {
            for (std::size_t k = next++; k < batch.size(); k = next++) fit(batch[k]);
          });
        }
      } else {
        for (Candidate& c : batch) fit(c);
      }
    };
    if (may_refit) {
      for (Candidate& c : batch) c.file = c.png;
    }
    fit_batch();
    // Over the answer's size: all the pictures of the batch again, alike at a shorter edge that
    // the bytes they came to suggest, a few times at most, each from the pixels of its first copy
    // (a picture that was not reduced, from its file). Slide pictures, mostly edges and text,
    // shrink in bytes about as their edge does, not as their area.
    for (int round = 0; answer_bytes > 0 && edge > kInlinePictureEdgeMin && round < 3; ++round) {
      // The answer so far as written, with room for the envelope and the notes.
      const std::uint64_t size = base::json::write(content).size() + 1024;
      std::uint64_t pictures_size = 0;
      for (const Candidate& c : batch) pictures_size += (c.png.size() + 2) / 3 * 4 + c.name.size() + 128;
      if (size + pictures_size <= answer_bytes) break;
      const double room = size < answer_bytes ? static_cast<double>(answer_bytes - size) : 0.0;
      const double shrink = room / static_cast<double>(pictures_size) * 0.97;
      edge = std::max<std::uint32_t>(kInlinePictureEdgeMin, static_cast<std::uint32_t>(edge * shrink));
      fit_batch();
    }
    for (Candidate& c : batch) {
      if (total + c.png.size() > kMaxResultPicturesTotalBytes) {
        left_out.emplace_back(c.path);
        continue;
      }
      if (c.was_reduced) {
        ++reduced;
        full_edge = std::max(full_edge, c.full_edge);
      }
      total += c.png.size();
      content.push_back(text_part("thumbnail " + std::string(c.name) + ":"));
      content.push_back(image_part(base::base64_encode(c.png)));
      ++attached;
    }
  }
  std::string note;
  if (reduced > 0) {
    note = "pictures: attached at most " + std::to_string(edge) +
           " px on their longer edge; the full-size files are at the paths above (" + std::to_string(full_edge) +
           " px on their longer edge; a max_edge up to that attaches them larger).";
    if (edge < max_edge) {
      note += " They were made smaller than " + std::to_string(max_edge) + " px so that this answer stays under " +
              std::to_string(answer_bytes / 1000) +
              " KB; fewer slides a call, or a max_edge, attach them larger.";
    }
  }
  if (!left_out.empty()) {
    if (!note.empty()) note += '\n';
    note += "pictures: " + std::to_string(left_out.size()) + " not attached, as one result carries at most " +
            std::to_string(kMaxResultPicturesTotalBytes >> 20) + " MiB of pictures; their files: " +
            base::join(left_out, ", ") + ". Ask for fewer slides or a smaller max_edge to see them here.";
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
