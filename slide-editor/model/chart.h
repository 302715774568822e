#pragma once
// The chart of a chart shape. Held behind a Boxed handle by the shape, so
// copying the shape copies the chart.
namespace quarvelin::model {

// Stand-in until the chart model lands: a chart shape keeps its place in the
// shape tree and its frame, and carries no chart data yet.
struct Chart {
  bool operator==(const Chart&) const = default;
};

}  // namespace quarvelin::model
