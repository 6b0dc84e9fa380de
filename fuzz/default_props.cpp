// Fuzzes the readers of default property values with one file's text: a property list's "Count" and "ID%d" lines
// and the landscape file's "[DefaultProps]" block over three registered sets (the layout of the seeds, which the
// document's tests write with our writer).
//
// Whatever the bytes, no list changes its length, a refused block or list changes nothing, and what was read
// writes back and reads back to the same text.

#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Lines longer than this are rare in real files and only slow the runs down.
constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

PropList& Fence()
{
    static PropList list;
    return list;
}
PropList& Pond()
{
    static PropList list;
    return list;
}
PropList& Sign()
{
    static PropList list;
    return list;
}

// The three sets of the seeds: a fence-like class, a pond-like class and one with only its title.
void Register()
{
    const Prop title(1, "Add Object", Prop::kTypeTitle, "", "");
    Fence().Add(title);
    Fence().Add(Prop(2, "", Prop::kTypeSection, "Size", ""));
    Fence().Add(Prop::FloatNumber(3, 1, 72.0f, 1, 12.0f, 240.0f, "Height"));
    Fence().Add(Prop::IntWithParams(4, 1, "Picket,Rail,Lattice", Prop::kTypeList));
    Fence().Add(Prop::Unsigned(5, 0xFF806040u, Prop::kTypeColor, "Color"));
    Fence().Add(Prop(6, "A note\nover two lines", Prop::kTypeMultiLine, "Notes", ""));
    Pond().Add(title);
    Pond().Add(Prop::IntNumber(2, 3, 0, 10, "Fish"));
    Pond().Add(Prop::Int(3, 1, Prop::kTypeCheck, ""));
    Sign().Add(title);
    RegisterDefaultProps(40, &Fence());
    RegisterDefaultProps(41, &Pond());
    RegisterDefaultProps(42, &Sign());
}

std::string Written(MemoryDataStream& memory)
{
    return std::string(reinterpret_cast<const char*>(memory.GetData()), memory.Tell());
}

// The block our writer writes for the sets as they are now. The stream is made once: ten records of at most a
// full line each fit.
std::string Saved()
{
    static MemoryDataStream memory;
    static const bool allocated = memory.Allocate(1u << 16);
    Check(allocated);
    memory.Seek(0);
    PropertyStream writer(&memory);
    Check(SaveDefaultProps(writer));
    return Written(memory);
}

// The sets written, read back and written again give the same text.
void CheckRoundTrip()
{
    const std::string text = Saved();
    MemoryDataStream reading;
    Check(reading.SetData(text.data(), static_cast<uint32_t>(text.size())));
    PropertyStream reader(&reading);
    Check(LoadDefaultProps(reader));
    Check(Saved() == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (Register(), true);
    (void)registered;
    if (size > kMaxInput)
        return 0;
    RestoreDefaultProps();

    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    PropertyStream props(&stream);

    // One list on its own, from the start: refused, it keeps every value.
    PropList list = Pond();
    if (!list.Load(props))
        Check(list == Pond());
    Check(list.GetCount() == Pond().GetCount());

    // The block, found by scanning forward from the start.
    stream.Seek(0);
    const PropList fence = Fence();
    const PropList pond = Pond();
    const PropList sign = Sign();
    const bool loaded = LoadDefaultProps(props);
    Check(Fence().GetCount() == fence.GetCount() && Pond().GetCount() == pond.GetCount() &&
          Sign().GetCount() == sign.GetCount());
    if (!loaded)
        Check(Sign() == sign);
    CheckRoundTrip();
    return 0;
}
