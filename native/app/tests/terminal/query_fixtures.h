#pragma once
// Hand-built frame rows for the query tests: each builder sets only what a test names, the rest
// stays at plain values.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frame_snapshot.h"

namespace velmora::app::query_fixtures {

inline records::AntView ant(uint32_t index, float energy = 0.5f) {
  records::AntView a;
  a.id = {index, 0};
  a.energy = energy;
  a.health = 1.0f;
  a.colony_id = 1;
  return a;
}

inline records::BroodRow brood(uint32_t id, uint32_t colony_id = 1) {
  records::BroodRow b;
  b.id = id;
  b.colony_id = colony_id;
  b.condition = 1.0f;
  return b;
}

inline records::PredatorRow predator(uint32_t id, uint32_t hp = 10) {
  records::PredatorRow p;
  p.id = id;
  p.hp = hp;
  return p;
}

inline records::ItemRow item(uint32_t id, sim::ItemKind kind = sim::ItemKind::FoodSeed) {
  records::ItemRow i;
  i.id = id;
  i.kind = kind;
  return i;
}

template <typename T>
records::SharedList<T> shared(std::vector<T> rows) {
  return std::make_shared<const std::vector<T>>(std::move(rows));
}

}  // namespace velmora::app::query_fixtures
