// The frame readers as the official TypeScript client sees them: snapshot and inspect_tile with
// good and bad arguments, a tile read back at an ant's position, and the size of the snapshot
// lines. Unsigned 64-bit values are read from the text, since JSON.parse in JavaScript rounds
// them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { openSession as openClientSession } from './client_session.mjs';

// Well above any snapshot, so an oversized line shows as a failed size check, not as a closed
// transport.
const MAX_BUFFER = 64 * 1024 * 1024;
// The client's own cap when a host sets none.
const CLIENT_DEFAULT_BUFFER = 10 * 1024 * 1024;

// A session whose calls also note the size of the largest answer line since the last call.
async function openSession(t) {
  const session = await openClientSession(t, { maxBufferSize: MAX_BUFFER });
  const { transport } = session;
  // The size of every answer as one JSON line: the server writes the same members compactly,
  // so the length is the length of its line.
  const lineBytes = new Map();
  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    if ('id' in message) lineBytes.set(message.id, Buffer.byteLength(JSON.stringify(message)) + 1);
    deliver(message, extra);
  };
  let lastBytes = 0;
  const call = async (name, args) => {
    const r = await session.call(name, args);
    lastBytes = Math.max(...lineBytes.values());
    lineBytes.clear();
    return r;
  };
  return { ...session, call, lastLineBytes: () => lastBytes };
}

const refusal = (text) => ({ isError: true, text });

test('inspect_tile and snapshot refuse bad arguments with the exact texts', async (t) => {
  const { client, errors, call } = await openSession(t);
  const argumentText = refusal('inspect_tile requires non-negative integer x and y');
  for (const args of [{}, { x: 1 }, { x: -1, y: 0 }, { x: 1.5, y: 0 }, { x: '1', y: 0 },
    { x: 0, y: null }, { x: 65536, y: -1 }]) {
    assert.deepEqual(await call('inspect_tile', args), argumentText, JSON.stringify(args));
  }
  assert.deepEqual(await call('inspect_tile', { x: 65536, y: 0 }),
    refusal('x is outside the world'));
  assert.deepEqual(await call('inspect_tile', { x: 65536, y: 65536 }),
    refusal('x is outside the world'));
  assert.deepEqual(await call('inspect_tile', { x: 0, y: 65536 }),
    refusal('y is outside the world'));
  assert.deepEqual(await call('inspect_tile', { x: 554, y: 0 }),
    refusal('tile is outside the world'));
  assert.deepEqual(await call('inspect_tile', { x: 0, y: 312 }),
    refusal('tile is outside the world'));
  assert.equal((await call('inspect_tile', { x: 553, y: 311 })).isError, false);

  assert.deepEqual(await call('snapshot', { max_ants: 10001 }),
    refusal('max_ants must not exceed 10000'));
  assert.deepEqual(await call('snapshot', { max_ants: -1 }),
    refusal('max_ants must be a non-negative integer'));
  assert.deepEqual(await call('snapshot', { max_ants: 2.5 }),
    refusal('max_ants must be a non-negative integer'));
  await client.close();
  assert.deepEqual(errors, []);
});

// The ids of the events, read from the readable text: each event member sits six spaces in.
function eventIds(text) {
  const start = text.indexOf('\n  "events": [');
  const end = text.indexOf('\n  ]', start);
  assert.ok(start >= 0 && end > start);
  return [...text.slice(start, end).matchAll(/^ {6}"id": (\d+),$/gm)].map((m) => BigInt(m[1]));
}

test('a tile read at an ant of the snapshot lists the snapshot ants of that tile', async (t) => {
  const { client, errors, call, lastLineBytes } = await openSession(t);
  let largest = 0;
  const snapshot = async (args) => {
    const r = await call('snapshot', args);
    assert.equal(r.isError, false, r.text);
    largest = Math.max(largest, lastLineBytes());
    return r.text;
  };

  const first = JSON.parse(await snapshot({}));
  assert.equal(first.antExportLimit, 64);
  assert.deepEqual(first.world, { height: 312, maxAntsPerTile: 4, tileSizePx: 8, width: 554 });
  assert.deepEqual(JSON.parse(await snapshot({ max_ants: 0 })).ants, []);

  assert.equal((await call('step', { ticks: 500 })).isError, false);
  const text = await snapshot({ max_ants: 10000 });
  const frame = JSON.parse(text);
  assert.equal(frame.antExportLimit, 512);
  assert.equal(frame.antsReturned, frame.ants.length);
  // Only a frame exported whole can be compared tile by tile.
  assert.equal(frame.antsReturned, frame.totalAnts);
  assert.ok(frame.totalAnts > 0);
  const status = (await call('colony_status', {})).text;
  assert.deepEqual(frame.status, JSON.parse(status));
  const merged = { ...frame.status.classes.ants, ...frame.status.classes.brood,
    ...frame.status.classes.items };
  assert.deepEqual(frame.classes, merged);

  // Founding the world logs events (the food placed at the start), so the list is never empty.
  const ids = eventIds(text);
  assert.ok(ids.length > 0);
  assert.equal(ids.length, frame.events.length);
  ids.forEach((id, i) => assert.equal(BigInt(frame.events[i].id), id));

  // Dividing by a power of two is exact in double as in single precision, so truncating here
  // names the tile the server finds.
  const size = frame.world.tileSizePx;
  const tileOf = (ant) => ({ x: Math.trunc(ant.positionPx[0] / size),
    y: Math.trunc(ant.positionPx[1] / size) });
  const checked = new Set();
  for (const ant of frame.ants.slice(0, 8)) {
    const tile = tileOf(ant);
    const key = `${tile.x},${tile.y}`;
    if (checked.has(key)) continue;
    checked.add(key);
    const expected = frame.ants.filter((a) => {
      const other = tileOf(a);
      return other.x === tile.x && other.y === tile.y;
    }).map((a) => a.id);
    const inspected = await call('inspect_tile', tile);
    assert.equal(inspected.isError, false, inspected.text);
    const body = JSON.parse(inspected.text);
    assert.equal(body.tick, frame.status.tick);
    assert.deepEqual(body.position, tile);
    assert.deepEqual(body.occupancy.ants.map((a) => a.id), expected, key);
  }

  t.diagnostic(`largest snapshot line: ${largest} bytes`);
  assert.ok(largest < CLIENT_DEFAULT_BUFFER, `${largest} bytes`);
  await client.close();
  assert.deepEqual(errors, []);
});
