// The peer as an HTTP connector on loopback: streamable HTTP with sessions, answering in JSON
// ("json") or in event streams ("sse"). Prints its port on the first line of standard output.
// With "bearer", a token and a metadata address after the mode, every request must carry that
// bearer token; others get 401 naming the protected-resource metadata.
const http = require('node:http');
const { randomUUID } = require('node:crypto');
const { makeServer, sdkRequire } = require('./peer_server.cjs');
const { StreamableHTTPServerTransport } = sdkRequire('@modelcontextprotocol/sdk/server/streamableHttp.js');

const json = process.argv[2] === 'json';
const bearer = process.argv[3] === 'bearer' ? { token: process.argv[4], metadata: process.argv[5] } : undefined;
const transports = new Map();

const listener = http.createServer(async (req, res) => {
  let body = '';
  for await (const chunk of req) body += chunk;
  if (bearer && req.headers.authorization !== `Bearer ${bearer.token}`) {
    res.writeHead(401, { 'WWW-Authenticate': `Bearer resource_metadata="${bearer.metadata}"` }).end('sign in first');
    return;
  }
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
