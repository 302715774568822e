#pragma once
// In evaluation mode, HALVESTROM_OPENER_LOG (trimmed, not blank) names a file that takes every
// link and file the Hub would open, one JSON line each, in place of the desktop's programs: a
// test can then act as the browser. Outside evaluation mode the variable is ignored.
namespace pelnor::app {

// Installs the recording opener when evaluation mode and the variable say so; whether it did.
bool eval_opener_install();

}  // namespace pelnor::app
