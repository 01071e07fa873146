/*
 * Pulls the archive blocks out of a loaded save as plain bytes, then compresses them again through
 * one shared deflater, so that work can be timed alone.
 */
#include "archive_floor.h"

#include "archive.h"
#include "session_save.h"

namespace velmora::bench {

namespace {

void add_blocks(const causality::CausalStore& store, ArchivedBlocks& out) {
  causality::ArchiveCache cache;
  for (size_t b = 0; b < store.blocks().size(); ++b) {
    const std::span<const uint8_t> bytes = causality::load_archive_block(store.blocks(), b, cache);
    // Copied because the cache and the decoded save are both gone before the caller reads the
    // blocks.
    out.emplace_back(bytes.begin(), bytes.end());
  }
}

}  // namespace

std::optional<ArchivedBlocks> restored_archive_blocks(std::span<const uint8_t> container) {
  auto decoded = app::decode_native_save(container);
  // A save that loads but holds no archive blocks gives an empty list instead, which deflates to a
  // total of 0.
  if (!decoded) return std::nullopt;
  ArchivedBlocks out;
  add_blocks(decoded->causal_store, out);
  for (const auto& [id, store] : decoded->dormant_causal_stores) add_blocks(store, out);
  return out;
}

uint64_t deflate_archive(ArchiveDeflateFloor& floor, const ArchivedBlocks& blocks) {
  uint64_t compressed = 0;
  for (const std::vector<uint8_t>& block : blocks) compressed += floor.deflate(block);
  return compressed;
}

}  // namespace velmora::bench
