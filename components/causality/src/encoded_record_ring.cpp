#include "encoded_record_ring.h"

#include <algorithm>
#include <utility>

#include "encoding/compact_codec.h"
#include "fatal.h"

namespace velmora::causality {

namespace {

// Reads a record's subject and related subjects and passes over what lies before them; the
// fields after the related subjects are left unread.
class SubjectsRead {
 public:
  SubjectsRead(sim::CompactReader& r, SubjectRef& subject, std::vector<SubjectRef>& related)
      : r_(r), skip_(r), subject_(subject), related_(related) {}
  template <class T>
  void operator()(T& field) {
    if (!done_) skip_(field);
  }
  template <class T, class Form>
  void operator()(T& field, const Form& form) {
    if (!done_) skip_(field, form);
  }
  void operator()(SubjectRef&, SubjectForm form) { sim::compact_read(r_, subject_, form); }
  void operator()(std::vector<SubjectRef>&, SubjectForm form) {
    related_.clear();
    const uint64_t count = r_.read_length();
    for (uint64_t k = 0; k < count && !r_.failed(); ++k) {
      SubjectRef s;
      sim::compact_read(r_, s, form);
      related_.push_back(s);
    }
    done_ = true;
  }

 private:
  sim::CompactReader& r_;
  sim::CompactFieldSkipper skip_;
  SubjectRef& subject_;
  std::vector<SubjectRef>& related_;
  bool done_ = false;
};

}  // namespace

EncodedRecordRing::EncodedRecordRing(const EncodedRecordRing& other) : count_(other.count_) {
  if (count_ == 0) return;
  // The live stretch, then what wrapped to the front, packed from the first byte.
  const size_t front = other.start_of(0);
  const size_t first_end = other.wrapped_ ? other.wrap_end_ : other.end_;
  const size_t first = first_end - front;
  const size_t live = other.live_bytes();
  bytes_ = std::make_unique_for_overwrite<uint8_t[]>(live);
  byte_capacity_ = live;
  std::copy(other.bytes_.get() + front, other.bytes_.get() + first_end, bytes_.get());
  if (other.wrapped_) {
    std::copy(other.bytes_.get(), other.bytes_.get() + other.end_, bytes_.get() + first);
  }
  starts_.resize(count_);
  for (size_t i = 0; i < count_; ++i) {
    const size_t s = other.start_of(i);
    starts_[i] = other.wrapped_ && s < front ? s + first : s - front;
  }
  end_ = live;
}

EncodedRecordRing& EncodedRecordRing::operator=(const EncodedRecordRing& other) {
  if (this != &other) *this = EncodedRecordRing(other);
  return *this;
}

EncodedRecordRing::EncodedRecordRing(EncodedRecordRing&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      byte_capacity_(other.byte_capacity_),
      starts_(std::move(other.starts_)),
      head_(other.head_),
      count_(other.count_),
      end_(other.end_),
      wrapped_(other.wrapped_),
      wrap_end_(other.wrap_end_) {
  other.clear();
}

EncodedRecordRing& EncodedRecordRing::operator=(EncodedRecordRing&& other) noexcept {
  if (this != &other) {
    bytes_ = std::move(other.bytes_);
    byte_capacity_ = other.byte_capacity_;
    starts_ = std::move(other.starts_);
    head_ = other.head_;
    count_ = other.count_;
    end_ = other.end_;
    wrapped_ = other.wrapped_;
    wrap_end_ = other.wrap_end_;
    other.clear();
  }
  return *this;
}

uint64_t EncodedRecordRing::seq(size_t i) const {
  // The seq is the first field of a record's encoding.
  const size_t start = start_of(i);
  sim::CompactReader r(std::span<const uint8_t>(bytes_.get() + start, stretch_end(start) - start));
  const auto seq = r.read_unsigned<uint64_t>();
  if (r.failed()) fatal("a ring record's encoding must read back");
  return seq;
}

std::span<const uint8_t> EncodedRecordRing::encoded(size_t i) const {
  const size_t start = start_of(i);
  // The next record starts where this one ends, unless it starts again at the front.
  size_t end = stretch_end(start);
  if (i + 1 < count_) {
    const size_t next = start_of(i + 1);
    if (next > start) end = next;
  }
  return {bytes_.get() + start, end - start};
}

void EncodedRecordRing::read(size_t i, CausalRecord& out) const {
  sim::CompactReader r(encoded(i));
  sim::compact_read(r, out);
  if (r.failed()) fatal("a ring record's encoding must read back");
}

CausalRecord EncodedRecordRing::record(size_t i) const {
  CausalRecord r;
  read(i, r);
  return r;
}

void EncodedRecordRing::read_subjects(size_t i, SubjectRef& subject,
                                      std::vector<SubjectRef>& related) const {
  sim::CompactReader r(encoded(i));
  CausalRecord shape;
  SubjectsRead read(r, subject, related);
  shape.visit(read);
  if (r.failed()) fatal("a ring record's encoding must read back");
}

void EncodedRecordRing::push(const CausalRecord& record) {
  sim::CompactWriter w(std::move(encoding_));
  sim::compact_write(w, record);
  encoding_ = std::move(w).take();
  push_encoded(encoding_);
}

void EncodedRecordRing::push_encoded(std::span<const uint8_t> encoding) {
  const std::span<uint8_t> room = push_room(encoding.size());
  std::copy(encoding.begin(), encoding.end(), room.begin());
}

std::span<uint8_t> EncodedRecordRing::push_room(size_t length) {
  const size_t at = place(length);
  add_start(at);
  end_ = at + length;
  return {bytes_.get() + at, length};
}

void EncodedRecordRing::pop_front() {
  if (count_ == 0) fatal("a record ring must hold a record to drop one");
  head_ = head_ + 1 == starts_.size() ? 0 : head_ + 1;
  --count_;
  if (count_ == 0) {
    end_ = 0;
    wrapped_ = false;
    wrap_end_ = 0;
  } else if (wrapped_ && start_of(0) == 0) {
    // The oldest record is now the first that started again at the front: the stretch before
    // it is free again.
    wrapped_ = false;
    wrap_end_ = 0;
  }
}

void EncodedRecordRing::reserve(size_t records, size_t bytes) {
  if (records > starts_.size()) {
    if (head_ != 0) {
      std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_),
                  starts_.end());
      head_ = 0;
    }
    starts_.reserve(records);
  }
  if (bytes > byte_capacity_) repack(bytes);
}

void EncodedRecordRing::clear() {
  bytes_.reset();
  byte_capacity_ = 0;
  starts_ = {};
  head_ = 0;
  count_ = 0;
  end_ = 0;
  wrapped_ = false;
  wrap_end_ = 0;
}

size_t EncodedRecordRing::place(size_t length) {
  if (count_ == 0) {
    if (byte_capacity_ >= length) return 0;
  } else {
    const size_t front = start_of(0);
    if (wrapped_) {
      if (front - end_ >= length) return end_;
    } else {
      if (byte_capacity_ - end_ >= length) return end_;
      if (front >= length) {
        wrapped_ = true;
        wrap_end_ = end_;
        return 0;
      }
    }
  }
  // Half as much room again, so that repacking stays rare.
  const size_t live = live_bytes();
  repack(std::max(byte_capacity_ + byte_capacity_ / 2, live + length));
  return end_;
}

size_t EncodedRecordRing::live_bytes() const {
  if (count_ == 0) return 0;
  const size_t front = start_of(0);
  return wrapped_ ? wrap_end_ - front + end_ : end_ - front;
}

void EncodedRecordRing::repack(size_t capacity) {
  auto room = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  size_t live = 0;
  if (count_ > 0) {
    const size_t front = start_of(0);
    const size_t first_end = wrapped_ ? wrap_end_ : end_;
    const size_t first = first_end - front;
    std::copy(bytes_.get() + front, bytes_.get() + first_end, room.get());
    if (wrapped_) std::copy(bytes_.get(), bytes_.get() + end_, room.get() + first);
    for (size_t i = 0; i < count_; ++i) {
      size_t& s = starts_[slot_of(i)];
      s = wrapped_ && s < front ? s + first : s - front;
    }
    live = first + (wrapped_ ? end_ : 0);
  }
  bytes_ = std::move(room);
  byte_capacity_ = capacity;
  end_ = live;
  wrapped_ = false;
  wrap_end_ = 0;
}

void EncodedRecordRing::add_start(size_t start) {
  if (count_ == starts_.size()) {
    if (head_ == 0) {
      starts_.push_back(start);
      ++count_;
      return;
    }
    // Full and wrapped: the oldest start becomes the first slot, then half as many slots again.
    std::rotate(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(head_),
                starts_.end());
    head_ = 0;
    starts_.resize(starts_.size() + std::max<size_t>(1, starts_.size() / 2));
  }
  starts_[slot_of(count_)] = start;
  ++count_;
}

}  // namespace velmora::causality
