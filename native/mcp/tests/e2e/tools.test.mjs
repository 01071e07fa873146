// The tools as the official TypeScript client sees them: the listed schemas, compiled by the
// client's own validator, and the texts of good and bad calls. Unsigned 64-bit values are read
// from the text, since JSON.parse in JavaScript rounds them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { AjvJsonSchemaValidator } from '@modelcontextprotocol/sdk/validation/ajv';
import { openSession, u64 } from './client_session.mjs';

const golden = JSON.parse(readFileSync(process.env.VELMORA_MCP_TOOLS_GOLDEN, 'utf8'));

test('the client lists the fourteen tools with the catalogue schemas', async (t) => {
  const { client, errors } = await openSession(t);
  const { tools } = await client.listTools();
  const expected = golden.result.tools;
  assert.deepEqual(tools.map((x) => x.name), expected.map((x) => x.name));
  const validator = new AjvJsonSchemaValidator();
  for (const [i, tool] of tools.entries()) {
    assert.deepEqual(tool.inputSchema, expected[i].inputSchema, tool.name);
    assert.equal(tool.description, expected[i].description);
    assert.equal(tool.outputSchema, undefined);
    validator.getValidator(tool.inputSchema);  // throws if the schema does not compile
  }
  await client.close();
  assert.deepEqual(errors, []);
});

test('the world tools answer good and bad calls with the exact texts', async (t) => {
  const { client, errors, call } = await openSession(t);
  const refusal = (text) => ({ isError: true, text });
  const status = await call('colony_status', {});
  assert.equal(status.isError, false);
  assert.equal(u64(status.text, 'seed'), 6216458755581821185n);
  assert.equal(JSON.parse(status.text).worldMode, 'legacy-sandbox');

  assert.deepEqual(await call('step', {}), refusal('ticks must be at least 1'));
  assert.deepEqual(await call('step', { ticks: 10001 }), refusal('ticks must not exceed 10000'));
  assert.deepEqual(await call('step', { ticks: 2.5 }),
    refusal('ticks must be a non-negative integer'));
  assert.deepEqual(await call('step', { ticks: '3' }),
    refusal('ticks must be a non-negative integer'));
  assert.deepEqual(await call('Step', {}), refusal('unknown Velmora MCP tool: Step'));
  assert.deepEqual(await call('reset', { seed: -1 }),
    refusal('reset requires a non-negative integer seed'));

  const hashAfter = async () => {
    const reset = await call('reset', { seed: 42 });
    assert.equal(reset.isError, false);
    const step = await call('step', { ticks: 200 });
    assert.equal(JSON.parse(step.text).ticksAdvanced, 200);
    return u64(step.text, 'stateHash');
  };
  assert.equal(await hashAfter(), await hashAfter());

  const colonies = JSON.parse((await call('colonies', {})).text);
  assert.equal(colonies.mode, 'shared-ecosystem');
  assert.equal(colonies.colonies.length, 1);
  const registry = (await call('species_registry', {})).text;
  assert.match(registry, /"egg_development_days": 16\.700000762939453/);
  assert.match((await call('scenario_schema', {})).text, /"worldSeed": "u64"\n {2}\}\n\}$/);
  assert.equal(JSON.parse((await call('performance_metrics', {})).text).lastStep.totalUs >= 0,
    true);
  const profile = JSON.parse((await call('performance_profile', { ticks: 1 })).text);
  assert.equal(profile.totalStepUs.p50, profile.totalStepUs.max);
  assert.equal(profile.warmupTicks, 64);
  await client.close();
  assert.deepEqual(errors, []);
});
