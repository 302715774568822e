// A real MCP client on a Hub whose chart windows have the built-in chart page: check_chart and
// get_chart_layout of a long series answer in a size an assistant can hold, in time, on a session
// that lives on, and the Hub hands back the memory the answers took.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { binary, hubEnv, ready, sdk, waitForPort } from './harness.mjs';

// A Hub in evaluation mode in a new home, an SDK client on its adapter, and `body` run with both.
async function withHub(prefix, body) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  mkdirSync(join(home, 'user'));
  const env = hubEnv(home);
  const hub = spawn(binary, ['--silent-boot'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const client = new sdk.Client({ name: 'pelnor-test-client', version: '1.0.0' });
  try {
    await waitForPort(home);
    await client.connect(new sdk.StdioClientTransport({
      command: binary, args: ['--mcp'], env: { ...env, HALVESTROM_MCP_NO_AUTOLAUNCH: '1' }, stderr: 'inherit',
    }));
    await body({ client, hub, home });
  } finally {
    await client.close().catch(() => {});
    hub.kill('SIGTERM');
    if (hub.exitCode === null) await new Promise((resolve) => hub.once('close', resolve));
    rmSync(home, { recursive: true, force: true });
  }
}

// The resident memory of a process, megabytes.
function rssMb(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const found = /^VmRSS:\s+(\d+) kB/m.exec(status);
  return found ? Number(found[1]) / 1024 : 0;
}

const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const textOf = (result) => result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');

test('check_chart and get_chart_layout of a 1,000-point line chart', async (t) => {
  if (!ready(t)) return;
  if (!existsSync('/proc/self/status')) return t.skip('no /proc to read the Hub\'s memory from');
  await withHub('pelnor-chart-page-', async ({ client, hub }) => {
    const call = async (name, args) => {
      const started = performance.now();
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      return { ms: performance.now() - started, isError: !!result.isError, text: textOf(result) };
    };
    const categories = Array.from({ length: 1000 }, (_, i) => `2025-${String(i).padStart(3, '0')}`);
    const values = categories.map((_, i) => 100 + ((i * 37) % 61));
    // The Hub takes up its session while it starts: the first chart may be refused.
    let created;
    for (let tries = 0; tries < 50; tries++) {
      created = await call('create_chart', {
        type: 'line', title: 'Daily visits', categories, series: [{ name: 'Visits', values }],
        // Drawn whole, as asked, the labels collide by the thousand: the heaviest check there is.
        axes: [{ target: 'domain', overflowStrategy: 'none' }],
      });
      if (!created.isError) break;
      await settle(200);
    }
    assert.equal(created.isError, false, created.text);
    const ref = /^chart_ref: (.+)$/m.exec(created.text)[1].trim();

    await settle(500);
    const before = rssMb(hub.pid);
    const checks = [];
    for (let i = 0; i < 3; i++) {
      const check = await call('check_chart', { chart_ref: ref });
      assert.equal(check.isError, false, check.text);
      assert.ok(check.text.length < 4096, `check_chart answered ${check.text.length} bytes`);
      const report = JSON.parse(check.text);
      assert.equal(report.ok, false);
      assert.ok(report.counts.collisions > 0);
      assert.ok(report.issues.length <= 12);
      assert.match(report.more, /get_chart_layout has them all/);
      assert.deepEqual(report.not_measured, []);
      checks.push(check.ms);
    }
    const layouts = [];
    for (let i = 0; i < 3; i++) {
      const layout = await call('get_chart_layout', {
        chart_ref: ref, include_segments: true, include_labels: true, grid_cols: 24, grid_rows: 24,
      });
      assert.equal(layout.isError, false, layout.text.slice(0, 400));
      assert.ok(layout.text.length < 1024 * 1024, `get_chart_layout answered ${layout.text.length} bytes`);
      const parsed = JSON.parse(layout.text);
      assert.equal(parsed.counts.segments, 1000);
      assert.ok(parsed.regions.some((r) => r.id === 'seg:999:0'));
      layouts.push({ ms: layout.ms, bytes: layout.text.length });
    }
    await settle(1000);
    const after = rssMb(hub.pid);
    t.diagnostic(`check_chart ms ${checks.map((m) => m.toFixed(0)).join(', ')}; get_chart_layout ` +
                 `${layouts.map((l) => `${l.ms.toFixed(0)} ms ${l.bytes} B`).join(', ')}; ` +
                 `Hub RSS ${before.toFixed(1)} -> ${after.toFixed(1)} MB`);
    // In time and memory (the fastest check of three, so that one slow turn of a busy machine does
    // not count; the bound is loose, 1 s against some 70 ms here, since it runs on loaded machines
    // too: what it catches is the seconds a check of every box took). Not under the sanitizers.
    if (process.env.PELNOR_SANITIZED !== '1') {
      assert.ok(Math.min(...checks) < 1000, `check_chart took ${checks.join(', ')} ms`);
      assert.ok(after - before < 50, `the Hub's memory went from ${before.toFixed(1)} to ${after.toFixed(1)} MB`);
    }
    // The session lives on, and a preview keeps the chart's 4:3.
    const state = await call('get_chart_state', { chart_ref: ref });
    assert.equal(state.isError, false, state.text.slice(0, 400));
    const preview = await call('render_chart_preview', { chart_ref: ref, inline: false });
    assert.match(preview.text, /^preview: 640x480px/m, preview.text);
  });
});

test('update_presentation repeats check_chart, and a clean chart reads check: ok', async (t) => {
  if (!ready(t)) return;
  await withHub('pelnor-chart-check-', async ({ client, home }) => {
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      return { isError: !!result.isError, text: textOf(result) };
    };
    const deck = join(home, 'user', 'checks.pptx');
    let created;
    for (let tries = 0; tries < 50; tries++) {
      created = await call('create_presentation', { file_path: deck });
      if (!created.isError) break;
      await settle(200);
    }
    assert.equal(created.isError, false, created.text);
    const inserted = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ slide: 1, ops: [{ op: 'insert_chart', x: 40, y: 40, width: 480, height: 300,
        chart: { type: 'clusteredBar', title: 'Requests', categories: ['A', 'B', 'C'],
                 series: [{ name: 'S', values: [4, 5, 6] }] } }] }],
    });
    assert.equal(inserted.isError, false, inserted.text);
    const chartRef = inserted.text.match(/ (pptx-file:[^\s/]+\/\d+\/\d+) "Requests"/);
    assert.ok(chartRef, inserted.text);
    const edit = (args) => call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ chart_ref: chartRef[1], ops: [{ tool: 'edit_chart', args }] }],
    });
    const fine = await edit({ title: 'Requests per second' });
    assert.equal(fine.isError, false, fine.text);
    // Nothing a chart of this build can hold is left unmeasured.
    assert.match(fine.text, /check: ok$/m);
    assert.doesNotMatch(fine.text, /not measured/);
    // A footnote the page draws past the canvas edge is found and named by the check.
    const cut = await edit({ footnote: `Source: ${'a very long note '.repeat(20)}` });
    assert.match(cut.text, /check: 1 clipped \(check_chart on this chart_ref/);
  });
});

test('time series fit at the default size: 24 months and a year of days draw no colliding labels', async (t) => {
  if (!ready(t)) return;
  await withHub('pelnor-chart-fit-', async ({ client, home }) => {
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      return { isError: !!result.isError, text: textOf(result) };
    };
    const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
    const cases = [
      { name: 'months', categories: Array.from({ length: 24 }, (_, i) => `${months[i % 12]} ${2024 + Math.floor(i / 12)}`) },
      { name: 'days', categories: Array.from({ length: 365 }, (_, i) => `2025-${String(i + 1).padStart(3, '0')}`) },
    ];
    for (const type of ['line', 'clusteredBar']) {
      for (const c of cases) {
        const values = c.categories.map((_, i) => 100 + ((i * 37) % 61));
        let created;
        for (let tries = 0; tries < 50; tries++) {
          created = await call('create_chart', { type, categories: c.categories, series: [{ name: 'Visits', values }] });
          if (!created.isError) break;
          await settle(200);
        }
        assert.equal(created.isError, false, created.text);
        const ref = /^chart_ref: (.+)$/m.exec(created.text)[1].trim();
        const check = JSON.parse((await call('check_chart', { chart_ref: ref })).text);
        assert.deepEqual(check.counts, { clipped: 0, collisions: 0, degenerate: 0, mislabelled: 0, misread: 0, unreadable: 0 },
                         `${type} of ${c.name}: ${JSON.stringify(check.issues)}`);
        const png = join(home, `${type}-${c.name}.png`);
        const exported = await call('export_chart_png', { chart_ref: ref, file_path: png });
        assert.equal(exported.isError, false, exported.text);
        assert.ok(existsSync(png), exported.text);
      }
    }
  });
});
