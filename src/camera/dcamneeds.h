#pragma once
// What the director cameras and the camera zones call in modules not built yet; each is a
// recording placeholder in its owner's pending.cpp.

// The senses view (psys): cancelled at once when a shot takes or gives back the view.
void effectsCancelSenses();
