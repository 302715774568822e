// The pelnor executable: chooses the Hub, the MCP adapter or the status report.
int main() { return 0; }
