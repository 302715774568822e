// Runs MCP tool calls through `pelnor --mcp` with the official SDK client, for the end-to-end
// tests: node tool_calls.mjs <pelnor> <steps.json>. The steps are [{tool, args}] run in order;
// "$ref" anywhere in args stands for the chart_ref of the last call that answered one. One JSON
// line per call goes to stdout: {tool, ms, isError, text}. The adapter inherits this
// environment (evaluation mode, the Hub's home).
import { readFileSync } from 'node:fs';

const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');

const [binary, stepsFile] = process.argv.slice(2);
const steps = JSON.parse(readFileSync(stepsFile, 'utf8'));
const transport = new StdioClientTransport({ command: binary, args: ['--mcp'], env: process.env, stderr: 'inherit' });
const client = new Client({ name: 'pelnor-e2e', version: '1.0.0' });
await client.connect(transport);

let ref = '';
for (const step of steps) {
  const args = JSON.parse(JSON.stringify(step.args ?? {}).replaceAll('$ref', ref));
  const started = performance.now();
  let result;
  try {
    result = await client.callTool({ name: step.tool, arguments: args }, undefined, { timeout: 120000 });
  } catch (e) {
    result = { isError: true, content: [{ type: 'text', text: `client error: ${e.message}` }] };
  }
  const ms = performance.now() - started;
  const text = (result.content ?? []).filter((c) => c.type === 'text').map((c) => c.text).join('\n');
  const found = /^chart_ref: (.+)$/m.exec(text);
  if (found) ref = found[1].trim();
  process.stdout.write(JSON.stringify({ tool: step.tool, ms, isError: !!result.isError, text }) + '\n');
}
await client.close();
