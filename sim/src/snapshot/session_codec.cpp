#include "snapshot/session_codec.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

namespace {

// The session's bytes in order. `after_colony` runs after each colony's record, where a writer
// that passes its bytes on may do so.
template <class AfterColony>
void write_session(CompactWriter& w, const EcosystemSession& session, AfterColony after_colony) {
  w.write_byte(session.marker);
  w.write_length(session.dormant_colonies.size());
  for (const Colony& colony : session.dormant_colonies) {
    serialize_colonies(w, {&colony, 1});
    after_colony();
  }
  w.write_unsigned(session.contact_count);
}

// A run of at least this many bytes goes to the digest from where it lies, never through the
// writer's buffer.
constexpr size_t DIGEST_RUN_BYTES = 4096;

// Where the session's bytes go when only their digest is wanted: counted, and fed to the digest
// when one is given. They run to tens of megabytes on a crowded site and are never held whole:
// the writer holds at most one colony's short values between its long runs.
class DigestSpill final : public ByteSpill {
 public:
  explicit DigestSpill(Fnv1a* digest) : digest_(digest) {}
  DigestSpill(const DigestSpill&) = delete;
  DigestSpill& operator=(const DigestSpill&) = delete;

  void spill(std::span<const uint8_t> bytes) override {
    length_ += bytes.size();
    if (digest_ != nullptr) digest_->bytes(bytes);
  }
  uint64_t length() const { return length_; }

 private:
  Fnv1a* digest_;
  uint64_t length_ = 0;
};

void spill_session(const EcosystemSession& session, DigestSpill& spill) {
  CompactWriter w;
  w.spill_long_runs(spill, DIGEST_RUN_BYTES);
  const auto pass_on = [&] {
    std::vector<uint8_t> held = std::move(w).take();
    spill.spill(held);
    w = CompactWriter(std::move(held));
    w.spill_long_runs(spill, DIGEST_RUN_BYTES);
  };
  write_session(w, session, pass_on);
  pass_on();
}

}  // namespace

Result<std::vector<uint8_t>, std::string> EcosystemSession::encode() const {
  // Every sequence carries its count and the writer only grows, so nothing here can fail.
  CompactWriter w;
  write_session(w, *this, [] {});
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
  // The world's digest goes on over the length, as eight little-endian bytes, and the bytes: the
  // session is written twice, once to count its bytes and once to feed them to the digest.
  DigestSpill counted(nullptr);
  spill_session(session, counted);
  Fnv1a h(world_hash);
  h.word(counted.length());
  DigestSpill digested(&h);
  spill_session(session, digested);
  return h.value();
}

uint64_t ecosystem_state_hash(const EcosystemSession& session, const World& world) {
  return extend_state_hash(world.state_hash(), session);
}

}  // namespace velmora::sim
