// What the real-client tests share: the SDK (when installed), the executable under test, and the
// rule that a missing piece fails under CI=true and skips the test otherwise.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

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

// A Hub's environment in evaluation mode in `home`, signed in through the evaluation session;
// the account service itself is unreachable.
export function hubEnv(home) {
  return {
    ...cleanEnv(),
    HOME: join(home, 'user'),
    HALVESTROM_EVAL: '1',
    HALVESTROM_HOME: home,
    HALVESTROM_URL: 'http://127.0.0.1:9',
    HALVESTROM_SESSION_TOKEN: 'fake-token-1',
  };
}

// Resolves once the Hub of `home` has published its port.
export async function waitForPort(home) {
  const file = join(home, 'mcp-port');
  for (let i = 0; i < 400; i++) {
    if (existsSync(file) && readFileSync(file, 'utf8').trim() !== '') return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the Hub published no port within 20 s');
}
