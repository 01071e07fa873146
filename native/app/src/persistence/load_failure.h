#pragma once
// Why a load failed. The kind chooses the reason its user reads; the message is the text the
// backend log keeps.

#include <cstdint>
#include <string>
#include <utility>

namespace velmora::app {

enum class LoadFailureKind : uint8_t {
  Unreadable = 0,         // the slot, the folder, the container, or anything the envelope holds
  UnsupportedSchema = 1,  // an envelope of a newer schema than this program reads
  InvalidEnvelope = 2,    // a body that no envelope layout reads
};

struct LoadFailure {
  LoadFailureKind kind = LoadFailureKind::Unreadable;
  std::string message;
  uint16_t schema = 0;  // UnsupportedSchema: the schema the envelope declares

  LoadFailure() = default;
  // A failure given by its text alone is an unreadable save, as every failure of the layers
  // below the envelope is.
  LoadFailure(std::string text) : message(std::move(text)) {}
  LoadFailure(LoadFailureKind failure_kind, std::string text, uint16_t schema_read = 0)
      : kind(failure_kind), message(std::move(text)), schema(schema_read) {}
  friend bool operator==(const LoadFailure&, const LoadFailure&) = default;
};

}  // namespace velmora::app
