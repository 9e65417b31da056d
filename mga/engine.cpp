// The engine over the host interface, instantiated once: the engine tests and every host
// that is no final class of its own use these.
#include "mga/MGA.ipp"

namespace ozv {

template struct BasicMigrationRing<Host>;
template struct BasicIsland<Host>;
template struct BasicMGA<Host>;

}  // namespace ozv
