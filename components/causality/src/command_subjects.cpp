/*
 * Turns a world command into the subjects its causal records name. The visitor picks a result
 * shape by the command's type: one target, a target with a destination tile, a rectangle of tiles,
 * or the colony alone. In each shape the colony is present, either as the subject or as the last
 * related entry. The choice is made at compile time, so the result depends on the command and the
 * colony id alone.
 */
#include "command_subjects.h"

#include <type_traits>

namespace velmora::causality {

namespace {

using records::SubjectKind;
using records::SubjectRef;
using records::TilePosition;
using records::TileRect;
using records::WorldCommand;

// Nothing is deduplicated here: a target that is itself the colony appears both as subject and as
// related.
CommandSubjects acting_on(SubjectRef subject, SubjectRef colony) { return {subject, {colony}}; }

CommandSubjects moving_to(SubjectRef subject, TilePosition to, SubjectRef colony) {
  return {subject, {tile_subject(to.x, to.y), colony}};
}

// Row by row from the first corner, inclusive bounds. The counters are 32-bit so that a bound of
// 65,535 ends its row instead of wrapping to 0, and the walk stops at the cap, so a rectangle of
// the whole 16-bit plane costs no more than a small one.
CommandSubjects rectangle(const TileRect& rect, SubjectRef colony) {
  // The first corner is the subject even when the bounds are inverted; the loops then add no tiles
  // and only the colony is related.
  CommandSubjects out{tile_subject(rect.x0, rect.y0), {}};
  uint32_t appended = 0;
  for (uint32_t y = rect.y0; y <= rect.y1 && appended < MAX_RELATED_RECT_TILES; ++y) {
    for (uint32_t x = rect.x0; x <= rect.x1 && appended < MAX_RELATED_RECT_TILES; ++x) {
      // The first corner is already the subject, so it is skipped without counting towards the
      // cap. Corners (2,3) and (4,4) give subject (2,3), then (3,3), (4,3), (2,4), (3,4), (4,4)
      // and the colony.
      if (x == rect.x0 && y == rect.y0) continue;
      out.related.push_back(tile_subject(static_cast<uint16_t>(x), static_cast<uint16_t>(y)));
      ++appended;
    }
  }
  // Added after the loops and outside the cap, so a capped rectangle still names its colony.
  out.related.push_back(colony);
  return out;
}

}  // namespace

CommandSubjects command_subjects(const WorldCommand& command, uint32_t colony_id) {
  const SubjectRef colony{SubjectKind::Colony, colony_id};
  return std::visit(
      [&](const auto& c) -> CommandSubjects {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, WorldCommand::Inspect> ||
                      std::is_same_v<C, WorldCommand::Follow> ||
                      std::is_same_v<C, WorldCommand::IntroduceDisease>) {
          return acting_on(c.target, colony);
        } else if constexpr (std::is_same_v<C, WorldCommand::RelocateAnt> ||
                             std::is_same_v<C, WorldCommand::RelocateEntity>) {
          return moving_to(c.target, c.position, colony);
        } else if constexpr (std::is_same_v<C, WorldCommand::PlaceFood> ||
                             std::is_same_v<C, WorldCommand::SetTile> ||
                             std::is_same_v<C, WorldCommand::IntroducePredator> ||
                             std::is_same_v<C, WorldCommand::IntroduceHazard> ||
                             std::is_same_v<C, WorldCommand::PlaceUpgrade>) {
          return acting_on(tile_subject(c.position.x, c.position.y), colony);
        } else if constexpr (std::is_same_v<C, WorldCommand::MarkDig> ||
                             std::is_same_v<C, WorldCommand::ClearDig> ||
                             std::is_same_v<C, WorldCommand::SetTileRect>) {
          return rectangle(c.rect, colony);
        } else if constexpr (std::is_same_v<C, WorldCommand::SetTimeRate> ||
                             std::is_same_v<C, WorldCommand::SetWeather> ||
                             std::is_same_v<C, WorldCommand::SetOverlay> ||
                             std::is_same_v<C, WorldCommand::BuyUpgrade> ||
                             std::is_same_v<C, WorldCommand::ReplayScenario> ||
                             std::is_same_v<C, WorldCommand::ObserveWeather>) {
          return {colony, {}};
        } else {
          // The condition depends on C, so it fails only when a form reaches this branch: a new
          // command kind does not build until it is given a branch above.
          static_assert(!sizeof(C), "every world command kind names its subjects");
        }
      },
      command.form);
}

}  // namespace velmora::causality
