// The pelnor executable: the Hub, the MCP adapter or the status report.
#include "app_entry.h"

int main(int argc, char** argv) { return pelnor::app_main(argc, argv); }
