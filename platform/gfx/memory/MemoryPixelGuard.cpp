/*
 * The default guard: both hooks return at once, delaying no access.
 */
#include "platform/gfx/memory/MemoryPixelGuard.h"

template class Seam<MemoryPixelGuard>;

void MemoryPixelGuard::BeforeAccess(const uint8_t*, bool) {}

void MemoryPixelGuard::BeforeBufferWrite(const uint8_t*) {}
