// Hooks of the game library that the game itself never sets: only the tests
// watch the game through these.
#pragma once

struct ProgressBar;

// Called with each loading-screen frame's number (from 1) and its bar just
// before the frame is flipped; null for none.
using LoadingFrameObserver = void (*)(int frame, const ProgressBar* bar);
void loading_screen_set_observer(LoadingFrameObserver observer);
