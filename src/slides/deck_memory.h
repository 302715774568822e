#pragma once
// What a read presentation holds in memory, estimated from its model: every member of every
// value in it, the slides, masters, layouts, notes and handout masters with their shape trees,
// text and run properties, fills, tables and charts, and the pictures and part bytes they share
// (each buffer counted once, whatever holds it). It is what the slide store charges a loaded
// revision against its budget: a deck's model is many times the size of its file, and its
// pictures are held whole.
#include <cstdint>

#include "documents/document_jobs.h"
#include "slide-editor/model/presentation.h"

namespace pelnor::slides {

std::uint64_t presentation_held_bytes(const quarvelin::model::Presentation& presentation);

// What a loaded revision's summary (slide ids and signatures) and presentation hold outside
// the record that holds them both (its own size is the caller's to add).
std::uint64_t revision_held_bytes(const documents::SlideRevision& summary,
                                  const quarvelin::model::Presentation& presentation);

}  // namespace pelnor::slides
