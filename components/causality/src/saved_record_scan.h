#pragma once
// A pass over one saved causal record that keeps only what a restore needs to put the record
// into an archive block as its bytes lie: its seq, tier and subjects, and whether those bytes are
// the ones the record would encode to again. A record that is archived is then never built, so a
// long text in it is checked and copied once rather than decoded, encoded and freed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "causal_record.h"
#include "encoding/compact.h"

namespace velmora::causality {

struct SavedRecordScan {
  uint64_t seq = 0;
  RecordTier tier = RecordTier::Durable;
  SubjectRef subject;
  std::vector<SubjectRef> related;  // as saved; its room is kept from one scan to the next
  // False when a varint of the record (a number, a count or an index) is longer than it needs
  // to be: the reader accepts such a form, but the record's encoding differs from it.
  bool canonical = true;
  // The record whose visit() drives a scan, kept from one scan to the next: a restore scans
  // millions of records, and building and freeing one for each costs a good part of a scan.
  CausalRecord shape;
};

// Moves past one saved record with every refusal of reading it, in the same order, so the
// reader ends where and as reading would; on an error `out` holds nothing of use.
void scan_saved_record(sim::CompactReader& reader, SavedRecordScan& out);

// The scan of the commonest saved record, one that lies in memory from `position` of `input` and
// whose every number, count and index is in its shortest form, made on the bytes directly: true,
// with `out` filled as scan_saved_record fills it and `end` where the record ends, when the
// record reads and its bytes are its encoding; false, with `out` of no use, for any other record,
// which scan_saved_record then judges. It accepts no record that reading refuses; with
// `check_texts` false, for a pass ahead of a read that checks them, it passes over texts by their
// length alone, and then takes records whose texts reading refuses too.
bool scan_encoded_record(std::span<const uint8_t> input, size_t position, SavedRecordScan& out,
                         size_t& end, bool check_texts = true);

}  // namespace velmora::causality
