// The server as a new user meets it: installed with CMake's install rules into `~/.local` of a
// temporary home (what `make install` does with its default prefix), then started by the official
// client exactly as the README's host configuration block says, with the client's own minimal
// environment. The README's example paths name the home `/home/you`; here that is the temporary
// home. The README's tools/call example line is sent through the same client.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const README_HOME = '/home/you';

function readme() {
  assert.ok(process.env.VELMORA_README, 'VELMORA_README names the README');
  return readFileSync(process.env.VELMORA_README, 'utf8');
}

// The one fenced json block with an `mcpServers` member, and its only server.
function hostServerEntry(text) {
  const blocks = [...text.matchAll(/```json\n([\s\S]*?)```/g)].map((m) => m[1]);
  const hosts = blocks.filter((b) => b.includes('"mcpServers"'));
  assert.equal(hosts.length, 1, 'the README has one host configuration block');
  const servers = Object.values(JSON.parse(hosts[0]).mcpServers);
  assert.equal(servers.length, 1);
  return servers[0];
}

// The README's example request line for tools/call.
function toolsCallExample(text) {
  const lines = text.split('\n').filter((l) => l.startsWith('{') && l.includes('"tools/call"'));
  assert.equal(lines.length, 1, 'the README has one tools/call example line');
  return JSON.parse(lines[0]);
}

// Installs into <home>/.local, as `make install` does with its default PREFIX for that home.
function installInto(t) {
  const home = mkdtempSync(join(tmpdir(), 'velmora-home-'));
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const prefix = join(home, '.local');
  execFileSync(process.env.VELMORA_CMAKE,
    ['--install', process.env.VELMORA_BUILD_DIR, '--prefix', prefix], { stdio: 'pipe' });
  const installed = join(prefix, 'bin', 'velmora-mcp');
  assert.ok(existsSync(installed), 'installed as <prefix>/bin/velmora-mcp');
  // Stripped: a section name such as .debug_info or .symtab would be left in the section names.
  const bytes = readFileSync(installed);
  assert.ok(!bytes.includes('.debug_info') && !bytes.includes('.symtab'), 'installed stripped');
  return home;
}

const inHome = (value, home) => value.split(README_HOME).join(home);

async function start(t, params) {
  const transport = new StdioClientTransport({ ...params, stderr: 'pipe' });
  let stderr = '';
  transport.stderr.on('data', (chunk) => { stderr += chunk; });
  const client = new Client({ name: 'velmora-installed-e2e', version: '0.0.0' });
  const errors = [];
  client.onerror = (error) => errors.push(error);
  await client.connect(transport);
  t.after(() => client.close());
  const ok = async (name, args) => {
    const r = await client.callTool({ name, arguments: args });
    assert.notEqual(r.isError, true, `${name}: ${r.content?.[0]?.text}`);
    return r;
  };
  return { client, errors, ok, stderr: () => stderr };
}

test('the README host block starts the installed server, which answers and saves', async (t) => {
  const text = readme();
  const entry = hostServerEntry(text);
  const home = installInto(t);
  assert.equal(entry.env, undefined, 'the block relies on the host passing its few variables');
  const command = inHome(entry.command, home);
  const args = entry.args.map((a) => inHome(a, home));
  const saveDirAt = args.indexOf('--save-dir');
  assert.ok(saveDirAt >= 0, 'the block gives --save-dir');
  const saveDir = args[saveDirAt + 1];

  const server = await start(t, { command, args });
  const { tools } = await server.client.listTools();
  assert.equal(tools.length, 14);
  const example = toolsCallExample(text);
  await server.ok(example.params.name, example.params.arguments);
  await server.ok('save', { name: 'first' });
  assert.deepEqual(server.errors, []);
  assert.match(server.stderr(), new RegExp(`save_dir=${saveDir}\n`));
  assert.equal(readdirSync(saveDir).filter((f) => f.startsWith('first')).length, 1);
});

test('without --save-dir the installed server saves under HOME only', async (t) => {
  const entry = hostServerEntry(readme());
  const home = installInto(t);
  // Set in the client's own environment, this must not reach the server: a host passes only a
  // few variables, HOME among them.
  const elsewhere = mkdtempSync(join(tmpdir(), 'velmora-xdg-'));
  t.after(() => rmSync(elsewhere, { recursive: true, force: true }));
  const before = process.env.XDG_DATA_HOME;
  process.env.XDG_DATA_HOME = elsewhere;
  t.after(() => {
    if (before === undefined) delete process.env.XDG_DATA_HOME;
    else process.env.XDG_DATA_HOME = before;
  });
  const args = [];
  for (let i = 0; i < entry.args.length; ++i) {
    if (entry.args[i] === '--save-dir') ++i;
    else args.push(inHome(entry.args[i], home));
  }

  const server = await start(t, { command: inHome(entry.command, home), args, env: { HOME: home } });
  await server.ok('save', { name: 'at-home' });
  const saveDir = join(home, '.local', 'share', 'Velmora', 'saves');
  assert.match(server.stderr(), new RegExp(`save_dir=${saveDir}\n`));
  assert.equal(readdirSync(saveDir).filter((f) => f.startsWith('at-home')).length, 1);
  assert.deepEqual(readdirSync(elsewhere), []);
});
