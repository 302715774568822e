#pragma once
// The names of the adapter's process and its ancestors, nearest first, as the process table
// tells them; reported once per run so that the Hub knows which AI client it serves.
//
// Read from /proc/<pid>/stat (the parent id and the command name, the two fields a process
// lister would print), which costs no process start.
#include <string>

namespace pelnor::mcp::tools {

// Up to eight names joined by single blanks (runs of blanks inside a name shrink to one); the
// empty text when nothing could be learned. The walk stops at a process that cannot be read,
// and before naming one whose parent id is 0, its own id or no number.
std::string mcp_client_parent_process();

// Test seam: the folder that holds <pid>/stat in place of /proc (nothing restores it).
void mcp_set_proc_root_for_tests(std::string path);

}  // namespace pelnor::mcp::tools
