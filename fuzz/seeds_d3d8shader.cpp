// Writes shader token streams assembled by our assembler as seeds for fuzz_d3d8shader.
#include <string>

#include "shaderasm.h"
#include "support/seeds.h"

// A seed that does not assemble is a fault of this writer, not a seed to skip.
static bool save(const std::string& dir, const char* name, const char* text) {
  // r.ok is tested first, so text the assembler rejects returns false and its tokens are not
  // written.
  toollib::ShaderAsmResult r = toollib::assembleShader(text);
  return r.ok && fuzz_seeds::write(dir, name, toollib::shaderBytes(r.tokens));
}

int main(int argc, char** argv) {
  std::string dir;
  if (!fuzz_seeds::folder(argc, argv, &dir)) return 2;
  bool ok = true;
  // save() stands left of && here and below, so one failing seed does not stop the later ones; it
  // only turns the exit code to 1.
  ok = save(dir, "vs_transform", "vs.1.1\nm4x4 oPos, v0, c2\nmov oD0, v11\nmov oT0.xy, v4") && ok;
  ok = save(dir, "vs_light",
            "vs.1.1\nm3x3 r1.xyz, v1, c6\ndp3 r2.x, r1, c11\nmax r2.x, r2.x, c0.x\nmad oD0, r2.x, c12, c10\n"
            "lit r3, r2\nrsq r4, r2.x\nm4x4 oPos, v0, c2\nmov oFog.x, r1.z") && ok;
  // m4x3 reads three constants from c[a0.x + 24] on and fills only xyz, so r0.w must be set before
  // m4x4 reads the whole register.
  ok = save(dir, "vs_relative", "vs.1.1\nmov a0.x, v2.x\nm4x3 r0.xyz, v0, c[a0.x + 24]\nmov r0.w, c0.z\nm4x4 oPos, r0, c2") && ok;
  ok = save(dir, "ps_tex1", "ps.1.1\ntex t0\nmul r0, t0, v0") && ok;
  // The + pairs the alpha mov with the rgb mul before it, so the two form one instruction pair.
  ok = save(dir, "ps_shadow", "ps.1.1\ndef c1, 0.5, 0.5, 0.5, 1\ntex t0\ntex t1\nmul r0.rgb, t0, v0\n+mov r0.a, v0\n"
                              "mad_sat r1, t1_bx2, c4, 1-c1\nlrp r0, r1, r0, v1\ncnd r0, r0.a, r0, v0") && ok;
  ok = save(dir, "ps_texkill", "ps.1.1\ntexcoord t0\ntexkill t1\nadd_x2 r0, t0, v0_bias") && ok;
  ok = save(dir, "ps_bump", "ps.1.1\ntex t0\ntexbem t1, t0\ntexbeml t2, t1\ntexreg2ar t3, t2\nmul r0, t3, v0") && ok;
  ok = save(dir, "ps_matrix2", "ps.1.3\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2tex t2, t0_bx2\ntexreg2gb t3, t2\n"
                               "mov r0, t3") && ok;
  ok = save(dir, "ps_matrix3", "ps.1.2\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3 t3, t0_bx2\n"
                               "mov r0, t3") && ok;
  ok = save(dir, "ps_dot", "ps.1.3\ntex t0\ntexdp3 t1, t0\ntexdp3tex t2, t0\ntexreg2rgb t3, t1\nmul r0, t2, t3") && ok;
  // texm3x2depth exists only in ps.1.3 and leaves t2 unreadable afterwards, so the colour comes
  // from v0.
  ok = save(dir, "ps_depth", "ps.1.3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, v0") && ok;
  return ok ? 0 : 1;
}
