// TerminalCommand::to_world_command: the world command the runner queues for a parsed command.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "conversion_refusal.h"
#include "numeric.h"
#include "overloaded.h"
#include "terminal_command.h"

namespace velmora::command {
namespace {

using records::TilePosition;
using records::TileRect;
using records::WorldCommand;
using Converted = Result<WorldCommand, ConversionRefusal>;

// The world's rectangles are always ordered, whatever corner was typed first.
TileRect ordered(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  // Each axis is sorted separately, so corners (9,2) and (4,7) become {4, 2, 9, 7} even though
  // neither typed corner is the minimum on both axes.
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// "No overlay" has a number of its own among the world's layers.
records::OverlayField overlay_field(OverlayChoice choice) {
  // None has to be caught before the cast. Every other choice passes its number through unchanged,
  // so the two enums must agree on those values.
  if (choice == OverlayChoice::None) return records::OverlayField::None;
  return static_cast<records::OverlayField>(static_cast<uint8_t>(choice));
}

// Natural weather is the absence of an override; the other choices are the world's weather
// values plus one.
std::optional<sim::Weather> weather_override(WeatherChoice choice) {
  // Natural is tested first because it has no weather value to subtract down to.
  if (choice == WeatherChoice::Natural) return std::nullopt;
  // The choices follow the order of the weather words, so rain, choice 3, becomes weather value 2.
  // Adding a condition in one enum needs the same place in the other.
  return static_cast<sim::Weather>(static_cast<uint8_t>(choice) - 1);
}

// Half speed, or a whole rate the runner may know; any other fraction is refused here.
Result<uint8_t, ConversionRefusal> rate_code(float rate) {
  // Half speed is tested first, as the whole-number test below would refuse it. The tolerance
  // accepts a float that is a hair away from 0.5.
  if (std::fabs(rate - 0.5f) < 1e-6f) return records::HALF_SPEED_RATE_CODE;
  // A rate of 64 gives code 64, while 1.5 and 256 fall through to the refusal. NaN fails these
  // comparisons and infinity fails the upper bound, so neither reaches the cast.
  if (std::trunc(rate) == rate && rate >= 0.0f && rate <= 255.0f) return sat_cast<uint8_t>(rate);
  return Fail{ConversionRefusal::unsupported_time_rate};
}

// Turns a subject that does not resolve into invalid_stable_id, so the conversions below need only
// pass the error on.
Result<records::SubjectRef, ConversionRefusal> target(const Subject& subject) {
  const auto ref = resolve_stable_id(subject);
  if (!ref) return Fail{ConversionRefusal::invalid_stable_id};
  return *ref;
}

// The choice of command rests on the resolved reference's kind, not on the word that was typed.
// Ants have a command of their own; brood, items and predators share one.
Converted relocate(const RelocateCommand& c) {
  auto ref = target(c.subject);
  if (!ref) return Fail{ref.error()};
  const TilePosition to{c.x, c.y};
  switch (ref->kind) {
    case records::SubjectKind::Ant:
      return WorldCommand{WorldCommand::RelocateAnt{*ref, to}};
    case records::SubjectKind::Brood:
    case records::SubjectKind::Item:
    case records::SubjectKind::Predator:
      return WorldCommand{WorldCommand::RelocateEntity{*ref, to}};
    // Tiles and colonies can resolve to a reference but cannot be moved, so they leave the switch
    // and get the same refusal as an unresolved subject. With no default case, the compiler can
    // warn when a new kind is not handled.
    case records::SubjectKind::Tile:
    case records::SubjectKind::Colony:
      break;
  }
  return Fail{ConversionRefusal::invalid_stable_id};
}

// Only a disease names a subject, so it is the only form that can be refused here. A predator or
// hazard carries its own tile and needs no lookup.
Converted introduce(const Intervention& intervention) {
  return std::visit(
      Overloaded{
          [](const Intervention::Predator& p) -> Converted {
            return WorldCommand{WorldCommand::IntroducePredator{{p.x, p.y}, p.kind}};
          },
          [](const Intervention::Disease& d) -> Converted {
            auto ref = target(d.subject);
            if (!ref) return Fail{ref.error()};
            return WorldCommand{WorldCommand::IntroduceDisease{*ref}};
          },
          [](const Intervention::Hazard& h) -> Converted {
            return WorldCommand{WorldCommand::IntroduceHazard{{h.x, h.y}, h.intensity}};
          },
      },
      intervention.form);
}

}  // namespace

std::string_view refusal_name(ConversionRefusal refusal) {
  switch (refusal) {
    case ConversionRefusal::unsupported_command:
      return "unsupported_command";
    case ConversionRefusal::invalid_stable_id:
      return "invalid_stable_id";
    case ConversionRefusal::unsupported_time_rate:
      return "unsupported_time_rate";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on every path.
  return "unsupported_command";
}

// The refusal name is the last part of the key, as in
// "terminal.transport_error.invalid_stable_id". Renaming a refusal therefore changes the key that
// is looked up.
std::string catalogue_key(ConversionRefusal refusal) {
  return "terminal.transport_error." + std::string(refusal_name(refusal));
}

// Picks the handler by the type held in payload. The generic lambda at the end is chosen only when
// no other lambda takes the type exactly, so a new command without its own lambda still compiles
// and is refused as unsupported_command. All the lambdas must return Converted, as std::visit
// needs a single result type.
Result<WorldCommand, ConversionRefusal> TerminalCommand::to_world_command() const {
  return std::visit(
      Overloaded{
          [](const InspectCommand& c) -> Converted {
            auto ref = target(c.subject);
            if (!ref) return Fail{ref.error()};
            return WorldCommand{WorldCommand::Inspect{*ref}};
          },
          [](const FollowCommand& c) -> Converted {
            auto ref = target(c.subject);
            if (!ref) return Fail{ref.error()};
            return WorldCommand{WorldCommand::Follow{*ref}};
          },
          [](const RelocateCommand& c) { return relocate(c); },
          [](const OverlayCommand& c) -> Converted {
            return WorldCommand{WorldCommand::SetOverlay{overlay_field(c.choice)}};
          },
          [](const MarkCommand& c) -> Converted {
            // Clearing covers the largest possible world; the runner clears what is marked.
            if (c.action == MarkAction::ClearMarks)
              return WorldCommand{WorldCommand::ClearDig{{0, 0, UINT16_MAX, UINT16_MAX}}};
            // Whatever the action, if it is not ClearMarks it marks the rectangle, with its
            // corners put in order first.
            return WorldCommand{WorldCommand::MarkDig{ordered(c.x0, c.y0, c.x1, c.y1)}};
          },
          [](const FoodCommand& c) -> Converted {
            return WorldCommand{WorldCommand::PlaceFood{{c.x, c.y}, c.insect}};
          },
          [](const TileCommand& c) -> Converted {
            return WorldCommand{WorldCommand::SetTile{{c.x, c.y}, c.material}};
          },
          [](const TileRectCommand& c) -> Converted {
            return WorldCommand{
                WorldCommand::SetTileRect{ordered(c.x0, c.y0, c.x1, c.y1), c.material}};
          },
          [](const WeatherCommand& c) -> Converted {
            return WorldCommand{WorldCommand::SetWeather{weather_override(c.choice)}};
          },
          [](const IntroduceCommand& c) { return introduce(c.intervention); },
          [](const UpgradeCommand& c) -> Converted {
            const auto kind = static_cast<uint8_t>(c.kind);
            // Buying needs only the kind; the tile in c.x and c.y is read for the other action
            // alone.
            if (c.action == UpgradeAction::Buy) return WorldCommand{WorldCommand::BuyUpgrade{kind}};
            return WorldCommand{WorldCommand::PlaceUpgrade{kind, {c.x, c.y}}};
          },
          [](const TimeCommand& c) -> Converted {
            // The parser accepts rates that have no code here: "time 1.235x" parses, but its
            // conversion ends in unsupported_time_rate.
            auto code = rate_code(c.rate);
            if (!code) return Fail{code.error()};
            return WorldCommand{WorldCommand::SetTimeRate{*code}};
          },
          [](const auto&) -> Converted { return Fail{ConversionRefusal::unsupported_command}; },
      },
      payload);
}

}  // namespace velmora::command
