#include "saved_record_scan.h"

#include <utility>

#include "record_layout.h"

namespace velmora::causality {

bool scan_encoded_record(std::span<const uint8_t> input, size_t position, SavedRecordScan& out,
                         size_t& end, bool check_texts) {
  if (position > input.size()) return false;
  CausalRecord& shape = out.shape;
  shape.related = std::move(out.related);
  sim::CompactReader reader(input.subspan(position));
  RecordLayoutRead<VarintForm::Require, false> scan(reader, check_texts);
  shape.visit(scan);
  out.seq = shape.seq;
  out.tier = shape.tier;
  out.subject = shape.subject;
  out.related = std::move(shape.related);
  out.canonical = true;
  end = position + reader.position();
  return !reader.failed();
}

void scan_saved_record(sim::CompactReader& reader, SavedRecordScan& out) {
  // A record with no texts or lists of its own, whose visit() drives the walk: its scalar fields
  // are written by the scan and copied out after it, and its related list is the scan's own.
  CausalRecord& shape = out.shape;
  shape.related = std::move(out.related);
  RecordLayoutRead<VarintForm::Note, false> scan(reader, true);
  shape.visit(scan);
  out.canonical = scan.canonical();
  out.seq = shape.seq;
  out.tier = shape.tier;
  out.subject = shape.subject;
  out.related = std::move(shape.related);
}

}  // namespace velmora::causality
