#include "snapshot/session_codec.h"

#include <string>
#include <string_view>

#include "fatal.h"
#include "fnv1a.h"
#include "snapshot/compact_world.h"
#include "snapshot/dormant_colony_record.h"
#include "snapshot/load_shape.h"

namespace velmora::sim {

namespace {

std::string decode_failure(std::string_view why) {
  return "ecosystem session decode failed: " + std::string(why);
}

}  // namespace

void serialize_colonies(CompactWriter& w, std::span<const Colony> colonies) {
  CompactFieldWriter v(w);
  // One list serves both directions and so takes the colony by non-const reference; the
  // writing visitor only reads the fields.
  for (const Colony& c : colonies) visit_colony(v, const_cast<Colony&>(c));
}

Colony deserialize_colony(CompactReader& r) {
  Colony c;
  CompactFieldReader v(r);
  visit_colony(v, c);
  // Not carried: the caller rebuilds navigation against the site; the event log starts empty.
  if (!r.failed()) {
    c.home_grid = DistanceGrid::new_unreached();
    c.surface_grid = DistanceGrid::new_unreached();
  }
  return c;
}

Result<std::vector<uint8_t>, std::string> EcosystemSession::encode() const {
  // Every sequence carries its count and the writer only grows, so nothing here can fail.
  CompactWriter w;
  w.write_byte(marker);
  w.write_length(dormant_colonies.size());
  serialize_colonies(w, dormant_colonies);
  w.write_unsigned(contact_count);
  return std::move(w).take();
}

namespace {

// EcosystemSession::decode from a reader of the session's bytes.
Result<EcosystemSession, std::string> decode_session(CompactReader r) {
  EcosystemSession session;
  // An empty input fails here, at the marker, before anything else is read.
  session.marker = r.read_byte();
  const uint64_t count = r.read_length();
  if (auto e = r.finish()) return Fail{decode_failure(describe(*e))};
  session.dormant_colonies.reserve(r.reserve_capacity(count, sizeof(Colony)));
  for (uint64_t i = 0; i < count; ++i) {
    Colony colony = deserialize_colony(r);
    if (auto e = r.finish()) return Fail{decode_failure(describe(*e))};
    // With the active colony a site holds at most five; more would break the founding's limit.
    if (session.dormant_colonies.size() == MAX_COLONIES - 1) {
      return Fail{decode_failure("more than 4 dormant colonies")};
    }
    session.dormant_colonies.push_back(std::move(colony));
  }
  session.contact_count = r.read_unsigned<uint64_t>();
  if (auto e = r.finish()) return Fail{decode_failure(describe(*e))};

  for (size_t i = 0; i < session.dormant_colonies.size(); ++i) {
    Colony& colony = session.dormant_colonies[i];
    colony.ants.pad_late_columns();
    const std::string_view bad = colony_shape_error(colony);
    if (!bad.empty()) {
      return Fail{decode_failure("colony " + std::to_string(colony.colony_id) +
                                 " shape mismatch: " + std::string(bad))};
    }
    for (size_t j = 0; j < i; ++j) {
      if (session.dormant_colonies[j].colony_id == colony.colony_id) {
        return Fail{decode_failure("colony id " + std::to_string(colony.colony_id) + " repeated")};
      }
    }
  }
  return session;
}

}  // namespace

Result<EcosystemSession, std::string> EcosystemSession::decode(std::span<const uint8_t> bytes) {
  CompactReader in(bytes);
  return decode(in, bytes.size());
}

Result<EcosystemSession, std::string> EcosystemSession::decode(CompactReader& in, size_t length) {
  return in.read_stretch(length, 0, decode_session);
}

uint64_t extend_state_hash(uint64_t world_hash, const EcosystemSession& session) {
  auto bytes = session.encode();
  if (!bytes) fatal("ecosystem session state fits in memory");
  // The world's digest goes on over the length, as eight little-endian bytes, and the bytes.
  Fnv1a h(world_hash);
  h.word(bytes->size());
  h.bytes(*bytes);
  return h.value();
}

uint64_t ecosystem_state_hash(const EcosystemSession& session, const World& world) {
  return extend_state_hash(world.state_hash(), session);
}

}  // namespace velmora::sim
