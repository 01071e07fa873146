#pragma once
// What every tick keeps true of a colony and its site that a save could break cheaply: no site
// holds more predators than may be present at once, each store's ids are its rows' own and an
// ant's handle names its row and id, each store's id counter lies past its ids (checked here, once
// the shape checks of load_shape.h know the columns whole; they call these last), and no colony
// holds more ants or brood than its queen could have raised (the bounds below, which the saved
// forms put on the ant and brood stores' leading columns, so that a store claiming more is refused
// as its count is read, before any room is taken for it). A load refuses what fails rather than
// repair it.

#include <cstddef>
#include <string_view>

#include "site/site.h"
#include "world/colony_fields.h"

namespace velmora::sim {

// A predator arrives only while none is present, and the player may introduce one only then.
inline constexpr size_t MAX_SITE_PREDATORS = 1;
// The saved form refuses a site claiming more predators than twice that as their count is read,
// before any room is taken for them; the rule itself is checked once the columns are whole.
inline constexpr size_t MAX_SAVED_PREDATORS = 2 * MAX_SITE_PREDATORS;

// The most ants and brood items a colony may hold. A queen lays only while the colony is below its
// capacity, which her age raises to at most colony_capacity_for a queen of any age, and only while
// the brood is below the larger of the colony and 12; an hour lays at most 10 eggs. So the brood
// never passes that top capacity by more than an hour's eggs, and the ants, which only brood and
// the founding make, never pass twice that. Each bound doubles its figure again, so no colony the
// rules make comes near it. Ants and brood together stay within the ant bound too (checked with
// the ids), since a colony past it could raise its brood into more ants than its next load reads.
size_t max_colony_ants();
size_t max_colony_brood();

// The room one placed upgrade or one alate takes, beyond its saved element, in what a load builds
// from it: its row in the frame's item list, the change observer's baseline of it with its slots
// in the observer's entry lists, and a heater's entry in the heaters' list. No rule bounds either
// list: a colony may place any number of upgrades, even on one tile, and alates gather summer after
// summer while no flight takes them (a flight needs a warm surface, which a cold site or a held
// cold spell never gives). So each is weighed against the load's budget at this figure as its
// count is read, before the load builds anything from it. Food and corpses are items as well, and
// so is every pending tile command that places food: the first tick drains them all at once.
inline constexpr size_t ITEM_LOAD_BYTES = 256;

// The first rule the colony breaks, named for a refusal text; empty when all hold. The columns
// must already be of equal length.
std::string_view colony_rules_error(const Colony& colony);

// The same for the site's stores.
std::string_view site_rules_error(const SharedSite& site);

}  // namespace velmora::sim
