// Writes the seeds of fuzz_missionnumber from the mission writer: missions holding numbers 1, 9,
// 0, -1 and 10, two mission chunks, a mission chunk after another chunk, the record slot at the
// block's end, a file cut short and one of TERM alone.
#include <string>
#include <vector>

#include "chunkwriter.h"
#include "level/mission.h"
#include "missionwriter.h"
#include "support/seeds.h"

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  using toollib::ChunkStream;
  using toollib::MissionWriter;
  auto numbered = [](int8_t n) {
    MissionWriter m = toollib::tinyMission();
    m.missionNumber = n;
    return m;
  };
  bool ok = true;
  for (int8_t n : {int8_t(1), int8_t(9), int8_t(0), int8_t(-1), int8_t(10)})
    ok &= fuzz_seeds::write(dir, "number_" + std::to_string(int(n)), numbered(n).file());
  ChunkStream two;
  two.relocChunk("DSMW", numbered(2).body(), MISSION_EDITOR_VERSION, 1);
  two.relocChunk("DSMW", numbered(5).body(), MISSION_EDITOR_VERSION, 2);
  two.term();
  ok &= fuzz_seeds::write(dir, "two_blocks", two.bytes());
  ChunkStream other;
  other.chunk("JUNK", toollib::bytesBody({1, 2, 3, 4}));
  other.relocChunk("DSMW", numbered(3).body(), MISSION_EDITOR_VERSION, 2);
  other.term();
  ok &= fuzz_seeds::write(dir, "other_chunk_first", other.bytes());
  toollib::ChunkBody edge = numbered(4).body();
  edge.put32(76, edge.size() - 21);
  ChunkStream atEnd;
  atEnd.relocChunk("DSMW", edge, MISSION_EDITOR_VERSION, 1);
  atEnd.term();
  ok &= fuzz_seeds::write(dir, "record_at_end", atEnd.bytes());
  std::vector<uint8_t> cut = numbered(6).file();
  cut.resize(cut.size() / 2);
  ok &= fuzz_seeds::write(dir, "cut_short", cut);
  ChunkStream term;
  term.term();
  ok &= fuzz_seeds::write(dir, "term_only", term.bytes());
  return ok ? 0 : 1;
}
