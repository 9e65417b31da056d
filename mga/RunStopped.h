#pragma once

namespace ozv {

// Thrown by a host that was asked to stop the run between its callbacks. Like a host's own
// failure it passes through the engine untouched, every frame on the way out releasing what
// it holds; only the entry point that started the run catches it.
struct RunStopped {};

}  // namespace ozv
