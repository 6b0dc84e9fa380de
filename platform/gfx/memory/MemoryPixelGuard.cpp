#include "platform/gfx/memory/MemoryPixelGuard.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<MemoryPixelGuard*> installed{nullptr};
std::atomic<std::thread::id> installer;

} // namespace

void MemoryPixelGuard::Install(MemoryPixelGuard* guard)
{
    installer.store(std::this_thread::get_id());
    installed.store(guard);
}

void MemoryPixelGuard::Remove(MemoryPixelGuard* guard)
{
    installed.compare_exchange_strong(guard, nullptr);
}

void MemoryPixelGuard::Check(const uint8_t* bits, bool write)
{
    MemoryPixelGuard* guard = installed.load(std::memory_order_acquire);
    if (guard && std::this_thread::get_id() == installer.load(std::memory_order_relaxed))
        guard->BeforeAccess(bits, write);
}
