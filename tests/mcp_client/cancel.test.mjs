// A real MCP client cancels a call in flight: the SDK's AbortSignal sends
// notifications/cancelled, the adapter sends no reply for the call, and the next call is answered
// without waiting for the cancelled one to end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { binary, hubEnv, ready, sdk, waitForPort } from './harness.mjs';

// Read in place: an inspection writes only to the Hub's thumbnail cache.
const publicDeck = fileURLToPath(new URL('../../../shared/corpus/pptx-public/45541_Footer.pptx', import.meta.url));

test('a cancelled inspection gets no reply and the next call is answered at once', async (t) => {
  if (!ready(t)) return;
  if (!existsSync(publicDeck)) {
    t.skip('the shared corpus (../shared/corpus/pptx-public) is not here');
    return;
  }
  const home = mkdtempSync(join(tmpdir(), 'pelnor-cancel-'));
  mkdirSync(join(home, 'user'));
  const env = hubEnv(home);
  const hub = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const client = new sdk.Client({ name: 'pelnor-test-client', version: '1.0.0' });
  try {
    await waitForPort(home);
    const transport = new sdk.StdioClientTransport({
      command: binary, args: ['--mcp'], env: { ...env, HALVESTROM_MCP_NO_AUTOLAUNCH: '1' }, stderr: 'inherit',
    });
    await client.connect(transport);
    // Every message from the adapter, by id, to see that none answers the cancelled call.
    const answered = [];
    const deliver = transport.onmessage;
    transport.onmessage = (message) => {
      if (message.id !== undefined) answered.push(message.id);
      deliver?.(message);
    };
    const inspect = {
      name: 'inspect_presentation',
      arguments: { file_path: publicDeck, thumbnails: true, slides: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
    };
    // Once whole, so that the pictures are cached and the call's length is known.
    let started = Date.now();
    const whole = await client.callTool(inspect, undefined, { timeout: 120000 });
    const wholeMs = Date.now() - started;
    assert.equal(whole.isError, false);
    assert.equal(whole.content.filter((c) => c.type === 'image').length, 10);

    const abort = new AbortController();
    const cancelled = client.callTool(inspect, undefined, { timeout: 120000, signal: abort.signal });
    await new Promise((resolve) => setTimeout(resolve, 100));
    const seenBefore = answered.length;
    abort.abort('the user pressed stop');
    await assert.rejects(cancelled);
    started = Date.now();
    const next = await client.callTool({ name: 'list_charts', arguments: {} }, undefined, { timeout: 120000 });
    const nextMs = Date.now() - started;
    assert.equal(next.isError, false);
    // The next call does not wait for what is left of the cancelled one.
    assert.ok(nextMs < Math.max(wholeMs - 100, 100) / 2, `list_charts took ${nextMs} ms, the whole inspection ${wholeMs} ms`);
    // Past the time the cancelled call would have taken, only list_charts was answered.
    await new Promise((resolve) => setTimeout(resolve, wholeMs + 500));
    assert.equal(answered.length - seenBefore, 1);
  } finally {
    await client.close().catch(() => {});
    hub.kill('SIGTERM');
    if (hub.exitCode === null) await new Promise((resolve) => hub.once('close', resolve));
    rmSync(home, { recursive: true, force: true });
  }
});
