#pragma once
// Slides built in code, pixel probes and the readable display list of a recorded render.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/presentation.h"
#include "slide-editor/render/canvas.h"
#include "slide-editor/render/render.h"
#include "slide-editor/render/state.h"

namespace quarvelin::render::testing {

// A deck of one master (the default theme, no shapes, no layouts) and one slide with `shapes`.
model::Presentation deck_with(std::vector<model::Shape> shapes, double width = 960, double height = 540);

model::Shape rect_shape(std::uint32_t id, double x, double y, double cx, double cy,
                        std::optional<model::Fill> fill = std::nullopt);
model::Shape group_shape(std::uint32_t id, double x, double y, double cx, double cy, std::vector<model::Shape> children);
model::Fill solid(model::Rgba color);
model::LineProps solid_line(model::Rgba color, double width);

// A deck whose drawing gives things up on every tree: the slide's background picture and a
// shadowed picture of the slide (drawn twice) are corrupt, a second picture of the slide is a
// corrupt file of 65 MiB, the layout holds an object frame without a preview picture (id 7,
// "Object 2", kind "Excel.Sheet.12") and the master a picture whose part is missing (id 9).
model::Presentation deck_with_pictures_not_drawn();

struct Pixel {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Pixel&) const = default;
};
Pixel pixel_at(const RenderedSlide& slide, std::uint32_t x, std::uint32_t y);
Pixel pixel_at(const CanvasPixels& pixels, std::uint32_t x, std::uint32_t y);
// Within `tolerance` on every channel.
bool near(Pixel got, Pixel want, int tolerance = 2);
std::string describe(Pixel p);

// Renders slide 0 and records every canvas operation.
RenderedSlide render_recorded(const model::Presentation& deck, const SlideRenderOptions& options, CanvasLog& log);

// One line per operation; numbers rounded to 4 decimals.
std::string display_list(const CanvasLog& log);
std::string path_text(const Path& path);

// Sets the thread's test hooks for one scope and clears them afterwards.
class HookScope {
 public:
  HookScope() = default;
  ~HookScope() { render_test_hooks() = {}; }
  RenderTestHooks& hooks() { return render_test_hooks(); }
};

}  // namespace quarvelin::render::testing
