#pragma once
// What the particle fuzzer and the particle benchmark share: the render back end started on the
// trace device (no shaders) with the render lists' first recording begun, and a camera of a new
// scene at the origin looking along +z, whose clip space keeps x and y and takes w from the
// depth in front of it.
struct CAMERA;
struct SCENE;

namespace toollib {
// The render back end on the trace device with shaderless caps and empty settings; false when
// the back end does not start. The HUD's fuzzer and benchmark start with this too.
bool startTraceDevice();
void startParticleTraceDevice();
SCENE* particleViewCamera(CAMERA* camera);
// The recording starts again: the lists flip, the set recorded is submitted, the buffers empty.
void nextParticleRecording();
}  // namespace toollib
