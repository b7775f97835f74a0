// The game's window as SDL sees it: titled, borderless, made for a GL context.
#include <gtest/gtest.h>

#include <SDL2/SDL_video.h>

#include "core/platform/vyx/pcwin.h"

TEST(GameWindow, IsTheTitledBorderlessGlWindow) {
  ASSERT_NE(pc_create_window(nullptr), nullptr);
  SDL_Window* sdl = host_sdl_window(gMainWindow);
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Ravvikorn's Vendrok");
  uint32_t flags = SDL_GetWindowFlags(sdl);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  // With no frame, the window's size must equal the whole screen as GetSystemMetrics reports it.
  EXPECT_EQ(w, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(h, GetSystemMetrics(SM_CYSCREEN));
  DestroyWindow(gMainWindow);
  // Destroying the window must also null gMainWindow, and host_sdl_window answers a null handle
  // with null.
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(host_sdl_window(gMainWindow), nullptr);
  // DestroyWindow leaves the class registered, so it is dropped here by name.
  UnregisterClass("RavvikVendrok", nullptr);
}
