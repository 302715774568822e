// The peer as an HTTP connector on loopback: streamable HTTP with sessions, answering in JSON
// ("json") or in event streams ("sse"). Prints its port on the first line of standard output.
const http = require('node:http');
const { randomUUID } = require('node:crypto');
const { makeServer, sdkRequire } = require('./peer_server.cjs');
const { StreamableHTTPServerTransport } = sdkRequire('@modelcontextprotocol/sdk/server/streamableHttp.js');

const json = process.argv[2] === 'json';
const transports = new Map();

const listener = http.createServer(async (req, res) => {
  let body = '';
  for await (const chunk of req) body += chunk;
  const sid = req.headers['mcp-session-id'];
  let transport = sid ? transports.get(sid) : undefined;
  if (sid && !transport) {
    res.writeHead(404).end('unknown session');
    return;
  }
  if (!transport) {
    transport = new StreamableHTTPServerTransport({
      sessionIdGenerator: () => randomUUID(),
      enableJsonResponse: json,
      onsessioninitialized: (id) => transports.set(id, transport),
    });
    await makeServer().connect(transport);
  }
  await transport.handleRequest(req, res, body ? JSON.parse(body) : undefined);
});
listener.listen(0, '127.0.0.1', () => process.stdout.write(`${listener.address().port}\n`));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
