// The server as a real MCP host sees it: the official TypeScript client starts the binary,
// completes the handshake (initialize, then the initialized notification) and pings. Any line
// the client cannot take (an answer to a notification, a stray line on standard output, an
// envelope with extra members) reaches client.onerror, so the error list must stay empty.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const serverBinary = process.env.VELMORA_MCP;

// The client starts servers with a minimal environment, so the save directory is given.
async function openSession(t) {
  assert.ok(serverBinary, 'VELMORA_MCP names the server binary');
  const saveDir = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  t.after(() => rmSync(saveDir, { recursive: true, force: true }));
  const transport = new StdioClientTransport({
    command: serverBinary,
    args: ['--save-dir', saveDir],
    stderr: 'pipe',
  });
  let stderr = '';
  const stderrEnded = new Promise((resolve) => {
    transport.stderr.on('data', (chunk) => { stderr += chunk; });
    transport.stderr.on('end', resolve);
  });
  const client = new Client({ name: 'velmora-e2e', version: '0.0.0' });
  const errors = [];
  client.onerror = (error) => errors.push(error);
  await client.connect(transport);
  const close = async () => {
    await client.close();
    await stderrEnded;
    return stderr;
  };
  return { client, errors, saveDir, close };
}

test('the client connects, pings and sees no error', async (t) => {
  const session = await openSession(t);
  const { client, errors } = session;
  assert.deepEqual(client.getServerVersion(), { name: 'velmora-native', version: '0.1.2-a' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.equal(client.getInstructions(),
    'Use run_command for the exact terminal grammar, then step for deterministic observation.');
  assert.deepEqual(await client.ping(), {});
  assert.deepEqual(await client.ping(), {});
  const stderr = await session.close();
  assert.deepEqual(errors, []);
  assert.equal(stderr, `velmora-mcp ready; save_dir=${session.saveDir}\n`);
});
