#pragma once
// Particle definitions for tests of the effects' callers: the particle manager made as the
// start-up makes it, over a one-sprite set, with a plain definition of each name registered
// the way the bundle loader registers a PSYS chunk from our writer. The live systems can then be
// counted by name.
#include <string>
#include <vector>

#include "psys/ParticleManager.h"
#include "psys/ParticleSystem.h"
#include "psys/psysdef.h"
#include "psyswriter.h"
#include "render/vramtex.h"
#include "vramwriter.h"

namespace test_support {

class ParticleDefs {
 public:
  // withSprites false unloads the sprite set again once the definitions have found their sprite
  // (a test whose frames draw the HUD keeps no set of one sprite); they then draw no sprite.
  explicit ParticleDefs(const std::vector<std::string>& names, bool withSprites = true) : sprites_(withSprites) {
    const std::vector<uint8_t> inf = toollib::puffSpriteSetInf();
    vramtexUseSet(vramtexParse(inf.data(), inf.size(), 12));
    particlemgr_init();
    for (const std::string& name : names) {
      if (particlemgr_find_def(name.c_str())) continue;
      toollib::PsysDefDesc d;
      d.name = name;
      d.sprite = "puff";
      d.flags = PSYS_FLAG_CONTINUOUS;  // made in a room out of view too
      d.emissionTime = 30;
      toollib::PsysChunk c = toollib::writePsys(d);
      particlemgr_register_def(c.body.w.bytes.data(), c.body.size(),
                               reinterpret_cast<const uint8_t*>(c.body.fixups.data()),
                               uint32_t(c.body.fixups.size()));
    }
    if (!sprites_) vramtexUnload();
  }
  ~ParticleDefs() {
    particlemgr_shutdown();
    particlemgr_forget_defs();
    if (sprites_) vramtexUnload();
  }
  ParticleDefs(const ParticleDefs&) = delete;
  ParticleDefs& operator=(const ParticleDefs&) = delete;
  // The live systems, and those of a definition name.
  static size_t live(const char* name = nullptr) {
    size_t n = 0;
    for (const ParticleSystem* s = gParticleManager.live; s; s = s->next)
      n += !name || (s->def && s->def->name == name);
    return n;
  }

 private:
  bool sprites_ = true;
};

}  // namespace test_support
