// Fuzzes the property text reader over memory: every key of every line is read back through each
// typed read, then the file is walked as the landscape reader walks it (file version, the section
// keys found by scanning forward, object records with their saved handles).
//
// Whatever the bytes, a read of the next line's own key succeeds and ends at the next line, a read
// of another key fails and leaves the stream where it was, and what comes back is what our writer
// would write again.

#include "core/math/Matrix.h"
#include "core/io/MemoryDataStream.h"
#include "core/base/ObjectHandle.h"
#include "core/io/PropertyStream.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lines longer than this are rare in real files and only slow the runs down.
constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The key of the line at the stream's position ("" when the line has no "="), the stream left
// where it was.
std::string NextKey(MemoryDataStream& stream)
{
    const uint32_t start = stream.Tell();
    char line[PropertyStream::kLineSize];
    const uint32_t length = stream.ReadLine(line, sizeof line);
    stream.Seek(start);
    if (length == 0)
        return std::string();
    const char* equals = std::strchr(line, '=');
    return equals ? std::string(line, static_cast<size_t>(equals - line)) : std::string();
}

// An integer read back through our writer gives the same number.
void CheckIntRoundTrip(int32_t value)
{
    MemoryDataStream memory;
    Check(memory.Allocate(64));
    PropertyStream out(&memory);
    out.WriteInt("N", value);
    memory.Seek(0);
    int32_t again = 0;
    Check(out.ReadInt("N", again, 0) && again == value);
}

// Every typed read of the key at `start`: each succeeds and ends where the first one ended.
void ReadEveryWay(PropertyStream& props, MemoryDataStream& stream, uint32_t start, const std::string& key)
{
    const char* name = key.c_str();
    stream.Seek(start);
    char value[PropertyStream::kLineSize];
    Check(props.ReadValue(name, value, sizeof value));
    const uint32_t next = stream.Tell();
    Check(next > start);
    auto ended = [&](bool read) {
        Check(read && stream.Tell() == next);
        stream.Seek(start);
    };
    stream.Seek(start);

    int32_t number = 0;
    ended(props.ReadInt(name, number, -1));
    Check(number == PropertyStream::ParseInt(value));
    CheckIntRoundTrip(number);
    uint32_t unsignedNumber = 0;
    ended(props.ReadUInt(name, unsignedNumber, 1));
    Check(unsignedNumber == static_cast<uint32_t>(number));
    bool flag = false;
    ended(props.ReadBool(name, flag, true));
    Check(flag == (number > 0));
    float real = 0;
    ended(props.ReadFloat(name, real, -1));
    Vec3 vector;
    ended(props.ReadVector(name, vector, Vec3(1, 2, 3)));
    Matrix matrix;
    ended(props.ReadMatrix(name, matrix, Matrix()));
    Vec2 pair;
    ended(props.ReadFloat2(name, pair, Vec2(1, 2)));
    ScreenPoint point;
    ended(props.ReadPoint(name, point, ScreenPoint(1, 2)));

    std::string text;
    ended(props.ReadString(name, text, "default"));
    // What comes back is UTF-8: converting it again changes nothing.
    Check(PropertyStream::ToUtf8(text) == text);
    ended(props.ReadText(name, text, nullptr));
    Check(text.find(PropertyStream::kTextLineFeed) == std::string::npos);
    char small[8];
    ended(props.ReadValue(name, small, sizeof small));
    Check(std::strlen(small) < sizeof small);

    // Another key is not this line: the read fails and the stream stays.
    const std::string other = key + "x";
    Check(!props.ReadInt(other.c_str(), number, 7) && number == 7 && stream.Tell() == start);
    Check(!props.ReadString(other.c_str(), text, nullptr) && text.empty() && stream.Tell() == start);
    stream.Seek(next);
}

// The landscape file's order: the version, then each block found by scanning forward, its keys
// read in sequence; object records remember their saved handles.
void ReadAsLandscape(PropertyStream& props, MemoryDataStream& stream)
{
    stream.Seek(0);
    (void)props.ReadFileVersion();
    if (props.SeekKey("[Settings]")) {
        char value[64];
        Check(props.ReadValue("[Settings]", value, sizeof value));
        float real;
        int32_t number;
        Vec3 vector;
        std::string text;
        props.ReadFloat("TimeOfDay", real, 12.0f);
        props.ReadInt("ShadowQuality", number, 1);
        props.ReadVector("SunDirection", vector, Vec3(0, -1, 0));
        props.ReadText("Notes", text, nullptr);
    }
    if (props.SeekKey("[SceneObjects]")) {
        char value[64];
        Check(props.ReadValue("[SceneObjects]", value, sizeof value));
        int records = 0;
        while (records++ < 1000 && props.SeekKey("[Class]")) {
            const uint32_t start = stream.Tell();
            std::string className;
            Check(props.ReadString("[Class]", className, nullptr));
            ObjectHandle saved;
            uint32_t magic = 0;
            props.ReadInt("Index", saved.Index, -1);
            props.ReadUInt("Magic", magic, 0);
            saved.Magic = magic;
            // Records point at each other by handle; a handle seen twice finds the later object.
            auto* object = reinterpret_cast<Control*>(static_cast<uintptr_t>(records) * 16);
            props.AddRemap(saved, object);
            Check(props.RemapHandle(saved) == object);
            Matrix transform;
            std::string name;
            props.ReadString("Name", name, nullptr);
            props.ReadMatrix("Transform", transform, Matrix());
            Check(stream.Tell() > start);
        }
        int32_t filters = 0;
        props.ReadInt("FilterCount", filters, 0);
    }
    for (const char* section : {"[DefaultProps]", "[ViewSettings 0]", "[PriceList]"}) {
        if (!props.SeekKey(section))
            break;
        std::string text;
        Check(props.ReadString(section, text, nullptr));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    PropertyStream props(&stream);

    // Every line, empty lines stepped over (they stop the readers).
    uint32_t position = 0;
    while (position < size) {
        stream.Seek(position);
        const std::string key = NextKey(stream);
        if (!key.empty() && key.find('\0') == std::string::npos) {
            ReadEveryWay(props, stream, position, key);
        } else {
            char line[PropertyStream::kLineSize];
            if (stream.ReadLine(line, sizeof line) == 0)
                stream.Seek(position + 1);
        }
        Check(stream.Tell() > position);
        position = stream.Tell();
    }
    ReadAsLandscape(props, stream);
    return 0;
}
