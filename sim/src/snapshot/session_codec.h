#pragma once
// The byte form of the dormant colonies of a shared site and the digest that covers them.
//
// Session layout: the marker byte, the number of colony records (varint-64), each record, then
// the contact count (varint-64); bytes after it are ignored. A colony record is the colony's 85
// values in the order of its field list (dormant_colony_record.h), nested records member by member.
// It carries the colony's working lists as well (dig mark count, position copies, recent tile
// changes, eclosion sites, last dig), so a dormant colony keeps them across a save; the
// navigation grids and the event log are not carried.
//
// EcosystemSession::encode and ::decode are defined with this codec.

#include <cstdint>
#include <span>

#include "ecosystem/ecosystem.h"
#include "encoding/compact.h"

namespace velmora::sim {

// Writes each colony's record after the other, without a count.
void serialize_colonies(CompactWriter& w, std::span<const Colony> colonies);
// Reads one colony record. On a failure the reader holds the error and the colony is to be
// dropped. The navigation grids come back unreached, for the caller to rebuild against the site,
// and the event log empty.
Colony deserialize_colony(CompactReader& r);

// The world's own digest continued over the session's bytes: their count as eight
// little-endian bytes, then the bytes, with the same FNV-1a step. Reads both, changes neither.
uint64_t ecosystem_state_hash(const EcosystemSession& session, const World& world);
// The same continuation from a given world digest.
uint64_t extend_state_hash(uint64_t world_hash, const EcosystemSession& session);

}  // namespace velmora::sim
