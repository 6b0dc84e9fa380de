#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Control;
class DataStream;
struct Matrix;
struct ObjectHandle;
struct ScreenPoint;
struct Vec2;
struct Vec3;

// The program's key and value text: one line per property, the name, "=" and
// the value ("%s=%s\n"). Landscape files, the clipboard's object block, the
// default property sets and the view settings are written in it.
//
// Reading is strictly sequential: each read accepts only the very next line.
// A key that is not the next line keeps its default and the stream does not
// move, so a missing key costs nothing and the next read tries the same line.
// Numbers are written and read with "C" rules whatever the user's locale.
// The property stream does not own its data stream.
class PropertyStream
{
public:
    // A line holds at most this many bytes (key, "=", value, line end).
    static constexpr size_t kLineSize = 4096;
    // Key and value together may have at most kLineSize - 4 characters.
    static constexpr size_t kMaxWrittenString = 3994;
    static constexpr size_t kMaxReadString = 4094;
    // Line feeds of multi-line text are stored as this character.
    static constexpr char kTextLineFeed = '\x08';

    explicit PropertyStream(DataStream* stream);
    PropertyStream(const PropertyStream&) = delete;
    PropertyStream& operator=(const PropertyStream&) = delete;
    virtual ~PropertyStream();

    DataStream* GetStream() const { return stream; }
    // The data stream's position, to come back to it later.
    uint32_t Tell();
    void Seek(uint32_t position);

    // Writing. Each returns what the data stream's Write returned.
    // An over-long line ("Persist string exceeds max length") is fatal.
    uint32_t WriteValue(const char* name, std::string_view value);
    uint32_t WriteFloat(const char* name, float value);
    uint32_t WriteInt(const char* name, int32_t value);
    uint32_t WriteUInt(const char* name, uint32_t value);
    uint32_t WriteBool(const char* name, bool value);
    uint32_t WriteVector(const char* name, const Vec3& value);
    uint32_t WriteMatrix(const char* name, const Matrix& value);
    // Keeps at most kMaxWrittenString bytes of the text, never splitting a
    // UTF-8 character, and drops carriage returns at the end of what it keeps
    // (they would be read as part of the line end).
    uint32_t WriteString(const char* name, std::string_view value);
    // As WriteString, with every line feed stored as kTextLineFeed.
    uint32_t WriteText(const char* name, std::string_view value);
    uint32_t WriteFileVersion(uint32_t version);

    // Reading. Each returns true when name was the next line's key; otherwise
    // the destination becomes the default and the stream stays where it was.
    // A value with fewer numbers than asked for leaves the missing components
    // as they were.
    bool ReadValue(const char* name, char* buffer, size_t bufferSize);
    bool ReadFloat(const char* name, float& value, float defaultValue);
    bool ReadInt(const char* name, int32_t& value, int32_t defaultValue);
    bool ReadUInt(const char* name, uint32_t& value, uint32_t defaultValue);
    bool ReadBool(const char* name, bool& value, bool defaultValue);
    bool ReadPoint(const char* name, ScreenPoint& value, const ScreenPoint& defaultValue);
    bool ReadFloat2(const char* name, Vec2& value, const Vec2& defaultValue);
    bool ReadVector(const char* name, Vec3& value, const Vec3& defaultValue);
    bool ReadMatrix(const char* name, Matrix& value, const Matrix& defaultValue);
    // At most kMaxReadString bytes. A stored text that is not valid UTF-8 is
    // read as Windows-1252 (files from the original platform). Default null:
    // empty.
    bool ReadString(const char* name, std::string& value, const char* defaultValue = nullptr);
    // As ReadString, for the name of a data file that the object will open (a texture, a model, a picture, a
    // sound): a name that is not a file of the data folder (IsDataFolderName: absolute, with a drive or a network
    // host, climbing out with "..") is logged in one line and reads as the default, as a missing key does, so
    // nothing outside the data folder is ever opened for a landscape or a paste. An empty name and the words given
    // (names of choices that are not files, any case) are read as they are.
    bool ReadDataName(const char* name, std::string& value, const char* defaultValue,
                      std::initializer_list<std::string_view> words = {});
    // As ReadString, with every kTextLineFeed turned back into a line feed.
    bool ReadText(const char* name, std::string& value, const char* defaultValue = nullptr);
    // The value of "FileVersion", 0 when it is not the next line.
    uint32_t ReadFileVersion();

    // Reads forward until a line's key is name and leaves the stream at the
    // start of that line. False, with the stream where the last read left it,
    // at the end of the data or at an empty line. Never goes back.
    bool SeekKey(const char* name);

    // True when the line's key is name (case ignored): the line starts with
    // name followed by "=".
    static bool IsKeyOf(const char* line, const char* name);

    // The object loaded under a saved handle (the loader of an object block
    // records every object it creates), null when there is none.
    Control* RemapHandle(const ObjectHandle& saved) const;
    void AddRemap(const ObjectHandle& saved, Control* object);
    // What the loader of records kept as text (no object: their class cannot
    // be made) answers about them: the handle the record saved under a handle
    // is written under now (the first record saved under it, when several
    // were). False when no record was kept under it.
    class KeptHandles
    {
    public:
        virtual bool Find(const ObjectHandle& saved, ObjectHandle& kept) const = 0;

    protected:
        ~KeptHandles() = default;
    };
    // Asks the answerers added, in the order added: the first that knows one
    // answers. False when none does.
    bool FindKeptHandle(const ObjectHandle& saved, ObjectHandle& kept) const;
    // The answerer stays the loader's; it is removed before it goes.
    void AddKeptHandles(const KeptHandles* handles);
    void RemoveKeptHandles(const KeptHandles* handles);

    // The conversions of the value text, shared with PropertyBag. They follow
    // the C runtime's text-to-number rules with "C" conventions: leading
    // blanks skipped, a number read as far as it goes, 0 when there is none.
    // Integers accumulate their digits modulo 2^32, so "%u" values above
    // 0x7FFFFFFF come back with the same bits through either read.
    static float ParseFloat(const char* text);
    static int32_t ParseInt(const char* text);
    // scanf-like "%f,%f,..." over count floats: stops at the first number or
    // comma that is missing and returns how many were stored.
    static int ScanFloats(const char* text, float* values, int count);
    static int ScanInts(const char* text, int32_t* values, int count);
    // One number at p (text up to end) as the lists read theirs: the end of the number, or null when there is none
    // (the value is then left as it was).
    static const char* ScanFloat(const char* p, const char* end, float& value);
    static const char* ScanInt(const char* p, const char* end, int32_t& value);
    // The text itself when it is valid UTF-8, else its bytes as Windows-1252
    // turned into UTF-8.
    static std::string ToUtf8(std::string_view text);

private:
    DataStream* stream;
    // Saved handle (Index signed, then Magic unsigned) -> object loaded for it.
    std::map<std::pair<int32_t, uint32_t>, Control*> remap;
    std::vector<const KeptHandles*> kept;
};
