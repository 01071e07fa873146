#pragma once
// What a causal store's own sources share with its restore: the head of the saved form, which
// the store writes and the restore reads, and the notes of archived records' subjects, which
// archiving takes during a restore for the index built after it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "causal_store.h"

namespace velmora::causality {

// The saved form's head, in wire order.
struct SavedStoreHead {
  uint64_t diagnostic_capacity = 0;
  uint64_t frame_capacity = 0;
  uint64_t diagnostic_evicted = 0;
  uint64_t frame_evicted = 0;
  uint64_t next_seq = 0;
  uint64_t record_count = 0;

  template <class V>
  void visit(V& v) {
    v(diagnostic_capacity);
    v(frame_capacity);
    v(diagnostic_evicted);
    v(frame_evicted);
    v(next_seq);
    v(record_count);
  }
};

struct CausalStore::ArchivedSubjects {
  std::vector<uint64_t> seqs;
  std::vector<size_t> subject_ends;  // per record: where its subjects end in `subjects`
  std::vector<SubjectRef> subjects;  // per record: its subject, then its related subjects

  void note(uint64_t seq, const SubjectRef& subject, std::span<const SubjectRef> related) {
    seqs.push_back(seq);
    subjects.push_back(subject);
    subjects.insert(subjects.end(), related.begin(), related.end());
    subject_ends.push_back(subjects.size());
  }
  void note(const CausalRecord& r) { note(r.seq, r.subject, r.related); }
};

}  // namespace velmora::causality
