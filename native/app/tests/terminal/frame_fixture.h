/*
 * Collects map tiles and entity rows through chained setters, then copies them into a
 * FrameSnapshot made of shared, read-only lists. Since build() is const and copies, later changes
 * to the fixture leave frames already built untouched. Tests adjust a finished frame by assigning
 * a new list or a plain field, because the list elements are const.
 */
#pragma once
// Small hand-made frames for the terminal view tests: a map of one material with every layer
// at one value, and entity rows added one by one.

#include <memory>
#include <string>
#include <vector>

#include "frame_snapshot.h"

namespace velmora::app::testing_support {

// Taking the vector by value lets a caller move a large layer in; the result is const, so holders
// can share it without one changing it for another.
template <class T>
records::SharedList<T> shared(std::vector<T> values) {
  return std::make_shared<const std::vector<T>>(std::move(values));
}

class FrameFixture {
 public:
  // The width is widened to size_t before the multiplication, which keeps the product out of int
  // arithmetic, where 65535 * 65535 would overflow.
  FrameFixture(uint16_t width, uint16_t height,
               sim::TileMaterial material = sim::TileMaterial::Topsoil)
      : width_(width),
        height_(height),
        tiles_(size_t{width} * height, material),
        layer_(size_t{width} * height, 0.0f) {}

  // Tiles are stored row by row: tile(10, 12) on a map 277 wide sets index 12 * 277 + 10 = 3334.
  // The caller keeps x below the width and y below the height, as the index is used directly.
  FrameFixture& tile(uint16_t x, uint16_t y, sim::TileMaterial material) {
    tiles_[size_t{y} * width_ + x] = material;
    return *this;
  }
  FrameFixture& ant(const records::AntView& ant) {
    ants_.push_back(ant);
    return *this;
  }
  FrameFixture& brood(const records::BroodRow& row) {
    brood_.push_back(row);
    return *this;
  }
  FrameFixture& item(const records::ItemRow& row) {
    items_.push_back(row);
    return *this;
  }
  FrameFixture& predator(const records::PredatorRow& row) {
    predators_.push_back(row);
    return *this;
  }
  FrameFixture& tick(uint64_t tick) {
    tick_ = tick;
    return *this;
  }

  records::FrameSnapshot build() const {
    records::FrameSnapshot frame;
    // The layers are reached through a list of member pointers, so each one listed there gets its
    // own zero-filled copy of full map size.
    for (auto layer : records::FRAME_FLOAT_LAYERS) frame.*layer = shared(layer_);
    frame.tiles = shared(tiles_);
    frame.ants = shared(ants_);
    frame.brood = shared(brood_);
    frame.items = shared(items_);
    frame.predators = shared(predators_);
    // An empty list rather than a null pointer, so a reader can iterate over events without a
    // check.
    frame.events = shared(std::vector<records::EventView>{});
    frame.species = std::make_shared<const std::string>("lasius-niger");
    frame.width = width_;
    frame.height = height_;
    frame.tick = tick_;
    return frame;
  }

 private:
  uint16_t width_;
  uint16_t height_;
  std::vector<sim::TileMaterial> tiles_;
  std::vector<float> layer_;
  std::vector<records::AntView> ants_;
  std::vector<records::BroodRow> brood_;
  std::vector<records::ItemRow> items_;
  std::vector<records::PredatorRow> predators_;
  uint64_t tick_ = 0;
};

// A worker of colony 1 with the given id, at a pixel position.
inline records::AntView ant_at(uint32_t generation, uint32_t index, float px = 0.0f,
                               float py = 0.0f) {
  records::AntView ant;
  ant.species = std::make_shared<const std::string>("lasius-niger");
  // The parameters follow the printed order, generation then index, but the id is filled index
  // first: ant_at(2, 9) is the ant shown as 2:9.
  ant.id = {index, generation};
  ant.position_px = {px, py};
  ant.colony_id = 1;
  ant.health = 1.0f;
  return ant;
}

}  // namespace velmora::app::testing_support
