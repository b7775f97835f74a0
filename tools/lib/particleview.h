#pragma once
// What the particle fuzzer and the particle benchmark share: the render back end started on the
// trace device (no shaders) with the render lists' first recording begun, and a camera of a new
// scene at the origin looking along +z, whose clip space keeps x and y and takes w from the
// depth in front of it.
struct CAMERA;
struct SCENE;

namespace toollib {
void startParticleTraceDevice();
SCENE* particleViewCamera(CAMERA* camera);
// The recording starts again: the lists flip, the set recorded is submitted, the buffers empty.
void nextParticleRecording();
}  // namespace toollib
