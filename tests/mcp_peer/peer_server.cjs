// The MCP server both peers run, on the SDK pinned in ../mcp_client (test only): five tools
// listed in two pages, and an "echo" tool that answers its text.
const { createRequire } = require('node:module');
const path = require('node:path');

const sdkRequire = createRequire(path.join(__dirname, '..', 'mcp_client', 'package.json'));
const { Server } = sdkRequire('@modelcontextprotocol/sdk/server/index.js');
const { ListToolsRequestSchema, CallToolRequestSchema } = sdkRequire('@modelcontextprotocol/sdk/types.js');

const TOOLS = ['echo', 'alpha', 'beta', 'gamma', 'delta'].map((name) => ({
  name,
  description: `The ${name} tool`,
  inputSchema: { type: 'object', properties: { text: { type: 'string' } } },
  annotations: { readOnlyHint: name !== 'echo' },
}));
const PAGE = 3;

function makeServer() {
  const server = new Server({ name: 'peer', version: '1.0.0' }, { capabilities: { tools: {} } });
  server.setRequestHandler(ListToolsRequestSchema, async (request) => {
    const start = Number(request.params?.cursor ?? 0);
    const page = TOOLS.slice(start, start + PAGE);
    const next = start + PAGE < TOOLS.length ? String(start + PAGE) : undefined;
    return next === undefined ? { tools: page } : { tools: page, nextCursor: next };
  });
  server.setRequestHandler(CallToolRequestSchema, async (request) => ({
    content: [{ type: 'text', text: `echo: ${request.params.arguments?.text ?? ''}` }],
  }));
  return server;
}

module.exports = { makeServer, sdkRequire };
