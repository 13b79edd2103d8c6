// Hand-made archive images for the reader's tests: each helper returns one
// chunk's bytes, so a test spells out exactly the tree (or the damage) it needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/ArchiveFormat.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Header(std::uint16_t id, std::uint32_t size) {
  return {static_cast<std::uint8_t>(id),         static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(size),       static_cast<std::uint8_t>(size >> 8),
          static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A chunk whose size field is right for its payload.
inline Bytes Chunk(std::uint16_t id, const Bytes& payload) {
  return Join({Header(id, static_cast<std::uint32_t>(payload.size() + 6)), payload});
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Name(const std::string& name) {
  Bytes payload = Text(name);
  payload.push_back(0);
  return Chunk(CHUNK_NAME, payload);
}

inline Bytes Data(const std::string& bytes) { return Chunk(CHUNK_DATA, Text(bytes)); }

inline Bytes File(const std::string& name, const std::string& bytes) {
  return Chunk(CHUNK_FILE, Join({Name(name), Data(bytes)}));
}

inline Bytes Folder(const std::string& name, std::initializer_list<Bytes> children) {
  return Chunk(CHUNK_FOLDER, Join({Name(name), Join(children)}));
}

inline Bytes Root(std::initializer_list<Bytes> children) { return Chunk(CHUNK_ROOT, Join(children)); }

}  // namespace fixtures
