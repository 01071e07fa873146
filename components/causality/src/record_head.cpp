#include "record_head.h"

#include "encoding/compact.h"
#include "fatal.h"
#include "record_layout.h"

namespace velmora::causality {

void read_record_head(std::span<const uint8_t> encoding, CausalRecord& head) {
  sim::CompactReader reader(encoding);
  // Made or checked by the store: its form is not judged, nor its texts, which lie past the tier
  // or are passed over by their length.
  RecordLayoutRead<VarintForm::Accept, true> read(reader, false);
  head.visit(read);
  if (reader.failed()) fatal("a stored record's encoding must read back");
}

}  // namespace velmora::causality
