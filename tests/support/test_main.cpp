// Test entry: failed checks become exceptions, so a test can expect one by its message. Every
// test runs headless, whoever starts it: the drivers default to SDL's offscreen video and dummy
// audio and OpenAL's null output, and scratch files go under the test program's folder's tmp.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "game/hooks.h"
#include "pc/pcrend.h"
#include "support/fatal.h"

// Memory the system's GL driver keeps for the life of the process (see tests/support/lsan.supp).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\nleak:libgallium\n";
}

int main(int argc, char** argv) {
  // The software GL driver (and the compiler it loads, which has thread-local data) stays loaded
  // for the whole run: unloaded when a test closes its device, its dynamic thread-local blocks
  // leave stale entries that have crashed the leak checker's thread-stopping step at exit
  // ("Tracer caught signal 11") after every test had passed.
  for (const char* driver : {"libEGL_mesa.so.0", "libGLX_mesa.so.0"}) dlopen(driver, RTLD_NOW | RTLD_NODELETE);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  // The software GL driver rasterises on the calling thread: no driver threads come and go
  // while the leak checker stops the process at exit, and parallel test runs share the cores.
  setenv("LP_NUM_THREADS", "0", 0);
  // Nor does its shader cache keep a writer thread, which exits while the leak checker stops the
  // process at exit and has crashed the checker's thread-stopping step under load.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  // Tests run in the folder that holds them (ctest's working folder, build/.../tests) even
  // when started from elsewhere, so the logs and scratch files they write never land in the
  // source tree. Should that fail, scratch files go to the system's temporary folder rather
  // than below whatever folder the tests were started in.
  std::error_code ec;
  std::filesystem::path home = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec && !home.empty()) std::filesystem::current_path(home, ec);
  bool inHome = !ec && !home.empty();
  std::filesystem::path tmp = inHome ? home / "tmp" : std::filesystem::temp_directory_path(ec) / "ravvik-tests";
  setenv("RAVVIK_TEST_TMP", tmp.c_str(), 0);
  testing::InitGoogleTest(&argc, argv);
  plat_set_fatal_hook(test_support::throw_fatal);
  // The layers reach the subsystems above them as they do in the program once it has started.
  gameInstallHooks();
  rend_install_core_hooks();
  return RUN_ALL_TESTS();
}
