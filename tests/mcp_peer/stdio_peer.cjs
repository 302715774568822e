// The peer as a program connector: MCP over standard input and output.
const { makeServer, sdkRequire } = require('./peer_server.cjs');
const { StdioServerTransport } = sdkRequire('@modelcontextprotocol/sdk/server/stdio.js');

makeServer().connect(new StdioServerTransport());
