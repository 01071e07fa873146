#pragma once
// What a frame build starts from: the frame before it, if any, and how much of it the new frame
// takes over.

#include <cstdint>

#include "frame_snapshot.h"

namespace velmora::app {

enum class FrameMode : uint8_t {
  // Every list built from the World and every field of every view written; each layer compared
  // with the frame before (when there is one) and shared when unchanged.
  Whole,
  // A frame read only for its changes, by the change observers and the chart sample (a call's
  // frames before its last). Every layer, the dormant colonies' pheromone grids included, is
  // taken over from the frame before without looking at the World's grids, and so are its events
  // and tile edits, which neither reader looks at; the ant views carry exact values only in the
  // fields every frame carries (the first group of AntView; the others hold whatever the
  // refilled buffer held), and the nest's surroundings are summed only on a chart sample's tick
  // (zero otherwise).
  ChangesOnly,
};

// A build's mode and the frame before it. A frame read only for its changes always has one.
class FrameBasis {
 public:
  // A whole frame; with `previous`, its unchanged layers are the previous frame's arrays.
  static FrameBasis whole(const records::FrameSnapshot* previous = nullptr) {
    return FrameBasis(FrameMode::Whole, previous);
  }
  // A frame read only for its changes since `previous`, which lends it what it takes over.
  static FrameBasis changes_only(const records::FrameSnapshot& previous) {
    return FrameBasis(FrameMode::ChangesOnly, &previous);
  }

  FrameMode mode() const { return mode_; }
  // Null only for a whole frame built without one.
  const records::FrameSnapshot* previous() const { return previous_; }

 private:
  FrameBasis(FrameMode mode, const records::FrameSnapshot* previous)
      : mode_(mode), previous_(previous) {}

  FrameMode mode_;
  const records::FrameSnapshot* previous_;
};

}  // namespace velmora::app
