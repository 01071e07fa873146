#pragma once
// The English class names under which the status record, the tile reader and the frame sample
// count and show ants, brood and items. They are part of the tools' output, so they never follow
// the terminal's language.

#include <array>
#include <string_view>

#include "core/enums.h"
#include "record_enums.h"

namespace velmora::mcp {

// By AntClass value; empty for a value the table does not know.
constexpr std::string_view ant_class_label(records::AntClass c) {
  constexpr std::array<std::string_view, 8> LABELS = {"Queen",
                                                      "Nurse",
                                                      "Excavator",
                                                      "Forager",
                                                      "Soldier",
                                                      "Ventilation worker",
                                                      "Sanitation worker",
                                                      "Care worker"};
  const auto i = static_cast<size_t>(c);
  return i < LABELS.size() ? LABELS[i] : std::string_view{};
}

// By stage; reproductive brood has its own three classes. A stage the table does not know counts
// as an egg.
constexpr std::string_view brood_class_label(sim::BroodStage stage, bool alate) {
  switch (stage) {
    case sim::BroodStage::Larva:
      return alate ? "Alate larva" : "Larva";
    case sim::BroodStage::Pupa:
      return alate ? "Alate pupa" : "Pupa";
    default:
      return alate ? "Alate egg" : "Egg";
  }
}

// By ItemKind value; empty for a value the table does not know.
constexpr std::string_view item_class_label(sim::ItemKind kind) {
  constexpr std::array<std::string_view, 7> LABELS = {
      "Seed resource",  "Insect resource", "Aphid herd", "Corpse",
      "Placed upgrade", "Alate queen",     "Alate male"};
  const auto i = static_cast<size_t>(kind);
  return i < LABELS.size() ? LABELS[i] : std::string_view{};
}

static_assert(sim::enum_count<records::AntClass> == 8 && sim::enum_count<sim::ItemKind> == 7 &&
              sim::enum_count<sim::BroodStage> == 3);

}  // namespace velmora::mcp
