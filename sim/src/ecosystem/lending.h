#pragma once
// A colony's own work on a shared site (its tick, its offline hour, its end-of-tick upkeep) runs
// on a World: the colony record assembled with the site and lent the ecosystem's kept buffers,
// then split again. And the marks a step or an hour takes of the colonies before any of them
// changes.

#include <utility>
#include <vector>

#include "ecosystem/ecosystem.h"
#include "world/world.h"

namespace velmora::sim {

// Assembles the colony with the site and lends it the kept tick buffers and fill queue.
World lend(EcosystemScratch& scratch, SharedSite&& site, Colony&& colony);
// Takes the buffers back and splits the World again into `site` and `colony`.
void take_back(EcosystemScratch& scratch, World&& world, SharedSite& site, Colony& colony);

// Runs work(World&) on `colony`, one of the ecosystem's records, assembled with the ecosystem's
// site and lent its buffers; afterwards the site is the ecosystem's again and the record is back
// in place. The buffers carry no value from one use to the next, so lending them changes no
// result; it only saves each colony World from growing its own.
template <class Work>
void with_site_lent(Ecosystem& eco, Colony& colony, Work&& work) {
  World w = lend(eco.scratch, std::move(eco.site), std::move(colony));
  work(w);
  take_back(eco.scratch, std::move(w), eco.site, colony);
}

// Each colony's id, whether it has ants and its granary, in list order (the list sorted by id).
void note_starts(EcosystemScratch& scratch, const std::vector<Colony>& list);
// The positions and behaviour states of every colony's ants, in list and row order.
void gather_ants(EcosystemScratch& scratch, const std::vector<Colony>& list);

}  // namespace velmora::sim
