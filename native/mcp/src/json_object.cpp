/*
 * Checks each pair and inserts it into an object that is already whole.
 */
#include "json_object.h"

#include <utility>

#include "fatal.h"

namespace velmora::mcp {

Json json_object(Json::initializer_list_t members) {
  Json out(Json::value_t::object);
  for (const auto& member : members) {
    Json pair = member.moved_or_copied();
    auto* key_value = pair.get_ptr<Json::array_t*>();
    if (key_value == nullptr || key_value->size() != 2 || !(*key_value)[0].is_string()) {
      fatal("a JSON object member is a key and its value");
    }
    // emplace leaves an existing key as it is, so a later pair with the same key is dropped.
    out.emplace(std::move(*(*key_value)[0].get_ptr<Json::string_t*>()), std::move((*key_value)[1]));
  }
  return out;
}

}  // namespace velmora::mcp
