#include "mga/Waitable.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace ozv {
namespace {

// The kernel reads the count's 32 bits at its address: std::atomic<std::uint32_t> is the
// plain word, lock-free.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

long futex(const std::atomic<std::uint32_t>* word, int operation, std::uint32_t value) {
    return syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

}  // namespace

void Waitable::wakeAll() { futex(&value, FUTEX_WAKE_PRIVATE, INT_MAX); }

// Returns at once if the count is no longer seen; also on a signal or a spurious wake, which the
// caller's loop absorbs.
void Waitable::sleepWhile(std::uint32_t seen) const { futex(&value, FUTEX_WAIT_PRIVATE, seen); }

}  // namespace ozv
