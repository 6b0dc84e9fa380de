/*
 * Checks the stream operations that memory and file streams share: reading, writing, seeking, line
 * and string access, and copying. Each test builds its own streams, and those that need files put
 * them in a temporary folder that is deleted when the test ends. Exact counts are compared as well
 * as contents, because the two kinds of stream answer some calls differently: Seek returns the new
 * position in memory but 0 on a file. The last test drives two file streams over one file with the
 * same random steps and requires equal answers throughout.
 */
#include "core/io/DataStream.h"
#include "core/io/FileDataStream.h"
#include "core/io/MemoryDataStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Passes the size explicitly, so zero bytes inside the string are kept. Callers hand in
// temporaries that die once the call ends, so the tests rely on SetData holding its own copy.
void Fill(MemoryDataStream& stream, const std::string& bytes)
{
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Takes the whole block from its start, whatever the current position. It goes through the
// non-const GetData, which is null for a view, so use it only on a stream that owns its block.
std::string ContentsOf(MemoryDataStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A memory stream that records the size of every Read and Write asked of it
// and can be told to take fewer bytes than it is given.
class RecordingStream : public MemoryDataStream
{
public:
    std::vector<uint32_t> reads;
    std::vector<uint32_t> writes;
    // At the default, min(n, writeLimit) is always n, so writes are not shortened until a test
    // lowers it.
    uint32_t writeLimit = UINT32_MAX;

    uint32_t Read(void* buffer, uint32_t n) override
    {
        // Stores the size asked for, not the size delivered, so a test can see how a copy was cut
        // into chunks.
        reads.push_back(n);
        return MemoryDataStream::Read(buffer, n);
    }
    uint32_t Write(const void* buffer, uint32_t n) override
    {
        // The full request is recorded before the limit applies; the caller learns of the
        // shortening only from the returned count.
        writes.push_back(n);
        return MemoryDataStream::Write(buffer, std::min(n, writeLimit));
    }
};

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable string, and path copies
        // the result before that string is gone.
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-stream-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // Tests declare the folder before their file streams, so the streams are destroyed first and
    // the folder is removed last.
    ~TempFolder() { std::filesystem::remove_all(path); }
    // Only builds a path; nothing is created on disk.
    std::string File(const char* name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// Reads with the C library rather than FileDataStream, so written files are checked independently
// of the class under test. A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

// The ofstream is closed on leaving the function, so the bytes are in the file before a test opens
// it. Binary mode keeps CR and LF exactly as given.
void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

// ------------------------------------------------------------- memory stream

TEST(MemoryDataStream, ReadWriteAndSeekStopAtTheEndOfTheBlock)
{
    MemoryDataStream stream;
    ASSERT_TRUE(stream.Allocate(10));
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetSize(), 10u);
    std::memset(stream.GetData(), 'x', 10);

    // From 8 in a block of 10 only two bytes remain, so a read of 5 returns 2 and the next one 0.
    EXPECT_EQ(stream.Seek(8), 8u);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 5), 2u);
    EXPECT_EQ(stream.Tell(), 10u);
    EXPECT_EQ(stream.Read(buffer, 5), 0u);

    stream.Seek(8);
    // Just "ab" fits into the last two bytes; a write does not grow the block.
    EXPECT_EQ(stream.Write("abcde", 5), 2u);
    EXPECT_EQ(stream.Tell(), 10u);
    EXPECT_EQ(ContentsOf(stream), "xxxxxxxxab");

    // A target past the end is clamped to the size, and the clamped position is returned.
    EXPECT_EQ(stream.Seek(20), 10u);
    EXPECT_EQ(stream.Tell(), 10u);
    EXPECT_EQ(stream.SeekEnd(), 10u);
}

TEST(MemoryDataStream, ReadLineDropsCarriageReturnButCountsIt)
{
    MemoryDataStream stream;
    Fill(stream, "ab\r\ncd");
    char line[16];
    // The count of 3 is 'a', 'b' and the CR. The LF is consumed but not counted, and the CR is
    // left out of the text.
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 3u);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 2u);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 0u);
    EXPECT_STREQ(line, "");
}

TEST(MemoryDataStream, EmptyLineStopsLineReadersWithoutMoving)
{
    MemoryDataStream stream;
    Fill(stream, "\nx");
    char line[16] = "junk";
    // An empty line returns 0, just as the end of the data does, and the LF is not consumed.
    // Calling again would give 0 forever; the caller has to seek past it.
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 0u);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(stream.Tell(), 0u);
    // A line of only CR LF is not empty: it has a length of 1.
    MemoryDataStream crlf;
    Fill(crlf, "\r\nx");
    EXPECT_EQ(crlf.ReadLine(line, sizeof(line)), 1u);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(crlf.ReadLine(line, sizeof(line)), 1u);
    EXPECT_STREQ(line, "x");
}

TEST(MemoryDataStream, LongLinesAreReadInPiecesOfMaxMinusOne)
{
    MemoryDataStream stream;
    Fill(stream, "abcdef\ngh");
    char line[4];
    // One of the four bytes is kept for the terminator, so three are scanned. No LF was among
    // them, so the position stops at 3, right after "abc".
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 3u);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(stream.Tell(), 3u);
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 3u);
    EXPECT_STREQ(line, "def");
    // The line feed was not among the scanned bytes: it is now an empty line.
    EXPECT_EQ(stream.ReadLine(line, sizeof(line)), 0u);
    EXPECT_EQ(stream.Tell(), 6u);

    char big[16];
    // With max 1 there is room for the terminator only, so no byte is scanned.
    EXPECT_EQ(stream.ReadLine(big, 1), 0u);
    // Steps over the LF at 6 by hand, since ReadLine would stay there.
    stream.Seek(7);
    EXPECT_EQ(stream.ReadLine(big, sizeof(big)), 2u);
    EXPECT_STREQ(big, "gh");
}

TEST(MemoryDataStream, WriteLineStaysInsideTheBlock)
{
    MemoryDataStream stream;
    stream.Allocate(8);
    std::memset(stream.GetData(), '.', 8);
    // Returns the text length without the LF, while the position moves by 4.
    EXPECT_EQ(stream.WriteLine("abc"), 3u);
    EXPECT_EQ(stream.Tell(), 4u);
    // Four bytes are left, so "defg" is stored and the LF is dropped, yet the result is still 5.
    // Tell, not the return value, shows how much went in.
    EXPECT_EQ(stream.WriteLine("defgh"), 5u);
    EXPECT_EQ(stream.Tell(), 8u);
    EXPECT_EQ(ContentsOf(stream), "abc\ndefg");
}

TEST(MemoryDataStream, AllocateReplacesTheBlockAndCloseEmptiesIt)
{
    MemoryDataStream stream;
    Fill(stream, "hello");
    stream.Seek(3);
    // A new block also resets the position, here from 3 to 0; otherwise it would lie beyond the
    // new size of 2.
    ASSERT_TRUE(stream.Allocate(2));
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.GetSize(), 2u);

    // An empty block still counts as open, which sets it apart from a closed stream.
    ASSERT_TRUE(stream.Allocate(0));
    EXPECT_TRUE(stream.IsOpen());
    char c = 'q';
    EXPECT_EQ(stream.Read(&c, 1), 0u);

    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetData(), nullptr);
}

TEST(MemoryDataStream, AViewReadsTheCallersBytesInPlaceAndTakesNoWrites)
{
    const std::string text = "Key=1\r\nOther=2\n";
    MemoryDataStream view;
    // The view refers to the bytes of text, so text must outlive its use.
    ASSERT_TRUE(view.SetView(text.data(), static_cast<uint32_t>(text.size())));
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(view.GetSize(), text.size());
    // The caller's bytes themselves, and no block of its own to write into.
    EXPECT_EQ(static_cast<const MemoryDataStream&>(view).GetData(), reinterpret_cast<const uint8_t*>(text.data()));
    // The non-const overload gives null, so nobody gets a writable pointer to the caller's bytes.
    // The cast above is what selects the const overload.
    EXPECT_EQ(view.GetData(), nullptr);
    char line[64];
    EXPECT_EQ(view.ReadLine(line, sizeof line), 6u);
    EXPECT_STREQ(line, "Key=1");
    // Both writes are refused and leave the position at 7, just after the first line's six counted
    // bytes and its LF.
    EXPECT_EQ(view.Write("x", 1), 0u);
    EXPECT_EQ(view.WriteLine("x"), 0u);
    EXPECT_EQ(view.Tell(), 7u);
    view.Seek(0);
    char four[4];
    EXPECT_EQ(view.Read(four, 4), 4u);
    EXPECT_EQ(std::string(four, 4), "Key=");
    EXPECT_EQ(view.SeekEnd(), text.size());
    EXPECT_EQ(text, "Key=1\r\nOther=2\n");

    // An empty view is open and at its end; a block allocated afterwards is the stream's own again.
    ASSERT_TRUE(view.SetView(nullptr, 0));
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(view.ReadLine(line, sizeof line), 0u);
    ASSERT_TRUE(view.Allocate(3));
    EXPECT_EQ(view.Write("abc", 3), 3u);
    EXPECT_EQ(ContentsOf(view), "abc");
    view.Close();
    EXPECT_FALSE(view.IsOpen());
}

// ------------------------------------------------------------- closed streams

TEST(DataStream, EveryOperationOfAClosedStreamReturnsZero)
{
    MemoryDataStream memory;
    FileDataStream file;
    MemoryDataStream other;
    Fill(other, "0123456789");
    // The casts give both list elements the same type, and every call below then goes through the
    // base class pointer.
    for (DataStream* stream : {static_cast<DataStream*>(&memory), static_cast<DataStream*>(&file)}) {
        char buffer[8] = "keep";
        EXPECT_FALSE(stream->IsOpen());
        EXPECT_EQ(stream->Read(buffer, 4), 0u);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(stream->Write(buffer, 4), 0u);
        // Unlike Read, which left "keep" alone, ReadLine terminates the buffer even when there is
        // nothing to read.
        EXPECT_EQ(stream->ReadLine(buffer, sizeof(buffer)), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(stream->WriteLine("text"), 0u);
        EXPECT_EQ(stream->Seek(3), 0u);
        EXPECT_EQ(stream->SeekEnd(), 0u);
        EXPECT_EQ(stream->Tell(), 0u);
        EXPECT_EQ(stream->GetSize(), 0u);
        EXPECT_EQ(stream->WriteString("text"), 0u);
        std::string text = "unchanged";
        EXPECT_EQ(stream->ReadString(text), 0u);
        EXPECT_EQ(text, "unchanged");
        EXPECT_EQ(stream->CopyTo(other, 4), 0u);
        EXPECT_EQ(stream->CopyFrom(other, 4), 0u);
        // Neither copy may consume bytes from the open stream when the closed one cannot take or
        // supply them.
        EXPECT_EQ(other.Tell(), 0u);
        stream->Close();
    }
}

// ------------------------------------------------------------- strings

TEST(DataStream, WriteStringStoresLittleEndianLengthAndTerminator)
{
    MemoryDataStream stream;
    stream.Allocate(16);
    // The stored length includes the terminator, so "" has length 1 and takes 4 + 1 = 5 bytes.
    EXPECT_EQ(stream.WriteString(""), 5u);
    // The explicit length is needed because a string built from the literal alone would end at its
    // first zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), 5), std::string("\1\0\0\0\0", 5));

    stream.Seek(0);
    EXPECT_EQ(stream.WriteString("abc"), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), 8), std::string("\4\0\0\0abc\0", 8));

    // The block is full after 16 bytes: the count tells the caller.
    stream.Seek(8);
    // The full record would be 4 + 11 = 15 bytes, but only 8 remain: the length word and "0123".
    EXPECT_EQ(stream.WriteString("0123456789"), 8u);
}

TEST(DataStream, ReadStringRoundTripsAndStopsAtTheFirstZero)
{
    // With its terminator this string is exactly 4096 bytes long.
    const std::string text(4095, 'w');
    MemoryDataStream stream;
    stream.Allocate(8192);
    stream.WriteString(text.c_str());
    stream.WriteString("second");
    stream.Seek(0);
    std::string read;
    // ReadString counts the terminator but not the length word, whereas WriteString counts both.
    EXPECT_EQ(stream.ReadString(read), 4096u);
    EXPECT_EQ(read, text);
    EXPECT_EQ(stream.ReadString(read), 7u);
    EXPECT_EQ(read, "second");

    MemoryDataStream embedded;
    Fill(embedded, std::string("\5\0\0\0ab\0cd", 9));
    // All five stored bytes are consumed and counted, though the text ends at the zero after "ab".
    EXPECT_EQ(embedded.ReadString(read), 5u);
    EXPECT_EQ(read, "ab");
}

TEST(DataStream, ReadStringOfDamagedDataIsBoundedByTheBytesPresent)
{
    std::string read = "unchanged";
    MemoryDataStream shortWord;
    // Three bytes cannot fill the four-byte length word, so the read returns 0 and the string
    // keeps its old value.
    Fill(shortWord, std::string("\3\0\0", 3));
    EXPECT_EQ(shortWord.ReadString(read), 0u);
    EXPECT_EQ(read, "unchanged");

    // A length word of 4 GiB over ten bytes: only the ten bytes are read.
    MemoryDataStream huge;
    // The literals are joined at run time because a digit directly after \xFF would be taken as
    // part of the hex escape.
    Fill(huge, std::string("\xFF\xFF\xFF\xFF") + "0123456789");
    EXPECT_EQ(huge.ReadString(read), 10u);
    EXPECT_EQ(read, "0123456789");

    // Longer than 4096 bytes and really there: read whole.
    std::string longText(5000, 'L');
    MemoryDataStream longer;
    longer.Allocate(6000);
    longer.WriteString(longText.c_str());
    longer.Seek(0);
    EXPECT_EQ(longer.ReadString(read), 5001u);
    EXPECT_EQ(read, longText);
}

// ------------------------------------------------------------- copies

TEST(DataStream, CopyToGoesThroughTwoKilobyteChunks)
{
    RecordingStream source;
    source.Allocate(6000);
    for (uint32_t i = 0; i < 6000; ++i)
        source.GetData()[i] = static_cast<uint8_t>(i * 7);
    MemoryDataStream destination;
    destination.Allocate(6000);

    EXPECT_EQ(source.CopyTo(destination, 5000), 5000u);
    // 5000 = 2048 + 2048 + 904: the last request is trimmed, so the source is not read past the
    // amount asked for.
    EXPECT_EQ(source.reads, (std::vector<uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(destination.Tell(), 5000u);
    EXPECT_EQ(std::memcmp(source.GetData(), destination.GetData(), 5000), 0);
    EXPECT_EQ(source.CopyTo(destination, 0), 0u);
}

TEST(DataStream, CopyStopsAtTheEndOfTheSource)
{
    MemoryDataStream source;
    Fill(source, std::string(3000, 's'));
    MemoryDataStream destination;
    destination.Allocate(8000);
    EXPECT_EQ(source.CopyTo(destination, 8000), 3000u);
    // A copy advances both streams, so both go back to the start before the opposite direction is
    // tried.
    source.Seek(0);
    destination.Seek(0);
    EXPECT_EQ(destination.CopyFrom(source, 8000), 3000u);
}

TEST(DataStream, CopyIsZeroWhenTheWritingSideFallsShort)
{
    MemoryDataStream source;
    Fill(source, std::string(5000, 's'));
    RecordingStream destination;
    destination.Allocate(8000);
    destination.writeLimit = 1000;
    // The first write takes only 1000 bytes, and the copy then reports 0, not 1000. Bytes may
    // already have reached the destination when the result is 0.
    EXPECT_EQ(source.CopyTo(destination, 5000), 0u);

    source.Seek(0);
    // Here the shortage comes from a real block of 100 bytes instead of an imposed limit.
    MemoryDataStream small;
    small.Allocate(100);
    EXPECT_EQ(small.CopyFrom(source, 5000), 0u);
}

// ------------------------------------------------------------- file stream

TEST(FileDataStream, WritesAndReadsBackInChunks)
{
    TempFolder folder;
    const std::string path = folder.File("data.bin");
    std::string bytes(10000, '\0');
    // The pattern runs through all 256 byte values, so newline conversion or stopping at a zero
    // byte would change the result.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);

    FileDataStream out;
    ASSERT_TRUE(out.Open(path.c_str(), "wb"));
    EXPECT_EQ(out.GetPath(), path);
    EXPECT_EQ(out.Write(bytes.data(), 10000), 10000u);
    // Closing flushes what is still buffered, so the file can be compared on disk.
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(ReadWholeFile(path), bytes);

    FileDataStream in;
    ASSERT_TRUE(in.Open(path.c_str(), "rb"));
    // On a file stream 0 is the normal result of Seek, and Tell gives the position.
    EXPECT_EQ(in.Seek(100), 0u);
    EXPECT_EQ(in.GetSize(), 10000u);
    EXPECT_EQ(in.Tell(), 100u); // GetSize keeps the position
    std::string back(12000, '\0');
    // Only 10000 - 100 = 9900 bytes remain, so the larger request is cut short.
    EXPECT_EQ(in.Read(back.data(), 12000), 9900u);
    EXPECT_EQ(back.substr(0, 9900), bytes.substr(100));
    EXPECT_EQ(in.SeekEnd(), 0u);
    EXPECT_EQ(in.Tell(), 10000u);
}

TEST(FileDataStream, ReadLineKeepsCarriageReturnsOnlyInBinaryMode)
{
    TempFolder folder;
    const std::string path = folder.File("lines.txt");
    WriteWholeFile(path, "ab\r\n\ncd");
    char line[16];

    FileDataStream binary;
    ASSERT_TRUE(binary.Open(path.c_str(), "rb"));
    EXPECT_EQ(binary.ReadLine(line, sizeof(line)), 3u);
    EXPECT_STREQ(line, "ab\r");
    // The empty line gives 0 but is consumed, unlike in a memory stream, so the next call reaches
    // "cd". A result of 0 therefore does not by itself mean the end of the file.
    EXPECT_EQ(binary.ReadLine(line, sizeof(line)), 0u);
    EXPECT_EQ(binary.ReadLine(line, sizeof(line)), 2u);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(binary.ReadLine(line, sizeof(line)), 0u);
    EXPECT_STREQ(line, "");

    FileDataStream text;
    ASSERT_TRUE(text.Open(path.c_str(), "r"));
    // In text mode the CR is neither stored nor counted, hence 2 instead of 3. POSIX treats "r"
    // and "rb" alike, so the stream itself removes it.
    EXPECT_EQ(text.ReadLine(line, sizeof(line)), 2u);
    EXPECT_STREQ(line, "ab");

    // A line longer than the buffer is read in pieces of max - 1 bytes.
    FileDataStream pieces;
    ASSERT_TRUE(pieces.Open(path.c_str(), "rb"));
    EXPECT_EQ(pieces.ReadLine(line, 2), 1u);
    EXPECT_STREQ(line, "a");
}

TEST(FileDataStream, WriteLineEndsWithALineFeedOnly)
{
    TempFolder folder;
    const std::string path = folder.File("out.txt");
    FileDataStream out;
    ASSERT_TRUE(out.Open(path.c_str(), "w"));
    EXPECT_EQ(out.WriteLine("first"), 5u);
    // The result is 0 although an LF was written, so 0 does not signal failure here.
    EXPECT_EQ(out.WriteLine(""), 0u);
    out.Close();
    EXPECT_EQ(ReadWholeFile(path), "first\n\n");
}

TEST(FileDataStream, OpenClosesThePreviousFileAndRemembersThePath)
{
    TempFolder folder;
    const std::string first = folder.File("first.txt");
    // The parent folders do not exist, so opening this path fails.
    const std::string missing = folder.File("no/such/file.txt");
    FileDataStream stream;
    ASSERT_TRUE(stream.Open(first.c_str(), "wb"));
    stream.Write("1234", 4);
    // A failed Open still closes the old file and replaces the stored path.
    EXPECT_FALSE(stream.Open(missing.c_str(), "rb"));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.GetPath(), missing);
    // The first file was closed, so its bytes are on disk.
    EXPECT_EQ(ReadWholeFile(first), "1234");
}

TEST(FileDataStream, CopiesBetweenFileAndMemory)
{
    TempFolder folder;
    const std::string path = folder.File("copy.bin");
    MemoryDataStream memory;
    // The change from 'm' to 'n' at 5000 falls inside a 2048-byte chunk, so misplaced data shows
    // up in the comparison.
    Fill(memory, std::string(5000, 'm') + std::string(3000, 'n'));
    FileDataStream out;
    ASSERT_TRUE(out.Open(path.c_str(), "wb"));
    EXPECT_EQ(out.CopyFrom(memory, 8000), 8000u);
    out.Close();

    FileDataStream in;
    ASSERT_TRUE(in.Open(path.c_str(), "rb"));
    MemoryDataStream back;
    back.Allocate(in.GetSize());
    // GetSize leaves the position at 0, so the copy starts with the first byte.
    EXPECT_EQ(in.CopyTo(back, in.GetSize()), 8000u);
    EXPECT_EQ(std::memcmp(back.GetData(), memory.GetData(), 8000), 0);
}

namespace {

// A stream opened for reading only reads through its own buffer; the same
// file opened for reading and writing ("r+b") goes through the C runtime's
// buffer alone. Both must read alike: random reads, line reads, seeks back and
// forth (inside the buffer, just past it, far away, beyond the end), over a
// file several read buffers long whose lines cross the buffers' edges.
TEST(FileDataStream, ReadingThroughItsOwnBufferReadsAsTheCRuntimeDoes)
{
    TempFolder folder;
    const std::string path = folder.File("lines.bin");
    // The fixed seed gives the same file and steps on every run, so a failing step can be
    // reproduced.
    std::mt19937 random(27);
    std::string bytes;
    while (bytes.size() < 3 * FileDataStream::kReadBuffer + 1234) {
        // About one line in seven may be up to 8999 bytes long; the others stay below 80.
        const size_t length = random() % 7 == 0 ? random() % 9000 : random() % 80;
        // The mix includes CRs and zero bytes but no LF, so each generated line ends only at the
        // LF added after it.
        for (size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(random() % 5 == 0 ? '\r' : random() % 31 == 0 ? '\0' : 'a' + random() % 26);
        bytes += '\n';
    }
    WriteWholeFile(path, bytes);
    const auto size = static_cast<uint32_t>(bytes.size());

    FileDataStream ours;
    FileDataStream plain;
    ASSERT_TRUE(ours.Open(path.c_str(), "rb"));
    ASSERT_TRUE(plain.Open(path.c_str(), "r+b"));
    EXPECT_EQ(ours.GetSize(), size);
    // Larger than any request below: lines ask for at most 12000 bytes and reads for at most
    // 19999.
    std::vector<char> a(20000);
    std::vector<char> b(20000);
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (random() % 6) {
        case 0:
        case 1: {
            // The added 1 keeps max from being 0; a value of 1 leaves room only for the
            // terminator.
            const uint32_t max = random() % 3 == 0 ? 1 + random() % 12000 : 1 + random() % 100;
            ASSERT_EQ(ours.ReadLine(a.data(), max), plain.ReadLine(b.data(), max));
            ASSERT_STREQ(a.data(), b.data());
            break;
        }
        case 2: {
            const uint32_t n = random() % 4 == 0 ? random() % 20000 : random() % 200;
            ASSERT_EQ(ours.Read(a.data(), n), plain.Read(b.data(), n));
            // Compares all n bytes even after a short read, so what lies beyond the bytes
            // delivered must match in both buffers too.
            ASSERT_EQ(std::memcmp(a.data(), b.data(), n), 0);
            break;
        }
        case 3: {
            // Back a little (inside the buffer) or anywhere, the end and past it included.
            const uint32_t at = plain.Tell();
            // The min keeps the unsigned subtraction from wrapping: at position 100 a step back of
            // 250 lands on 0. The other branch can go up to 99 bytes past the end.
            const uint32_t target = random() % 2 ? at - std::min<uint32_t>(at, random() % 300)
                                                 : static_cast<uint32_t>(random() % (size + 100));
            ASSERT_EQ(ours.Seek(target), plain.Seek(target));
            break;
        }
        case 4:
            ASSERT_EQ(ours.Tell(), plain.Tell());
            break;
        default:
            // Kept rare, about once in 300 steps, so that most steps run inside the file rather
            // than at its end.
            if (random() % 50 == 0) {
                ASSERT_EQ(ours.SeekEnd(), plain.SeekEnd());
                ASSERT_EQ(ours.GetSize(), plain.GetSize());
            }
            break;
        }
        // Checked after every step, so a drift in position is reported at the step that caused it.
        ASSERT_EQ(ours.Tell(), plain.Tell());
    }
    // Nothing is written through a stream opened for reading.
    EXPECT_EQ(ours.Write("x", 1), 0u);
    EXPECT_EQ(ours.WriteLine("x"), 0u);
}

} // namespace
