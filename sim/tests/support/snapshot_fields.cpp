/*
 * Passes visitors through the record's own visit, one encoding each value, the other filling it.
 */
#include "support/snapshot_fields.h"

namespace velmora::test {

std::vector<Bytes> field_bytes(sim::SaveSnapshot record) {
  FieldBytes fb;
  record.visit(fb);
  return std::move(fb.fields);
}

sim::SaveSnapshot filled_snapshot() {
  sim::SaveSnapshot s;
  RecordFiller filler;
  s.visit(filler);
  return s;
}

}  // namespace velmora::test
