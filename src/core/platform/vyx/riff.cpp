// RIFF chunks in memory, walked with every size checked against what is there.
#include "core/platform/vyx/riff.h"

namespace riff {
namespace {

// The chunk whose header starts at pos, its data cut to the end of view; false when the
// header does not fit.
bool chunk_at(le::View& view, size_t pos, Chunk* out) {
  if (!view.fits(pos, 8)) return false;
  out->id = view.u32(pos);
  out->declared = view.u32(pos + 4);
  out->offset = pos + 8;
  size_t left = view.size() - out->offset;
  out->size = out->declared < left ? out->declared : left;
  return true;
}

// Where the chunk after c starts: its data, then a pad byte after odd-sized data.
size_t next_pos(const Chunk& c) { return c.offset + c.size + (c.size & 1); }

}  // namespace

bool find_chunk(le::View body, uint32_t id, Chunk* out) {
  size_t pos = 0;
  Chunk c;
  while (chunk_at(body, pos, &c)) {
    if (c.id == id) {
      *out = c;
      return true;
    }
    if (c.cut()) return false;  // the rest of the data belongs to this chunk
    pos = next_pos(c);
  }
  return false;
}

bool find_form(le::View file, uint32_t formType, Chunk* out) {
  size_t pos = 0;
  Chunk c;
  while (chunk_at(file, pos, &c)) {
    if (c.id == fourcc("RIFF") && c.size >= 4 && file.u32(c.offset) == formType) {
      out->id = c.id;
      out->declared = c.declared >= 4 ? c.declared - 4 : 0;
      out->offset = c.offset + 4;
      out->size = c.size - 4;
      return true;
    }
    if (c.cut()) return false;
    pos = next_pos(c);
  }
  return false;
}

}  // namespace riff
