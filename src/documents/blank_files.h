#pragma once
// Blank Word documents and workbooks: fixed package parts packed into a ZIP archive in memory.
// Every entry is deflated at the default level and dated 1980-01-01 00:00:00, so two blank
// files made at different times are byte-identical.
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::documents {

struct BlankEntry {
  std::string_view name;
  std::string_view bytes;
};

// The parts of a blank Word document (3) and of a blank workbook (6), in package order.
std::span<const BlankEntry> blank_docx_entries();
std::span<const BlankEntry> blank_xlsx_entries();

// A ZIP archive holding exactly `entries`, in that order. Fails only when the archive library
// does (out of memory, a name too long for the format).
base::Result<std::string> blank_files_zip(std::span<const BlankEntry> entries);

// The packages themselves.
base::Result<std::string> blank_docx();
base::Result<std::string> blank_xlsx();

}  // namespace pelnor::documents
