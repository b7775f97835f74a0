// meshexp: runs the model exporter in a game data folder. With bundle names ("hero.all") it
// exports the models of those bundles under data\ (read from the archive or from loose files);
// without, every "data\*.all" file on disk. The files land in the folder's "vyx_models".
//
// The back end runs on the trace device: it keeps every buffer and texture in memory, which is
// all the exporter reads back, and needs no window. The settings are defaults held in memory,
// so the folder's settings file is left as it is.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform/asyncfile.h"
#include "core/platform/vyx/pcfile.h"
#include "core/platform/vyx/plat.h"
#include "core/platform/vyx/settings.h"
#include "game/hooks.h"
#include "host/d3d8host.h"
#include "host/win32.h"
#include "pc/meshexp.h"
#include "pc/pcrend.h"
#include "render/all.h"
#include "render/xbresource.h"

namespace {
[[noreturn]] void failedCheck(const char* message) {
  std::fprintf(stderr, "meshexp: %s\n", message);
  std::fflush(nullptr);
  std::_Exit(1);
}
// The game waits on its disc-error screen for ever; the tool stops instead.
void discError() {
  std::fprintf(stderr, "meshexp: a bundle could not be read (see d3d.log)\n");
  std::fflush(nullptr);
  std::_Exit(1);
}
bool bundleThere(const char* name) {
  const std::string path = std::string("data\\") + name;
  PCFILE* f = pcfile_open(path.c_str());
  if (!f) return false;
  pcfile_close(f);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: meshexp DATA_FOLDER [BUNDLE.all ...]\n");
    return 2;
  }
  if (::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "meshexp: cannot enter %s\n", argv[1]);
    return 1;
  }
  plat_set_fatal_hook(failedCheck);
  plat_set_disc_error_hook(discError);
  gameInstallHooks();
  rend_install_core_hooks();
  d3d8host::set_device_kind(d3d8host::DeviceKind::Trace);
  d3d8host::set_present_pacing(false);
  ini_open_memory("", 0);
  plat_init();
  pcfile_open_archives();
  async_startup();
  if (rend_init() != 0) {
    std::fprintf(stderr, "meshexp: the graphics back end did not start\n");
    return 1;
  }
  rend_init_resources();
  xbresource_reset_table();
  allInitBins();
  int status = 0;
  if (argc == 2) {
    MESHEXP_ExportAll();
  } else {
    for (int i = 2; i < argc; ++i) {
      if (bundleThere(argv[i])) {
        MESHEXP_ExportBundle(argv[i]);
      } else {
        std::fprintf(stderr, "meshexp: no bundle data\\%s\n", argv[i]);
        status = 1;
      }
    }
  }
  std::printf("meshexp: models written to %s\n", host_map_path(MESHEXP_OutputFolder().c_str()).c_str());
  rend_shutdown();
  async_shutdown();
  pcfile_close_archives();
  return status;
}
