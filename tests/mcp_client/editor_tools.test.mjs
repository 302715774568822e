// A real MCP client on a Hub that has no editor page (no browser engine runs pages here): one tool
// of each group that the editor page would carry out answers at once with what works instead,
// update_presentation writes a .pptx without waiting for a page, and an assistant sees the local
// deck it edits through the Hub's own routes (inspection, slide pictures, previews, chart
// listing and chart edits by reference).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { binary, hubEnv, ready, sdk, waitForPort } from './harness.mjs';

// A Hub in evaluation mode in a new home (with user/ and work/ in it), an SDK client on its
// adapter, and `body` run with both; everything is stopped and removed afterwards.
async function withHub(prefix, body) {
  const home = mkdtempSync(join(tmpdir(), prefix));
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
    await body({ home, client });
  } finally {
    await client.close().catch(() => {});
    hub.kill('SIGTERM');
    if (hub.exitCode === null) await new Promise((resolve) => hub.once('close', resolve));
    rmSync(home, { recursive: true, force: true });
  }
}

const kNoPage = "runs in Hub's editor page, which this build does not include, so nothing here can carry it out.";

test('a Hub without an editor page answers every group at once', async (t) => {
  if (!ready(t)) return;
  await withHub('pelnor-no-page-', async ({ home, client }) => {
    const timed = async (name, args) => {
      const started = Date.now();
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      const ms = Date.now() - started;
      // Answered without waiting for a page: a wait for one lasts 20 s or more, while a busy
      // machine may take a few seconds for the answer itself (its speed is the benchmarks' to say).
      assert.ok(ms < 10000, `${name} took ${ms} ms: ${result.content.map((c) => c.text).join('\n')}`);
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

    // The file tools and the project tools.
    for (const [name, args] of [
      ['open_file', { file_path: deck }],
      ['get_project_settings', { project: join(home, 'work') }],
    ]) {
      const answer = await timed(name, args);
      assert.equal(answer.isError, true, `${name}: ${answer.text}`);
      assert.ok(answer.text.includes(kNoPage), `${name}: ${answer.text}`);
    }
  });
});

// A copy of a public deck, from the shared corpus beside the checkout.
const publicDeck = fileURLToPath(new URL('../../../shared/corpus/pptx-public/2411-Performance_Up.pptx', import.meta.url));
// The corpus is read-only; a user's copy of a deck is theirs to write.
const copyPublicDeck = (to) => {
  copyFileSync(publicDeck, to);
  chmodSync(to, 0o644);
};

const textOf = (result) => result.content.filter((c) => c.type === 'text').map((c) => c.text).join('\n');
const pngWidth = (bytes) => bytes.readUInt32BE(16);
const isPng = (bytes) => bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
// The lines of one slide in an inspection report.
function slideSection(text, number) {
  const lines = text.split('\n');
  const start = lines.findIndex((l) => l.startsWith(`slide ${number} (id `));
  if (start < 0) return '';
  const end = lines.findIndex((l, i) => i > start && /^\S/.test(l));
  return lines.slice(start, end < 0 ? undefined : end).join('\n');
}

test('an assistant sees and edits a local deck without an editor page', async (t) => {
  if (!ready(t)) return;
  if (!existsSync(publicDeck)) {
    t.skip('the shared corpus (../shared/corpus/pptx-public) is not here');
    return;
  }
  await withHub('pelnor-local-deck-', async ({ home, client }) => {
    const call = async (name, args) => {
      const started = Date.now();
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      t.diagnostic(`${name} took ${Date.now() - started} ms`);
      return { ...result, text: textOf(result) };
    };
    const deck = join(home, 'work', 'Performance.pptx');
    copyPublicDeck(deck);

    // The inspection: layouts and every slide's shapes, with ids and names that the edits address.
    const inspected = await call('inspect_presentation', { file_path: deck });
    assert.equal(inspected.isError, false, inspected.text);
    assert.match(inspected.text, /^layouts: 1 "Title Slide", 2 "Title and Content"/m);
    assert.match(inspected.text, /\(48 slides\)/);
    for (let n = 1; n <= 48; n++) assert.notEqual(slideSection(inspected.text, n), '', `slide ${n} is listed`);
    const first = slideSection(inspected.text, 1);
    const shapes = [...first.matchAll(/^ {2}#(\d+) "([^"]+)" (placeholder|text_box)/gm)];
    assert.ok(shapes.length >= 2, first);
    const [, byId] = shapes[0];
    const [, , byName] = shapes[1];
    const edited = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ slide: 1, ops: [{ op: 'set_text', shape_id: Number(byId), text: 'Tuned by id' },
                                { op: 'set_text', shape: byName, text: 'Tuned by name' }] }],
    });
    assert.equal(edited.isError, false, edited.text);
    assert.match(edited.text, /status: written/);
    const after = slideSection((await call('inspect_presentation', { file_path: deck, slides: [1] })).text, 1);
    assert.match(after, new RegExp(`#${byId} "[^"]+" \\S+[^\\n]*\\n {6}Tuned by id`));
    assert.match(after, new RegExp(`"${byName}"[^\\n]*\\n {6}Tuned by name`));

    // Slide pictures: drawn into the thumbnail cache and attached.
    const pictured = await call('inspect_presentation', { file_path: deck, slides: [1, 2], thumbnails: true });
    assert.equal(pictured.isError, false, pictured.text);
    const paths = [...pictured.text.matchAll(/^ {2}thumbnail_png: (.+)$/gm)].map((m) => m[1]);
    assert.equal(paths.length, 2, pictured.text);
    assert.equal(pictured.content.filter((c) => c.type === 'image').length, 2);
    const pictures = paths.map((p) => readFileSync(p));
    for (const bytes of pictures) {
      assert.ok(isPng(bytes));
      assert.equal(pngWidth(bytes), 1280);
    }
    assert.ok(!pictures[0].equals(pictures[1]), 'two slides, two pictures');

    // The preview: its reference and the slide's picture inline, at max_edge (640 unless asked)
    // and never past the file's own size.
    const preview = await call('open_presentation_preview', { file_path: deck, slide: 2 });
    assert.equal(preview.isError, false, preview.text);
    assert.equal(preview.content[0].type, 'image');
    assert.equal(pngWidth(Buffer.from(preview.content[0].data, 'base64')), 640);
    assert.match(preview.text, /^size: 640x\d+ px attached \(max_edge 640\); the file at png_path is 1280x\d+ px$/m);
    for (const [edge, width] of [[300, 300], [1281, 1280], [2048, 1280]]) {
      const sized = await call('open_presentation_preview', { file_path: deck, slide: 2, max_edge: edge });
      assert.equal(sized.isError, false, sized.text);
      const bytes = Buffer.from(sized.content[0].data, 'base64');
      assert.equal(pngWidth(bytes), width, `max_edge ${edge}`);
      if (width === 1280) assert.ok(bytes.equals(pictures[1]), 'the file as it is');
    }
    assert.match(preview.text, /^preview_ref: pptx-file:\S+$/m);
    assert.match(preview.text, /^slides: 48$/m);
    assert.match(preview.text, /no preview window is shown in this build/);

    // A chart that update_presentation places is listed and edited by its reference.
    const inserted = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ slide: 2, ops: [{ op: 'insert_chart', x: 40, y: 40, width: 480, height: 300,
        chart: { type: 'clusteredBar', title: 'Requests per second', categories: ['1.3', '2.0', '2.2'],
                 series: [{ name: 'Prefork', values: [400, 520, 610] }] } }] }],
    });
    assert.equal(inserted.isError, false, inserted.text);
    const chartRef = inserted.text.match(/ (pptx-file:[^\s/]+\/\d+\/(\d+)) "Requests per second"/);
    assert.ok(chartRef, inserted.text);
    const listed = await call('list_charts', { file_path: deck });
    assert.equal(listed.isError, false, listed.text);
    assert.match(listed.text, new RegExp(`chart_ref: ${chartRef[1]}\\nslide: 2\\n[^]*?title: Requests per second`));
    const pictureOf = async () => {
      const shown = await call('inspect_presentation', { file_path: deck, slides: [2], image_shape: chartRef[2] });
      const path = shown.text.match(/^image_png: (.+)$/m);
      assert.ok(path, shown.text);
      return readFileSync(path[1]);
    };
    const before = await pictureOf();
    const retitled = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ chart_ref: chartRef[1], ops: [{ tool: 'edit_chart', args: { title: 'Throughput by version' } }] }],
    });
    assert.equal(retitled.isError, false, retitled.text);
    assert.match(retitled.text, /status: written/);
    assert.match(retitled.text, new RegExp(`${chartRef[1]}: written \\(slide 2\\), payload tags\\+png, verified`));
    const relisted = await call('list_charts', { file_path: deck });
    assert.match(relisted.text, new RegExp(`chart_ref: ${chartRef[1]}\\nslide: 2\\n[^]*?title: Throughput by version`));
    assert.doesNotMatch(relisted.text, /title: Requests per second/);
    const redrawn = await pictureOf();
    assert.ok(isPng(redrawn) && !redrawn.equals(before), 'the chart picture was redrawn');

    // An insert_chart that fails is reported; the other edit of the call is written.
    const plain = join(home, 'work', 'slide.png');
    writeFileSync(plain, pictures[0]);
    const partial = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ slide: 3, ops: [{ op: 'insert_chart', chart_data_path: plain }] },
              { slide: 3, ops: [{ op: 'add_text_box', text: 'Written anyway', x: 40, y: 40, width: 300, height: 40 }] }],
    });
    assert.equal(partial.isError, false, partial.text);
    assert.match(partial.text, /^status: PARTIAL, 1 edit\(s\) failed and were not applied; the rest is written/);
    assert.match(partial.text, /edits\[0\]: FAILED: ops\[0\] insert_chart: chart_data_path .* is a PNG without Halvestrom chart data\./);
    assert.match(slideSection((await call('inspect_presentation', { file_path: deck, slides: [3] })).text, 3), /Written anyway/);
  });
});

// What the adapter says before any call: no description, property text, instruction or guide
// offers a road that this build lacks, unless the same sentence says that it is refused here (the tools
// refused as a whole say so in their lead).
const road =
  /\b(open_file|file_tools|file_call|save_file|close_file)\b|main window|save dialog|native dialog|native save as|(^|[^_])axis[ _]breaks?\b/i;
const refusedHere =
  /refused|not part of this build|does not include|no editor|draws no|shows no|has no|does not have|does not support/i;
function offeredRoads(where, text, out) {
  for (const sentence of text.split(/\. |\n/)) {
    if (road.test(sentence) && !refusedHere.test(sentence)) out.push(`${where}: ${sentence}`);
  }
}
// The guides are hard-wrapped Markdown: a line feed inside a paragraph or a list item is a blank;
// one before a list item, a table row, a heading, a code fence or a blank line stays.
const unwrapped = (text) => text.replace(/\n(?!\n| *(- |\||#|```|[0-9]+\. )) */g, ' ');
function schemaTexts(where, schema, out) {
  if (Array.isArray(schema)) for (const item of schema) schemaTexts(where, item, out);
  else if (schema && typeof schema === 'object') {
    for (const [key, value] of Object.entries(schema)) {
      if (key === 'description' && typeof value === 'string') offeredRoads(where, value, out);
      else schemaTexts(`${where}/${key}`, value, out);
    }
  }
}

test('the tool list, the instructions and the guides describe this build, and slide pictures come at a sane size', async (t) => {
  if (!ready(t)) return;
  if (!existsSync(publicDeck)) {
    t.skip('the shared corpus (../shared/corpus/pptx-public) is not here');
    return;
  }
  await withHub('pelnor-texts-', async ({ home, client }) => {
    const offered = [];
    const { tools } = await client.listTools();
    for (const tool of tools) {
      if (/^(Refused in this build|With file_path this is refused)/.test(tool.description)) continue;
      offeredRoads(tool.name, tool.description, offered);
      schemaTexts(tool.name, tool.inputSchema, offered);
    }
    offeredRoads('instructions', client.getInstructions(), offered);
    const { resources } = await client.listResources();
    assert.equal(resources.length, 6);
    for (const { uri } of resources) {
      const { contents } = await client.readResource({ uri });
      offeredRoads(uri, unwrapped(contents[0].text), offered);
    }
    assert.deepEqual(offered, []);
    const inspect = tools.find((tool) => tool.name === 'inspect_presentation');
    assert.match(inspect.inputSchema.properties.thumbnails.description, /local deck/);
    assert.match(inspect.inputSchema.properties.image_shape.description, /local deck/);

    const deck = join(home, 'work', 'Performance.pptx');
    copyPublicDeck(deck);
    const slides = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
    const look = async (args) => {
      const started = Date.now();
      const result = await client.callTool({ name: 'inspect_presentation', arguments: { file_path: deck, slides, thumbnails: true, ...args } },
        undefined, { timeout: 120000 });
      const bytes = JSON.stringify(result).length;
      const images = result.content.filter((c) => c.type === 'image').map((c) => Buffer.from(c.data, 'base64'));
      t.diagnostic(`max_edge ${args.max_edge ?? 'default'}: ${images.length} pictures, ${bytes} bytes, ${Date.now() - started} ms`);
      t.diagnostic(`text ${textOf(result).length}, pictures ${images.map((b) => b.length).join(' ')}`);
      assert.equal(result.isError, false, textOf(result));
      return { result, bytes, images, text: textOf(result) };
    };
    const sane = await look({});
    assert.equal(sane.images.length, 10);
    // The default keeps the answer under 1 MB: this deck's ten pictures come a little smaller than 640 px, and say so.
    assert.ok(sane.bytes < 1e6, `${sane.bytes} bytes`);
    for (const bytes of sane.images) assert.ok(isPng(bytes) && pngWidth(bytes) <= 640, `width ${pngWidth(bytes)}`);
    assert.match(sane.text, /attached at most \d+ px on their longer edge; the full-size files are at the paths above/);
    assert.match(sane.text, /They were made smaller than 640 px so that this answer stays under 1000 KB/);
    const files = [...sane.text.matchAll(/^ {2}thumbnail_png: (.+)$/gm)].map((m) => m[1]);
    assert.equal(files.length, 10);
    for (const file of files) assert.equal(pngWidth(readFileSync(file)), 1280);

    const full = await look({ max_edge: 1280 });
    assert.ok(full.images.length >= 1);
    for (const bytes of full.images) assert.equal(pngWidth(bytes), 1280);
    assert.ok(full.images.length === 10 || /not attached, as one result carries at most 4 MiB/.test(full.text), full.text);
  });
});

test('an inspection reports what the slides show: overflow where text leaves its frame, and the axes a chart draws', async (t) => {
  if (!ready(t)) return;
  await withHub('pelnor-reports-', async ({ home, client }) => {
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 120000 });
      return { ...result, text: textOf(result) };
    };
    // A chart from a recipe whose secondary axis the chart data leaves unsaid: its picture shows
    // the values on the left, the periods along the bottom and the margin on the right.
    const deck = join(home, 'work', 'recipe.pptx');
    assert.equal((await call('create_presentation', { file_path: deck })).isError, false);
    const inserted = await call('update_presentation', {
      file_path: deck, show: false, thumbnails: false,
      edits: [{ slide: 1, ops: [{ op: 'insert_chart', chart: { recipe: 'margin-trend' } }] }],
    });
    assert.equal(inserted.isError, false, inserted.text);
    const inspected = await call('inspect_presentation', { file_path: deck, thumbnails: true });
    assert.equal(inspected.isError, false, inspected.text);
    assert.match(inspected.text, /^ {6}chart: combo \| .* \| axes shown: left, bottom, right$/m);
    assert.equal(inspected.content.filter((c) => c.type === 'image').length, 1);

    if (!existsSync(publicDeck)) {
      t.diagnostic('the shared corpus (../shared/corpus/pptx-public) is not here: the overflow half is skipped');
      return;
    }
    // Every slide of the public deck has a one-digit or two-digit number in a frame that holds
    // it; slide 13's title wraps to two lines in a frame of one.
    const copy = join(home, 'work', 'Performance.pptx');
    copyPublicDeck(copy);
    const whole = await call('inspect_presentation', { file_path: copy });
    assert.equal(whole.isError, false, whole.text);
    const overflows = whole.text.split('\n').filter((l) => l.includes('text likely overflows its frame'));
    assert.deepEqual(overflows.filter((l) => /Slide Number/.test(l)), []);
    assert.match(slideSection(whole.text, 13), /! shape \d+ \(Rectangle 2\): text likely overflows its frame at 44pt/);
  });
});
