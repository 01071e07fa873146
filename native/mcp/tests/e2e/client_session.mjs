// One server run driven by the official TypeScript client, as the tool tests open it. The
// client starts servers with a minimal environment, so the save folder is given; it sits alone
// in a folder of its own (`parent`), so a save that escaped it would show.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const serverBinary = process.env.VELMORA_MCP;
// Long requests (a 10,000-tick step, building scenario worlds, profiling) run well past the
// client's 60-second default on a busy machine and in the sanitizer build.
const LONG = { timeout: 15 * 60_000 };

// An unsigned 64-bit member read from the answer's text, since JSON.parse in JavaScript rounds
// such values.
export const u64 = (text, key) => BigInt(text.match(new RegExp(`"${key}": "?(\\d+)`))[1]);

// `transportOptions` are added to the transport's own (e.g. maxBufferSize).
export async function openSession(t, transportOptions = {}) {
  assert.ok(serverBinary, 'VELMORA_MCP names the server binary');
  const parent = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  t.after(() => rmSync(parent, { recursive: true, force: true }));
  const saveDir = join(parent, 'saves');
  mkdirSync(saveDir);
  const transport = new StdioClientTransport({
    command: serverBinary, args: ['--save-dir', saveDir], stderr: 'pipe', ...transportOptions,
  });
  transport.stderr.on('data', () => {});
  const client = new Client({ name: 'velmora-e2e', version: '0.0.0' });
  const errors = [];
  client.onerror = (error) => errors.push(error);
  await client.connect(transport);
  const call = async (name, args) => {
    const r = await client.callTool({ name, arguments: args }, undefined, LONG);
    assert.equal(r.content.length, 1);
    assert.equal(r.content[0].type, 'text');
    return { isError: r.isError === true, text: r.content[0].text };
  };
  // A successful call's payload.
  const ok = async (name, args) => {
    const r = await call(name, args);
    assert.equal(r.isError, false, `${name}: ${r.text}`);
    return { text: r.text, json: JSON.parse(r.text) };
  };
  return { client, transport, errors, call, ok, parent, saveDir };
}
