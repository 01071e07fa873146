#pragma once
// The compact-record helpers for the snapshot record, compiled once in snapshot_fields.cpp: the
// record has 191 values, and instantiating its codec in every test file that uses it doubles
// their compile time. A call of field_bytes with a SaveSnapshot picks the overload below, not
// the template.

#include <vector>

#include "snapshot/snapshot.h"
#include "support/compact_test_util.h"

namespace velmora::test {

// The values of the record, encoded one by one; element i is wire value i + 1.
std::vector<Bytes> field_bytes(sim::SaveSnapshot record);

// A record with every value filled by RecordFiller from 1.
sim::SaveSnapshot filled_snapshot();

}  // namespace velmora::test
