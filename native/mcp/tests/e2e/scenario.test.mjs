// Scenarios, terminal commands and named saves as the official TypeScript client drives them:
// one server run that goes through every tool, and the checks of Real gating, of the isolated
// profile and of saving and loading by name. Unsigned 64-bit values are read from the text,
// since JSON.parse in JavaScript rounds them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { openSession, u64 } from './client_session.mjs';

const refusal = (text) => ({ isError: true, text });

test('a sandbox scenario with a rival goes through every tool to save, reset and load',
  async (t) => {
    const s = await openSession(t);
    const { tools } = await s.client.listTools();
    assert.equal(tools.length, 14);

    assert.match((await s.ok('scenario_schema', {})).text, /"worldSeed": "u64"/);
    assert.match((await s.ok('species_registry', {})).text, /"lasius_niger"/);

    const created = await s.ok('create_scenario', {
      world_seed: 11, mode: 'sandbox', start_tick: 100, founding_mode: 'established',
      species: 'lasius-niger',
      rivals: [{ id: 2, seed: 20, nest_site: { x: 500, y: 40 }, founding_mode: 'claustral' }],
    });
    assert.equal(created.json.worldMode, 'sandbox');
    assert.equal(created.json.timeControlsAllowed, true);
    assert.equal(u64(created.text, 'seed'), 11n);
    assert.equal(created.json.tick, 100);
    assert.equal((await s.ok('colony_status', {})).text, created.text);
    const colonies = (await s.ok('colonies', {})).json;
    assert.deepEqual(colonies.colonies.map((c) => c.id), [1, 2]);
    assert.equal(colonies.activeColonyId, 1);

    const stepped = (await s.ok('step', { ticks: 10 })).json;
    assert.equal(stepped.ticksAdvanced, 10);
    assert.equal(stepped.status.tick, 110);

    const food = (await s.ok('run_command', { command: 'food 10,12' })).json;
    assert.equal(food.terminal.title, 'Command queued');
    assert.deepEqual(food.terminal.queued,
      { code: 'Applied', message: 'queued for next simulation tick', sequence: 1 });
    assert.deepEqual(food.appliedResults,
      [{ code: 'Applied', message: 'food placement queued', sequence: 1 }]);
    assert.equal(food.ticksAdvanced, 1);

    // The frame readers answer from the same world.
    assert.equal((await s.ok('snapshot', { max_ants: 4 })).json.status.tick, 111);
    await s.ok('inspect_tile', { x: 10, y: 12 });

    assert.equal((await s.ok('performance_metrics', {})).json.tick, 111);
    const profile = await s.ok('performance_profile', { ticks: 1 });
    assert.equal(u64(profile.text, 'seed'), 11n);

    const saved = await s.ok('save', { name: 'walk' });
    assert.equal(saved.json.command, 'save "walk"');
    assert.equal(saved.json.terminal.title, 'Save stored');
    assert.equal(saved.json.ticksAdvanced, 0);
    assert.deepEqual(readdirSync(s.saveDir), ['walk.velmora-save']);

    assert.equal((await s.ok('reset', { seed: 1 })).json.worldMode, 'legacy-sandbox');
    const loaded = await s.ok('load', { name: 'walk' });
    assert.equal(loaded.json.terminal.title, 'Save loaded');
    assert.equal(u64(loaded.text, 'stateHash'), u64(saved.text, 'stateHash'));
    assert.equal(loaded.json.status.worldMode, 'sandbox');
    assert.equal(loaded.json.status.colonies.length, 2);
    assert.equal(loaded.json.status.tick, 111);

    await s.client.close();
    assert.deepEqual(s.errors, []);
  });

test('a Real scenario locks exact ticks but still applies commands', async (t) => {
  const s = await openSession(t);
  const real = await s.ok('create_scenario', { world_seed: 7 });
  assert.equal(real.json.worldMode, 'real');
  assert.equal(real.json.timeControlsAllowed, false);
  assert.equal(u64(real.text, 'seed'), 7n);
  assert.deepEqual(await s.call('step', { ticks: 1 }), refusal(
    'Real mode locks exact tick advancement; use the wall-clock scheduler or create a Sandbox '
    + 'scenario'));
  assert.deepEqual(await s.call('performance_profile', { ticks: 5 }),
    refusal('performance_profile advances exact ticks and is Sandbox-only'));
  const status = (await s.ok('run_command', { command: 'status', ticks: 100 })).json;
  assert.equal(status.ticksAdvanced, 0);
  assert.equal(status.status.tick, real.json.tick);
  const food = (await s.ok('run_command', { command: 'food 10,12', ticks: 100 })).json;
  assert.equal(food.ticksAdvanced, 0);
  assert.deepEqual(food.appliedResults,
    [{ code: 'Applied', message: 'food placement queued', sequence: 1 }]);
  assert.deepEqual(await s.call('create_scenario', { world_seed: 7, start_tick: null }),
    refusal('Real mode records the local calendar; start_tick is Sandbox-only'));
  assert.deepEqual(await s.call('create_scenario', { world_seed: 7, mode: 'REAL' }),
    refusal('mode must be real or sandbox'));
  // A refused scenario leaves the Real world as it was.
  assert.equal(JSON.parse((await s.call('colony_status', {})).text).worldMode, 'real');
  await s.client.close();
  assert.deepEqual(s.errors, []);
});

test('an isolated profile leaves the live world where it was', async (t) => {
  const s = await openSession(t);
  const tickBefore = (await s.ok('colony_status', {})).json.tick;
  const profile = await s.ok('performance_profile', { ticks: 1 });
  for (const group of ['totalStepUs', 'simulationUs', 'snapshotBuildUs']) {
    const p = profile.json[group];
    assert.equal(p.p50, p.max, group);
    assert.equal(p.p95, p.max, group);
    assert.equal(p.p99, p.max, group);
  }
  assert.equal(profile.json.warmupTicks, 64);
  assert.equal(profile.json.isolated, true);
  assert.equal(u64(profile.text, 'seed'), 6216458755581821185n);
  assert.equal((await s.ok('colony_status', {})).json.tick, tickBefore);
  await s.client.close();
  assert.deepEqual(s.errors, []);
});

test('named saves are read back from disk and never leave the save folder', async (t) => {
  const s = await openSession(t);
  const saved = (await s.ok('save', { name: 'a' })).json;
  assert.equal(saved.terminal.title, 'Save stored');
  assert.equal(saved.terminal.body, 'named save `a` written atomically to disk');
  assert.equal(saved.ticksAdvanced, 0);
  await s.ok('reset', { seed: 1 });
  assert.equal((await s.ok('load', { name: 'a' })).json.terminal.title, 'Save loaded');

  // The tick applied the command, so nothing holds the load back.
  assert.equal((await s.ok('run_command', { command: 'food 10,12', ticks: 1 }))
    .json.appliedResults.length, 1);
  assert.notEqual((await s.ok('load', { name: 'a' })).json.terminal.title, 'Load blocked');

  const quoted = (await s.ok('save', { name: 'q"x' })).json;
  assert.equal(quoted.command, 'save "q\\"x"');
  assert.equal(quoted.terminal.title, 'Save stored');
  assert.equal((await s.ok('load', { name: 'q"x' })).json.terminal.title, 'Save loaded');

  assert.equal((await s.ok('save', { name: '../x' })).json.terminal.title, 'Save rejected');
  assert.deepEqual(readdirSync(s.parent), ['saves']);
  assert.deepEqual(readdirSync(s.saveDir).sort(), ['a.velmora-save', 'q"x.velmora-save']);
  assert.deepEqual(await s.call('save', { name: '' }),
    refusal('save requires a name containing 1..64 bytes'));
  assert.deepEqual(await s.call('load', { name: 'x'.repeat(65) }),
    refusal('load requires a name containing 1..64 bytes'));
  await s.client.close();
  assert.deepEqual(s.errors, []);
});
