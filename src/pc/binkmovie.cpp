// The movie player: opens a movie under the movie folder with the sound track of the text
// language, decodes it frame by frame into the movie texture and draws that as a screen quad,
// presenting each frame at once; the call blocks until the movie ends or a new press of a skip
// button ends it, pausing across device loss.
#include "pc/binkmovie.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/inputxb.h"
#include "core/platform/vyx/pcwin.h"
#include "core/platform/vyx/settings.h"
#include "core/xmath.h"
#include "host/bink.h"
#include "host/d3dx8math.h"
#include "host/win32.h"
#include "pc/pcdraw.h"
#include "pc/pcneeds.h"
#include "pc/pcrend.h"
#include "pc/pcrendlog.h"
#include "pc/pcrendstate.h"
#include "pc/pcrendtarget.h"
#include "pc/pcrendutil.h"
#include "pc/pcshaders.h"
#include "render/subtitles.h"
#include "render/appresource.h"
#include "render/object.h"
#include "render/text.h"
#include "render/xbprim.h"
#include "render/xbrendlist.h"

BinkMovie* gBinkMovie = nullptr;
char gMovieFolder[260] = "";
BINK* gMovieHandle = nullptr;
uint64_t gMovieSkipMask = 0;
uint32_t gMovieSubtitleId = 0;
uint32_t gMovieSoundTrack = 0;
uint32_t gMovieYOffset = 0;
int32_t gMoviePendingVolume = -1;
uint8_t gMovieLogo = 0;
uint8_t gMoviePlaying = 0;

IDirect3DTexture8* gMovieTexture = nullptr;
IDirect3DSurface8* gMovieSurface = nullptr;
uint32_t gMovieAreaWidth = 0, gMovieAreaHeight = 0;
float gMovieUMin = 0, gMovieVMin = 0, gMovieUMax = 0, gMovieVMax = 0;

namespace {

constexpr uint32_t kArea[2] = {640, 480};
constexpr uint64_t kSkipButtons = (1ull << 15) | (1ull << 26) | (1ull << 27);
constexpr uint32_t kLogoMs = 4000;
constexpr DWORD kLockNoSysLock = 0x800;  // D3DLOCK_NOSYSLOCK

uint32_t gSurfaceType = 0;
uint32_t gLogoStart = 0;
void (*gLoopHook)() = nullptr;


uint32_t next_pow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

void take_surface() {
  IDirect3DSurface8* s = rend_get_movie_surface();
  gSurfaceType = s ? BinkDX8SurfaceType(s) : BINKSURFACE32;
}

// Locks the movie surface and hands its bits to fill; false when there is no surface or the
// lock fails (the movie then ends).
template <typename F>
bool with_locked_surface(F fill) {
  if (!gMovieSurface) return false;
  D3DLOCKED_RECT lr{};
  if (d3d_check_result(gMovieSurface->LockRect(&lr, nullptr, kLockNoSysLock)) || !lr.pBits) return false;
  fill(static_cast<uint8_t*>(lr.pBits), int32_t(lr.Pitch));
  gMovieSurface->UnlockRect();
  return true;
}

void frame_step() {
  BINK* b = gMovieHandle;
  if (gMovieLogo) {
    const uint32_t x = b->Width < kArea[0] ? (kArea[0] - b->Width) / 2 : 0;
    bool ok = with_locked_surface([&](uint8_t* bits, int32_t pitch) {
      for (uint32_t row = 0; row < kArea[1]; ++row) std::memset(bits + size_t(row) * size_t(pitch), 0xFF, kArea[0] * 4);
      BinkCopyToBuffer(b, bits, pitch, kArea[1], x, gMovieYOffset, gSurfaceType | 0x80080000u);
    });
    if (!ok) {
      bink_movie_close();
      return;
    }
    rend_draw_movie_frame(0);
    if (GetTickCount() - gLogoStart > kLogoMs) bink_movie_close();
    return;
  }
  if (BinkWait(b)) return;
  BinkDoFrame(b);
  bool ok = with_locked_surface([&](uint8_t* bits, int32_t pitch) {
    BinkCopyToBuffer(b, bits, pitch, kArea[1], 0, gMovieYOffset, gSurfaceType);
  });
  if (!ok) {  // no texture to show the picture in: the movie ends
    bink_movie_close();
    return;
  }
  rend_draw_movie_frame(gMovieSubtitleId);
  if (b->FrameNum >= b->Frames) bink_movie_close();
  else BinkNextFrame(b);
}

void play_file(const char* name) {
  bink_movie_close();
  gLevelGroupBusy = 0;
  BINK* b = nullptr;
  if (name) {
    char path[600];
    std::snprintf(path, sizeof path, "%s%s.bik", gMovieFolder, name);
    BINK* probe = BinkOpen(path, 0);
    uint32_t tracks = probe ? probe->NumTracks : 0;
    if (probe) BinkClose(probe);
    // Track 1 in French, else 0; lowered to the last track there is. A movie without sound
    // keeps track 0 instead of asking for track -1.
    uint32_t track = textGetLanguage() == 1 ? 1 : 0;
    if (tracks > 0 && track >= tracks) track = tracks - 1;
    if (tracks == 0) track = 0;
    gMovieSoundTrack = track;
    if (probe) {
      BinkSetSoundTrack(1, &gMovieSoundTrack);
      b = BinkOpen(path, BINKSNDTRACK);
    }
  } else {
    b = BinkOpen(static_cast<const char*>(BinkLogoAddress()), BINKFROMMEMORY);
    if (b) {
      gMovieLogo = 1;
      gMovieSoundTrack = 0;
      BinkDoFrame(b);
      gLogoStart = GetTickCount();
    }
  }
  if (!b) {
    char text[512];
    std::snprintf(text, sizeof text, "BinkMovie Error(%s)\n", BinkGetError());
    OutputDebugString(text);
    gMovieLogo = 0;
    return;
  }
  gMovieHandle = b;
  HANDLE thread = GetCurrentThread();
  SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  const int32_t savedMode = gInputMode;
  gInputMode = 3;
  // A movie taller than the area gets no gap rather than a wrapped-around offset.
  gMovieYOffset = b->Height < kArea[1] ? (kArea[1] - b->Height) / 2 : 0;
  if (gMoviePendingVolume != -1) {
    BinkSetVolume(b, gMovieSoundTrack, gMoviePendingVolume);
    gMoviePendingVolume = -1;
  }
  rend_create_movie_surface(kArea[0], kArea[1]);
  take_surface();
  pc_pump_messages();
  gMoviePlaying = 1;
  while (gMovieHandle) {
    pc_pump_messages();
    if (!rend_check_device()) {
      BinkPause(gMovieHandle, 1);
      SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
      do {
        pc_pump_messages();
        Sleep(100);
      } while (!rend_check_device());
      SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
      take_surface();
      BinkPause(gMovieHandle, 0);
    }
    frame_step();
    if (gLoopHook) gLoopHook();
    if (!gMovieHandle) break;
    inputUpdatePad(&gPad);
    const uint64_t pressed = (gPadHeld ^ gPadPrev) & gPadHeld;
    if (pressed & gMovieSkipMask) bink_movie_close();
  }
  SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
  gMoviePlaying = 0;
  gSkipRender = 1;
  gInputMode = savedMode;
}

}  // namespace

void bink_movie_set_loop_hook(void (*hook)()) { gLoopHook = hook; }

BinkMovie::~BinkMovie() = default;

int32_t BinkMovie::Init(void*, void* directSound) {
  char folder[sizeof gBaseDir + 16];
  std::snprintf(folder, sizeof folder, "%s\\movies\\", gBaseDir);
  const size_t n = std::min(std::strlen(folder), sizeof gMovieFolder - 1);
  std::memcpy(gMovieFolder, folder, n);
  gMovieFolder[n] = 0;
  BinkSetSoundSystem(BinkOpenDirectSound, reinterpret_cast<uintptr_t>(directSound));
  gMovieHandle = nullptr;
  gMovieSubtitleId = 0;
  return 0;
}

int32_t BinkMovie::Play(const char* fileName, int32_t, uint32_t, uint32_t, uint32_t subtitleMovieId) {
  bink_movie_set_volume(float(gMovieVolume) * 0.01f);
  gMovieSkipMask = kSkipButtons;
  gMovieSubtitleId = subtitleMovieId;
  play_file(fileName);
  if (gSubtitleActive) gSubtitleActive = 0;
  return 0;
}

int32_t BinkMovie::Reserved(uint32_t, uint32_t) { return 0; }
int32_t BinkMovie::Update() { return gMovieHandle ? 0 : 2; }
void BinkMovie::Stop() {
  bink_movie_close();
  word = 0;
}
void BinkMovie::Idle() {}

void bink_movie_close() {
  gMovieLogo = 0;
  if (gMovieHandle) {
    BinkClose(gMovieHandle);
    rend_release_movie_surface();
    gMovieHandle = nullptr;
  }
}

void bink_movie_set_volume(float v) {
  const int32_t volume = int32_t(v * 32768.0f);
  if (gMovieHandle) BinkSetVolume(gMovieHandle, gMovieSoundTrack, volume);
  else gMoviePendingVolume = volume;
}

void bink_movie_pause(bool pause) {
  if (gMovieHandle) BinkPause(gMovieHandle, pause ? 1 : 0);
}

bool bink_movie_is_done() { return gMovieHandle == nullptr; }

// --- the movie frame's resources ---

bool rend_create_movie_surface(uint32_t width, uint32_t height) {
  rend_release_movie_surface();
  gMovieAreaWidth = width;
  gMovieAreaHeight = height;
  const uint32_t tw = next_pow2(width ? width : 1), th = next_pow2(height ? height : 1);
  gMovieUMin = 0.5f / float(tw);
  gMovieVMin = 0.5f / float(th);
  gMovieUMax = float(width) / float(tw);
  gMovieVMax = float(height) / float(th);
  IDirect3DDevice8* dev = rend_get_device();
  if (!dev || !gCurrentAdapter || !gCurrentAdapter->currentMode) return false;
  HRESULT hr = dev->CreateTexture(tw, th, 1, 0, gCurrentAdapter->currentMode->format, D3DPOOL_DEFAULT, &gMovieTexture);
  if (d3d_check_result(hr) || !gMovieTexture) {
    gMovieTexture = nullptr;
    return false;
  }
  if (d3d_check_result(gMovieTexture->GetSurfaceLevel(0, &gMovieSurface)) || !gMovieSurface) {
    gMovieTexture->Release();
    gMovieTexture = nullptr;
    gMovieSurface = nullptr;
    return false;
  }
  return true;
}

void rend_create_movie_surface() { rend_create_movie_surface(gMovieAreaWidth, gMovieAreaHeight); }

IDirect3DSurface8* rend_get_movie_surface() { return gMovieSurface; }

void rend_release_movie_surface() {
  if (gMovieSurface) gMovieSurface->Release();
  if (gMovieTexture) {
    rend_invalidate_texture_surface(gMovieTexture);
    gMovieTexture->Release();
  }
  gMovieSurface = nullptr;
  gMovieTexture = nullptr;
}

bool rend_movie_frame_exists() { return gMovieTexture != nullptr; }

void rend_movie_clear_frame_textures() {
  gMovieTexture = nullptr;
  gMovieSurface = nullptr;
}

void rend_draw_movie_frame(uint32_t subtitleMovieId) {
  // One self-contained frame: recorded into the set not being executed, with the quad's
  // vertices in that set's dynamic buffer t1, then the sets flipped and the list run and
  // presented at once.
  gPresentEnable = 1;
  const int32_t recorded = int32_t(gOtherRenderList);
  xbprim_begin_frame(recorded);
  xbprim_lock_dynamic_VBs(recorded);
  render_list_add<&rend_restore_render_targets>();
  render_list_add<&rend_set_view_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&gIdentityMatrix)));
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovRH(&proj, gFovScale * 3.14159265f / 4.0f, gAspectCorrection * 4.0f / 3.0f, 0.01f, 1000.0f);
  xmathMatrix projection;
  std::memcpy(&projection, &proj, sizeof projection);
  render_list_add<&rend_set_proj_matrix>(static_cast<const xmathMatrix*>(render_list_add_matrix(&projection)));
  const auto* viewport =
      static_cast<const D3DVIEWPORT8*>(render_list_heap_alloc(sizeof(D3DVIEWPORT8), 4, &gScreenViewport));
  render_list_add<static_cast<void (*)(const D3DVIEWPORT8*)>(&rend_set_viewport)>(viewport);
  render_list_add<&rend_clear_viewport>(7u, 0xFF000000u);
  render_list_add<static_cast<void (*)(int32_t, uint32_t)>(&shaders_set)>(int32_t(139), 0u);
  render_list_add<&rend_set_texture_surface>(0u, static_cast<IDirect3DBaseTexture8*>(gMovieTexture));
  // The picture's four corners in clip space, (-1, 1), (1, 1), (1, -1), (-1, -1), drawn as a fan.
  VERTEX_BUFFER* vb = gPrimVertexBuffer;
  if (vb && vb->writePtr) {
    const uint32_t first = vb->writeCount;
    const PRIM_VERTEX quad[4] = {{-1, 1, 1, 0, 0, 0, 0xFFFFFFFFu, gMovieUMin, gMovieVMin, 0, 0},
                                 {1, 1, 1, 0, 0, 0, 0xFFFFFFFFu, gMovieUMax, gMovieVMin, 0, 0},
                                 {1, -1, 1, 0, 0, 0, 0xFFFFFFFFu, gMovieUMax, gMovieVMax, 0, 0},
                                 {-1, -1, 1, 0, 0, 0, 0xFFFFFFFFu, gMovieUMin, gMovieVMax, 0, 0}};
    xbprim_write_vertices(vb, quad, 4);
    render_list_add<static_cast<bool (*)(uint32_t, uint32_t, uint32_t, const VERTEX_BUFFER*)>(&rend_execute_draw_prim)>(
        uint32_t(D3DPT_TRIANGLEFAN), first, 2u, static_cast<const VERTEX_BUFFER*>(vb));
  }
  subtitlesMovieUpdate(int32_t(subtitleMovieId));  // this frame's subtitle text, into the set's text pool
  render_list_end(gRenderListPtr);
  gMatrixBuffer ^= 1;
  gPrevMatrixBuffer ^= 1;
  gRenderList ^= 1;
  gOtherRenderList ^= 1;
  render_list_check_usage();  // the overflow checks and the unlock of the dynamic buffers
  rend_begin_scene();
  set_default_vertex_shader_constants();
  rend_set_z_enable_and_write(0, 0);
  rend_set_cull_mode(D3DCULL_NONE);
  rend_set_final_blend(0);
  rend_set_alpha_test(0);
  rend_set_stream(0, static_cast<const VERTEX_BUFFER*>(vb));
  execute_render_list(gRenderLists[gRenderList & 1].main);
  // The subtitle lines wait in the pools of the set just run (screen sprites and system-font
  // texts), as a game frame's do after its list; drawn over the picture here, since this frame
  // ends here.
  xbox_draw_sprite_container(nullptr);
  xbox_draw_text_container(int32_t(gRenderList & 1));
  rend_end_scene();
}
