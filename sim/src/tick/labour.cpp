// The daily labour allocation. Each quota walks its candidates in a total order (oldest first, or
// youngest first; equal ages by row), so the result never depends on how the sort breaks ties.

#include "tick/labour.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "numeric.h"
#include "tick/tick_phases.h"

namespace velmora::sim {

namespace {

// Age classes, in calendar steps: ten days, then twenty-five.
constexpr uint32_t YOUNG_BELOW = 144'000;
constexpr uint32_t MIDDLE_BELOW = 360'000;

constexpr float FORAGER_SHARE = 0.5f;
constexpr float BUILDER_SHARE = 0.15f;
constexpr float SOLDIER_SHARE = 0.08f;
// Colonies this small keep no soldiers.
constexpr uint64_t SOLDIERS_FROM_WORKERS = 30;

// ceil(share x count) in 32-bit floats: float rounding decides quotas such as 16 builders of a
// hundred.
uint64_t quota(float share, size_t count) {
  return sat_cast<uint64_t>(std::ceil(share * static_cast<float>(count)));
}

bool is_healthy(const AntStore& a, size_t r) {
  return a.health[r] >= 0.6f && a.bioburden[r] <= 0.6f && a.immune_reserve[r] >= 0.25f;
}
// The relief test leaves health out: a weak but clean ant keeps its role.
bool needs_relief(const AntStore& a, size_t r) {
  return a.bioburden[r] > 0.6f || a.immune_reserve[r] < 0.25f;
}

AntRole age_class(uint32_t age) {
  if (age < YOUNG_BELOW) return AntRole::Nurse;
  if (age < MIDDLE_BELOW) return AntRole::Builder;
  return AntRole::Forager;
}

uint64_t count_role(const AntStore& a, std::span<const uint32_t> rows, AntRole role) {
  uint64_t n = 0;
  for (uint32_t r : rows) {
    if (a.role[r] == role) ++n;
  }
  return n;
}

// `rows` copied into `order` and sorted oldest first (age descending, then row ascending).
std::span<const uint32_t> oldest_first(const AntStore& a, std::span<const uint32_t> rows,
                                       std::vector<uint32_t>& order) {
  order.assign(rows.begin(), rows.end());
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    return a.age[x] != a.age[y] ? a.age[x] > a.age[y] : x < y;
  });
  return order;
}
// Youngest first (age ascending, then row ascending).
std::span<const uint32_t> youngest_first(const AntStore& a, std::span<const uint32_t> rows,
                                         std::vector<uint32_t>& order) {
  order.assign(rows.begin(), rows.end());
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    return a.age[x] != a.age[y] ? a.age[x] < a.age[y] : x < y;
  });
  return order;
}

// Turns candidates, oldest first, from `from` (any role but `to` when none) into `to` until
// `have` reaches `want`.
void top_up(AntStore& a, std::span<const uint32_t> rows, std::vector<uint32_t>& order,
            std::optional<AntRole> from, AntRole to, uint64_t want) {
  uint64_t have = count_role(a, rows, to);
  if (have >= want) return;
  for (uint32_t r : oldest_first(a, rows, order)) {
    if (have >= want) break;
    if (a.role[r] == to || (from && a.role[r] != *from)) continue;
    a.role[r] = to;
    ++have;
  }
}

}  // namespace

void allocate_labour(World& w) {
  AntStore& a = w.ants;
  const size_t n = a.size();
  if (n == 0) return;
  const std::optional<uint32_t> queen_row =
      a.is_live(w.queen) ? std::optional<uint32_t>(w.queen.row) : std::nullopt;

  ColonyLifeScratch& s = w.tick_scratch.colony;
  s.workers.clear();
  for (size_t r = 0; r < n; ++r) {
    if (queen_row == r) {
      a.role[r] = AntRole::Nurse;
      continue;
    }
    a.role[r] = age_class(a.age[r]);
    s.workers.push_back(static_cast<uint32_t>(r));
  }
  const std::span<const uint32_t> workers = s.workers;

  if (!workers.empty()) {
    const size_t i = workers.size();
    s.healthy.clear();
    for (uint32_t r : workers) {
      if (is_healthy(a, r)) s.healthy.push_back(r);
    }
    const std::span<const uint32_t> healthy = s.healthy;

    const uint64_t forager_raw = quota(FORAGER_SHARE, i);
    const uint64_t foragers = std::min<uint64_t>(healthy.size(), forager_raw);
    top_up(a, healthy, s.order, std::nullopt, AntRole::Forager, foragers);

    const uint64_t builders = std::min<uint64_t>(i, quota(BUILDER_SHARE, i));
    top_up(a, workers, s.order, AntRole::Nurse, AntRole::Builder, builders);

    if (i >= SOLDIERS_FROM_WORKERS) {
      const uint64_t soldiers = std::min<uint64_t>(i, quota(SOLDIER_SHARE, i));
      top_up(a, workers, s.order, AntRole::Nurse, AntRole::Soldier, soldiers);
    }

    if (!healthy.empty()) {
      bool larvae = false;
      for (BroodStage st : w.brood.stage) larvae = larvae || st == BroodStage::Larva;
      const uint64_t nurse_min = larvae && healthy.size() >= 2 ? 1 : 0;
      if (count_role(a, healthy, AntRole::Nurse) < nurse_min) {
        const uint64_t f = count_role(a, healthy, AntRole::Forager);
        const uint64_t b = count_role(a, healthy, AntRole::Builder);
        for (uint32_t r : youngest_first(a, healthy, s.order)) {
          const AntRole role = a.role[r];
          const bool may_go = role == AntRole::Soldier ||
                              (role == AntRole::Builder && b > builders) ||
                              (role == AntRole::Forager && f > forager_raw);
          if (!may_go) continue;
          a.role[r] = AntRole::Nurse;
          break;
        }
      }

      // Foragers beyond the raw quota become builders, oldest first, up to what is left of the
      // healthy after the foragers and the nurse.
      const uint64_t kept = foragers + nurse_min;
      const uint64_t target = std::min(builders, healthy.size() > kept ? healthy.size() - kept : 0);
      uint64_t have = count_role(a, healthy, AntRole::Builder);
      if (have < target) {
        uint64_t forager_count = count_role(a, healthy, AntRole::Forager);
        for (uint32_t r : oldest_first(a, healthy, s.order)) {
          if (have >= target) break;
          if (forager_count > forager_raw && a.role[r] == AntRole::Forager) {
            a.role[r] = AntRole::Builder;
            --forager_count;
            ++have;
          }
        }
      }
    }
  }

  for (size_t r = 0; r < n; ++r) {
    if (queen_row == r) continue;
    if (!needs_relief(a, r) || a.role[r] == AntRole::Nurse) continue;
    a.role[r] = AntRole::Nurse;
    record_recent_event(a, r, RecentEventKind::Reassigned, w.site.tick);
  }
}

}  // namespace velmora::sim
