#include "app/document/properties/PropBlob.h"

void PropBlob::Set(const void* data, size_t size)
{
    if (!data || size == 0) {
        bytes.clear();
        return;
    }
    // Copied aside first: data may point into this blob's own bytes.
    const auto* first = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(first, first + size);
    bytes.swap(copy);
}
