#pragma once
// The other floor of a load: a restored store archives its old durable records again, so a load
// compresses every archive block it restores at the archive's level, whatever else it does. The
// blocks are taken from a load of the save, uncompressed, in the order the load makes them, and
// deflated by one zlib state reset between blocks, as the store does.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "deflate_floor.h"

namespace velmora::bench {

inline constexpr int ARCHIVE_DEFLATE_LEVEL = 1;

// The archive's compressor: its level, and kept streams.
class ArchiveDeflateFloor : public DeflateFloor {
 public:
  ArchiveDeflateFloor() : DeflateFloor(ARCHIVE_DEFLATE_LEVEL, Framing::Kept) {}
};

using ArchivedBlocks = std::vector<std::vector<uint8_t>>;

// The uncompressed bytes of every archive block of the stores a load of `container` restores;
// null when the save does not load.
std::optional<ArchivedBlocks> restored_archive_blocks(std::span<const uint8_t> container);

// Deflates every block at the archive's level; the length of all the streams together.
uint64_t deflate_archive(ArchiveDeflateFloor& floor, const ArchivedBlocks& blocks);

}  // namespace velmora::bench
