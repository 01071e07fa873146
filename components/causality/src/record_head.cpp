#include "record_head.h"

#include <type_traits>

#include "encoding/compact_codec.h"
#include "fatal.h"

namespace velmora::causality {

namespace {

// Reads the scalar fields and the subjects up to the tier and passes over the lists in front of
// it; nothing after the tier is touched.
class RecordHeadRead {
 public:
  explicit RecordHeadRead(sim::CompactReader& r) : r_(r), skip_(r) {}

  template <class T>
  void operator()(T& field) {
    if (done_ || r_.failed()) return;
    if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, float>) {
      sim::compact_read(r_, field);
    } else {
      if constexpr (requires { field.clear(); }) field.clear();
      skip_(field);
    }
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (done_ || r_.failed()) return;
    if constexpr (std::is_same_v<Form, sim::CountAtMost>) {
      // A list in front of the tier other than the related subjects: passed over.
      field.clear();
      skip_(field, form);
    } else if constexpr (std::is_same_v<Form, sim::StoreColumn<SubjectForm>>) {
      // The related subjects, read into the head's own list, whose room serves every record read.
      field.clear();
      const uint64_t count = r_.read_length();
      if (!r_.failed() && count > form.rows) r_.fail(sim::EncodingError::DecodeRejected);
      for (uint64_t i = 0; i < count && !r_.failed(); ++i) {
        SubjectRef s;
        sim::compact_read(r_, s, form.form);
        if (!r_.failed()) field.push_back(s);
      }
    } else {
      sim::compact_read(r_, field, form);
    }
    if constexpr (std::is_same_v<T, RecordTier>) done_ = true;
  }

 private:
  sim::CompactReader& r_;
  sim::CompactFieldSkipper skip_;
  bool done_ = false;
};

}  // namespace

void read_record_head(std::span<const uint8_t> encoding, CausalRecord& head) {
  sim::CompactReader reader(encoding);
  RecordHeadRead read(reader);
  head.visit(read);
  if (reader.failed()) fatal("an archived record's encoding must read back");
}

}  // namespace velmora::causality
