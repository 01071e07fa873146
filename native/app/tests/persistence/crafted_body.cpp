/*
 * Builds a save container by compressing its envelope while it is being produced. Small pieces
 * gather in w_, flush() hands them to pass(), and pass() feeds the deflater, which writes to
 * file_. put() and repeat() flush first, so bytes keep the order of the calls. finish() must come
 * last: the header stays zero until the envelope's length is known.
 */
#include "crafted_body.h"

#include <algorithm>
#include <utility>

#include "save_container.h"

namespace velmora::app::test {

namespace {

// How much the writer gathers before passing it on, and about how long a repeated run is when
// it goes to the compressor.
constexpr size_t CHUNK_BYTES = 256 * 1024;

constexpr uint8_t MAGIC[4] = {'V', 'L', 'S', 'C'};

// Overwrites bytes that must already exist: 0x0102 at width 4 becomes 02 01 00 00.
void write_le(std::vector<uint8_t>& out, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CraftedBody::CraftedBody(causality::Deflater deflater)
    : deflater_(std::move(deflater)), file_(CONTAINER_HEADER_BYTES, 0) {}

Result<CraftedBody, std::string> CraftedBody::open(int level) {
  auto deflater = causality::Deflater::open(level);
  if (!deflater) return Fail{std::string(causality::describe(deflater.error()))};
  return CraftedBody(std::move(*deflater));
}

void CraftedBody::pass(std::span<const uint8_t> bytes) {
  // Counted even after an error, so size() still gives the envelope's full length.
  passed_ += bytes.size();
  if (error_ || bytes.empty()) return;
  if (auto written = deflater_.write(bytes, file_); !written) error_ = written.error();
}

void CraftedBody::flush() {
  if (w_.bytes().empty()) return;
  std::vector<uint8_t> bytes = std::move(w_).take();
  pass(bytes);
  w_ = sim::CompactWriter(std::move(bytes));
}

void CraftedBody::settle() {
  if (w_.bytes().size() >= CHUNK_BYTES) flush();
}

void CraftedBody::put(std::span<const uint8_t> bytes) {
  flush();
  pass(bytes);
}

void CraftedBody::repeat(std::span<const uint8_t> pattern, uint64_t times) {
  flush();
  if (pattern.empty() || times == 0) return;
  // A 20-byte pattern fits 13,107 times; one longer than a chunk would give 0, so at least one
  // copy is kept. 30,000 copies then go out as 13,107, 13,107 and 3,786.
  const uint64_t per_chunk = std::max<uint64_t>(1, CHUNK_BYTES / pattern.size());
  std::vector<uint8_t> chunk;
  chunk.reserve(static_cast<size_t>(std::min(per_chunk, times) * pattern.size()));
  for (uint64_t i = 0; i < std::min(per_chunk, times); ++i) {
    chunk.insert(chunk.end(), pattern.begin(), pattern.end());
  }
  for (uint64_t left = times; left > 0;) {
    const uint64_t now = std::min(per_chunk, left);
    pass(std::span<const uint8_t>(chunk).first(static_cast<size_t>(now * pattern.size())));
    left -= now;
  }
}

Result<std::vector<uint8_t>, std::string> CraftedBody::finish() && {
  flush();
  if (!error_) {
    if (auto done = deflater_.finish(file_); !done) error_ = done.error();
  }
  if (error_) return Fail{std::string(causality::describe(*error_))};
  // Magic in bytes 0 to 3, version in 4 to 7, uncompressed length in 8 to 15.
  std::copy(std::begin(MAGIC), std::end(MAGIC), file_.begin());
  write_le(file_, 4, CONTAINER_VERSION, 4);
  write_le(file_, 8, passed_, 8);
  return std::move(file_);
}

}  // namespace velmora::app::test
