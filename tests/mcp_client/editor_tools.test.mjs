// A real MCP client on a Hub that has no editor page (no browser engine runs pages here): one tool
// of each group that the editor page would carry out answers at once with what works instead, and
// update_presentation writes a .pptx without waiting for a page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { binary, cleanEnv, ready, sdk } from './harness.mjs';

// Signed in through the evaluation session; the account service itself is unreachable.
function hubEnv(home) {
  return {
    ...cleanEnv(),
    HOME: join(home, 'user'),
    HALVESTROM_EVAL: '1',
    HALVESTROM_HOME: home,
    HALVESTROM_URL: 'http://127.0.0.1:9',
    HALVESTROM_SESSION_TOKEN: 'fake-token-1',
  };
}

async function waitForPort(home) {
  const file = join(home, 'mcp-port');
  for (let i = 0; i < 400; i++) {
    if (existsSync(file) && readFileSync(file, 'utf8').trim() !== '') return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the Hub published no port within 20 s');
}

const kNoPage = "runs in Hub's editor page, which this build does not include, so nothing here can carry it out.";

test('a Hub without an editor page answers every group at once', async (t) => {
  if (!ready(t)) return;
  const home = mkdtempSync(join(tmpdir(), 'pelnor-no-page-'));
  mkdirSync(join(home, 'user'));
  mkdirSync(join(home, 'work'));
  const env = hubEnv(home);
  const hub = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const client = new sdk.Client({ name: 'pelnor-test-client', version: '1.0.0' });
  try {
    await waitForPort(home);
    await client.connect(new sdk.StdioClientTransport({
      command: binary, args: ['--mcp'], env: { ...env, HALVESTROM_MCP_NO_AUTOLAUNCH: '1' }, stderr: 'inherit',
    }));
    const timed = async (name, args) => {
      const started = Date.now();
      const result = await client.callTool({ name, arguments: args });
      const ms = Date.now() - started;
      assert.ok(ms < 1000, `${name} took ${ms} ms: ${result.content.map((c) => c.text).join('\n')}`);
      return { ...result, text: result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n') };
    };

    // A new deck is written and says that it was not opened here.
    const deck = join(home, 'work', 'q3.pptx');
    const created = await timed('create_presentation', { file_path: deck });
    assert.equal(created.isError, false, created.text);
    assert.ok(existsSync(deck));

    // update_presentation writes its edit; showing the file is left out when asked.
    const updated = await timed('update_presentation', {
      file_path: deck, show: false,
      edits: [{ slide: 1, ops: [{ op: 'add_text_box', text: 'Written without a page', x: 40, y: 40, width: 400, height: 60 }] }],
    });
    assert.equal(updated.isError, false, updated.text);
    assert.match(updated.text, /status: written/);
    assert.doesNotMatch(updated.text, /shown:/);
    const shown = await timed('update_presentation', {
      file_path: deck,
      edits: [{ slide: 1, ops: [{ op: 'add_text_box', text: 'Again', x: 40, y: 120, width: 400, height: 60 }] }],
    });
    assert.equal(shown.isError, false, shown.text);
    assert.match(shown.text, /shown: no \(Hub's editor page, which shows files, is not part of this build/);

    // The file tools, the presentation tools on a local file and the project tools.
    for (const [name, args] of [
      ['open_file', { file_path: deck }],
      ['inspect_presentation', { file_path: deck }],
      ['get_project_settings', { project: join(home, 'work') }],
    ]) {
      const answer = await timed(name, args);
      assert.equal(answer.isError, true, `${name}: ${answer.text}`);
      assert.ok(answer.text.includes(kNoPage), `${name}: ${answer.text}`);
    }
  } finally {
    await client.close().catch(() => {});
    hub.kill('SIGTERM');
    if (hub.exitCode === null) await new Promise((resolve) => hub.once('close', resolve));
    rmSync(home, { recursive: true, force: true });
  }
});
