// Ants of rival colonies that meet on a shared site fight.
//
// Pairs of colonies (i, j), i before j in the list, and within a pair each ant a of colony i
// against the ants b of colony j in row order. Only the ants of j within one tile of a can meet
// it, so j's rows are kept sorted by tile and a's contacts are read from the three rows of tiles
// around it, in row order; the result is that of walking every b. A dying b's row is taken by
// j's last ant, which this a then no longer meets, and the sorted rows follow the move.

#include <algorithm>

#include "ecosystem/ecosystem.h"
#include "numeric.h"
#include "tick/deaths.h"

namespace velmora::sim {
namespace {

// The pass stops at the first pair or colony-i ant that begins with this many contacts behind
// it; the last ant's contacts are all handled, so the count can pass it.
constexpr uint32_t CONTACT_LIMIT = 32;
constexpr float CONTACT_DAMAGE = 0.075f;
constexpr uint32_t DEAD = UINT32_MAX;

uint32_t key_of(TilePos t) { return (uint32_t{t.y} << 16) | t.x; }

bool in_contact(TilePos a, TilePos b) {
  const int dx = int{a.x} - int{b.x}, dy = int{a.y} - int{b.y};
  return dx > -2 && dx < 2 && dy > -2 && dy < 2;
}

void build_buckets(RivalBuckets& b, const AntStore& ants) {
  const size_t n = ants.size();
  b.sorted.resize(n);
  for (size_t r = 0; r < n; ++r) {
    b.sorted[r] = TileRow{key_of(tile_of(ants.position[r])), static_cast<uint32_t>(r)};
  }
  std::sort(b.sorted.begin(), b.sorted.end(), [](const TileRow& x, const TileRow& y) {
    return x.key != y.key ? x.key < y.key : x.row < y.row;
  });
  b.slot_of_row.resize(n);
  for (size_t s = 0; s < n; ++s) b.slot_of_row[b.sorted[s].row] = static_cast<uint32_t>(s);
  b.built = true;
}

// The live rows of colony j within one tile of `t`, ascending.
void gather_candidates(const RivalBuckets& b, TilePos t, std::vector<uint32_t>& out) {
  out.clear();
  const uint32_t x0 = t.x == 0 ? 0 : t.x - 1u;
  const uint32_t x1 = std::min<uint32_t>(t.x + 1u, 0xFFFF);
  const uint32_t y0 = t.y == 0 ? 0 : t.y - 1u;
  const uint32_t y1 = std::min<uint32_t>(t.y + 1u, 0xFFFF);
  for (uint32_t y = y0; y <= y1; ++y) {
    const uint32_t lo = (y << 16) | x0, hi = (y << 16) | x1;
    auto it = std::lower_bound(b.sorted.begin(), b.sorted.end(), lo,
                               [](const TileRow& e, uint32_t k) { return e.key < k; });
    for (; it != b.sorted.end() && it->key <= hi; ++it) {
      if (it->row != DEAD) out.push_back(it->row);
    }
  }
  std::sort(out.begin(), out.end());
}

// Row `row` of colony j has died and its last row `last` moved into it.
void follow_despawn(RivalBuckets& b, uint32_t row, uint32_t last) {
  b.sorted[b.slot_of_row[row]].row = DEAD;
  if (last != row) {
    const uint32_t slot = b.slot_of_row[last];
    b.sorted[slot].row = row;
    b.slot_of_row[row] = slot;
  }
  b.slot_of_row.pop_back();
}

// One side of a contact: the ant wears down and marks its own colony's alarm at its tile.
void wear(Colony& c, size_t row, TilePos tile) {
  AntStore& ants = c.ants;
  ants.health[row] = std::max(ants.health[row] - CONTACT_DAMAGE, 0.0f);
  if (in_grid(tile.x, tile.y)) {
    const size_t cell = tile_index(tile.x, tile.y);
    c.alarm.values.set(cell, std::min(c.alarm.values[cell] + ALARM_MARK, ALARM_MARK));
  }
  c.predator_attacks = sat_inc(c.predator_attacks);
  ants.alarm_deposits[row] = sat_inc(ants.alarm_deposits[row]);
}

}  // namespace

void run_rival_contacts(Ecosystem& eco) {
  std::vector<Colony>& list = eco.colonies;
  RivalScratch& scratch = eco.scratch.rivals;
  if (scratch.buckets.size() < list.size()) scratch.buckets.resize(list.size());
  for (RivalBuckets& b : scratch.buckets) b.built = false;
  std::vector<uint32_t>& cand = scratch.candidates;

  uint32_t contacts = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (contacts >= CONTACT_LIMIT) return;
      Colony& ci = list[i];
      Colony& cj = list[j];
      RivalBuckets& bj = scratch.buckets[j];
      // Colony j's rows change only through its own deaths, which the buckets follow, until
      // it becomes colony i itself.
      if (!bj.built) build_buckets(bj, cj.ants);

      for (size_t a = 0; a < ci.ants.size(); ++a) {
        if (contacts >= CONTACT_LIMIT) return;
        const TilePos ta = tile_of(ci.ants.position[a]);
        gather_candidates(bj, ta, cand);
        for (size_t k = 0; k < cand.size(); ++k) {
          const uint32_t b = cand[k];
          const TilePos tb = tile_of(cj.ants.position[b]);
          if (!in_contact(ta, tb)) continue;
          eco.rival_contacts = sat_inc(eco.rival_contacts);
          wear(ci, a, ta);
          wear(cj, b, tb);
          const bool a_dies = ci.ants.health[a] <= HEALTH_FLOOR;
          if (a_dies) die(ci, eco.site, a, DeathCause::RivalCombat, ta);
          ++contacts;
          if (cj.ants.health[b] <= HEALTH_FLOOR) {
            const auto last = static_cast<uint32_t>(cj.ants.size() - 1);
            die(cj, eco.site, b, DeathCause::RivalCombat, tb);
            follow_despawn(bj, b, last);
            // The ant now in b's row is not met by this a.
            if (last != b && !cand.empty() && cand.back() == last) cand.pop_back();
          }
          if (a_dies) break;
        }
      }
    }
  }
}

}  // namespace velmora::sim
