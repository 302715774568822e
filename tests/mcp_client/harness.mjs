// What the real-client tests share: the SDK (when installed), the executable under test, and the
// rule that a missing piece fails under CI=true and skips the test otherwise.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';

export const binary = process.env.PELNOR_BINARY;
const strict = process.env.CI === 'true';

export let sdk = null;
try {
  const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
  const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
  sdk = { Client, StdioClientTransport };
} catch (e) {
  sdk = null;
}

function missing() {
  if (!sdk) return 'the @modelcontextprotocol/sdk package is not installed (run npm ci in tests/mcp_client)';
  if (!binary || !existsSync(binary)) return 'PELNOR_BINARY does not name the built executable';
  return null;
}

// True when the test can run; otherwise fails it (CI) or marks it skipped.
export function ready(t) {
  const why = missing();
  if (!why) return true;
  if (strict) assert.fail(why);
  t.skip(why);
  return false;
}

// The environment without the caller's own product variables.
export function cleanEnv() {
  const env = {};
  for (const [k, v] of Object.entries(process.env)) if (!k.startsWith('HALVESTROM_')) env[k] = v;
  return env;
}
