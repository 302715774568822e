// A real MCP client drives `pelnor --mcp`, once over line framing (the SDK's own stdio
// transport) and once over Content-Length framing (a small transport written here).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { binary, cleanEnv, ready, sdk } from './harness.mjs';

function adapterEnv(home) {
  return { ...cleanEnv(), HALVESTROM_EVAL: '1', HALVESTROM_HOME: home, HALVESTROM_MCP_NO_AUTOLAUNCH: '1' };
}

// Content-Length framing over a child's standard streams.
class HeaderFramedTransport {
  constructor(command, args, env) {
    this.command = command;
    this.args = args;
    this.env = env;
    this.buffer = Buffer.alloc(0);
  }
  async start() {
    this.process = spawn(this.command, this.args, { env: this.env, stdio: ['pipe', 'pipe', 'inherit'] });
    this.process.on('error', (e) => this.onerror?.(e));
    this.process.on('close', () => this.onclose?.());
    this.process.stdout.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      this.drain();
    });
  }
  drain() {
    for (;;) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const head = this.buffer.subarray(0, end).toString('utf8');
      const match = /content-length:\s*(\d+)/i.exec(head);
      if (!match) {
        this.onerror?.(new Error(`no Content-Length in ${head}`));
        return;
      }
      const length = Number(match[1]);
      if (this.buffer.length < end + 4 + length) return;
      const body = this.buffer.subarray(end + 4, end + 4 + length).toString('utf8');
      this.buffer = this.buffer.subarray(end + 4 + length);
      this.onmessage?.(JSON.parse(body));
    }
  }
  async send(message) {
    const body = Buffer.from(JSON.stringify(message), 'utf8');
    this.process.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.process.stdin.write(body);
  }
  async close() {
    const closed = new Promise((resolve) => {
      if (this.process.exitCode !== null) resolve();
      else this.process.once('close', resolve);
    });
    this.process.stdin.end();
    await closed;
  }
}

async function scenario(makeTransport) {
  const home = mkdtempSync(join(tmpdir(), 'pelnor-mcp-client-'));
  try {
    const { transport, child } = makeTransport(adapterEnv(home));
    const client = new sdk.Client({ name: 'pelnor-test-client', version: '1.0.0' });
    await client.connect(transport);

    assert.equal(client.getServerVersion().name, 'pelnor');
    assert.equal(client.getServerVersion().version, '0.1.0');
    assert.ok(client.getInstructions().startsWith('Pelnor builds presentation charts'));
    assert.ok(client.getServerCapabilities().tools);

    await client.ping();

    const { tools } = await client.listTools();
    assert.equal(tools.length, 70);
    assert.equal(tools[0].name, 'list_charts');
    assert.equal(tools[39].name, 'close_file');
    assert.ok(!tools.some((t) => t.name === 'create_and_export_chart_png' || t.name === 'place_chart'));
    assert.equal(tools[40].name, 'get_project_settings');
    assert.equal(tools[60].name, 'show_project_page');
    assert.equal(tools[61].name, 'list_files');
    assert.equal(tools[69].name, 'write_markdown');
    for (const t of tools) assert.equal(t.inputSchema.type, 'object', t.name);

    const { resources } = await client.listResources();
    assert.deepEqual(resources.map((r) => r.uri), [
      'halvestrom://guide/recipes',
      'halvestrom://guide/workflow',
      'halvestrom://guide/chart-types',
      'halvestrom://guide/troubleshooting',
      'halvestrom://guide/tool-contract',
      'halvestrom://guide/capabilities',
    ]);
    const read = await client.readResource({ uri: 'halvestrom://guide/workflow' });
    assert.equal(read.contents.length, 1);
    assert.equal(read.contents[0].mimeType, 'text/markdown');
    assert.ok(read.contents[0].text.startsWith('# Chart authoring workflow\n'));

    const unknown = await client.callTool({ name: 'no_such_tool', arguments: {} });
    assert.equal(unknown.isError, true);
    assert.match(unknown.content[0].text, /^Unknown tool: no_such_tool\nduration_ms: \d+$/);
    const developer = await client.callTool({ name: 'list_dir', arguments: { path: '/' } });
    assert.equal(developer.isError, true);
    assert.equal(developer.content[0].text, 'Unknown tool: list_dir');

    const proc = child();
    await client.close();
    if (proc.exitCode === null) await new Promise((resolve) => proc.once('close', resolve));
    assert.equal(proc.exitCode, 0);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

test('line framing through the SDK stdio transport', async (t) => {
  if (!ready(t)) return;
  await scenario((env) => {
    const transport = new sdk.StdioClientTransport({ command: binary, args: ['--mcp'], env, stderr: 'inherit' });
    return { transport, child: () => transport._process };
  });
});

test('Content-Length framing through a transport of our own', async (t) => {
  if (!ready(t)) return;
  await scenario((env) => {
    const transport = new HeaderFramedTransport(binary, ['--mcp'], env);
    return { transport, child: () => transport.process };
  });
});
