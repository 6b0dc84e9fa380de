/*
 * Holds preview bitmaps in numbered slots, found by resolved name through an index, and counts who
 * uses them. A getter resolves the name and looks it up; only on a miss is a picture loaded or
 * made, and the reference handed out then adds to the slot's count until it is destroyed.
 * References know their slot by number alone, so slots are emptied and refilled but not moved.
 * Every reference must be gone before the cache is, since its destructor calls back into it.
 */
#include "engine/preview/PreviewCache.h"

#include <algorithm>

#include "core/base/Program.h"
#include "core/image/ImageUtils.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/codecs/ImageResize.h"

namespace {

constexpr uint32_t kOpaqueMagenta = 0xFFFF00FFu;

bool IsImported(std::string_view item)
{
    return FindNoCase(item, "imported") != std::string_view::npos;
}

// The picture as a 24-bit bitmap of its size: pixels whose alpha is 31 or less black.
std::unique_ptr<DibSection> ToDib24(const Image32& picture)
{
    const auto w = static_cast<int32_t>(picture.Width());
    const auto h = static_cast<int32_t>(picture.Height());
    std::unique_ptr<DibSection> dib = DibSection::Create(w, h, 24);
    if (!dib)
        return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* source = picture.Row(static_cast<uint32_t>(y));
        uint8_t* out = dib->Row(y);
        for (int32_t x = 0; x < w; ++x) {
            // The alpha test is a hard cut without blending: alpha 31 gives black, alpha 32 keeps
            // the full colour.
            const uint32_t argb = Image32::AlphaOf(source[x]) <= 31 ? 0u : source[x];
            out[3 * x] = static_cast<uint8_t>(argb & 0xFF);
            out[3 * x + 1] = static_cast<uint8_t>((argb >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<uint8_t>((argb >> 16) & 0xFF);
        }
    }
    return dib;
}

} // namespace

// ---- PreviewRef ----

PreviewRef::PreviewRef(PreviewCache& owner, std::size_t slot_) : cache(owner), slot(slot_)
{
    cache.AddRefAt(slot);
}

PreviewRef::~PreviewRef()
{
    cache.ReleaseAt(slot);
}

const DibSection* PreviewRef::GetData() const
{
    return cache.GetDataAt(slot);
}

const std::string& PreviewRef::GetKey() const
{
    return cache.GetKeyAt(slot);
}

// ---- PreviewCache ----

void PreviewCache::WritePreview(std::string_view item, const DibSection& bitmap)
{
    if (!IsWritableItem(item))
        return;
    const std::string path = PreviewPath(item);
    // The folder comes first because the save needs it to exist. The result of the save is not
    // passed on, so callers carry on with the bitmap either way.
    MakeDirectories(NativePath(MakeAbsolutePath(ResolveDataFolder(path))));
    SaveBitmapFile(NativePath(MakeAbsolutePath(path)).c_str(), &bitmap, nullptr);
}

PreviewCache::~PreviewCache() = default;

std::string PreviewCache::PreviewPath(std::string_view item)
{
    // The item's own extension is dropped: "imported\oak.png" gives
    // "imported\preview\preview_oak.bmp".
    const PathParts parts = SplitPath(ResolveDataPath(item));
    return parts.drive + parts.folder + "preview\\preview_" + parts.name + ".bmp";
}

bool PreviewCache::IsWritableItem(std::string_view item)
{
    const std::string name = ResolveDataPath(item);
    // A leading separator or a colon anywhere means the path is not data-relative, as in "\x" or
    // "C:\x".
    if (name.empty() || IsPathSeparator(name.front()) || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsPathSeparator(name[end]))
            ++end;
        // Only a whole component equal to ".." refuses the item: "a\..\b" fails at its second
        // component, while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::unique_ptr<DibSection> PreviewCache::LoadPreviewFile(std::string_view item)
{
    // PreviewPath always ends in ".bmp", which is why four characters can be cut below before
    // ".jpg" is added.
    const std::string path = PreviewPath(item);
    if (std::unique_ptr<DibSection> bitmap = LoadImageBitmap(path, kSide, kSide))
        return bitmap;
    // A listed item's preview may be a JPEG picture; written previews stay ".bmp".
    return LoadImageBitmap(path.substr(0, path.size() - 4) + ".jpg", kSide, kSide);
}

std::unique_ptr<DibSection> PreviewCache::MakeImagePreview(std::string_view item, bool forced)
{
    // A stored file wins for shipped and imported items alike. The imported test comes after it,
    // so a shipped item can load a preview but not have one made.
    if (!forced)
        if (std::unique_ptr<DibSection> found = LoadPreviewFile(item))
            return found;
    if (!IsImported(item))
        return nullptr;
    const std::string name(item);
    DataFileSystem* files = DataFileSystem::Get();
    std::unique_ptr<MemoryDataStream> stream = files ? files->Open(name, true) : nullptr;
    if (!stream || !stream->GetData()) {
        Program::Log("Warning: Error reading %s", name.c_str());
        return nullptr;
    }
    ImageInfo info;
    if (GfxFailed(ImageCodec::GetInfo(stream->GetData(), stream->GetSize(), info)) || info.Width == 0 ||
        info.Height == 0)
        return nullptr;
    // The larger side becomes 112, the other keeps the proportion, each at least one pixel.
    const double scale = 1.0 / std::max(info.Width, info.Height);
    // A 512 x 256 picture becomes 112 x 56; for 1024 x 4 the height works out at 0.4375 and is
    // raised to 1.
    const auto w = std::max<uint32_t>(1, static_cast<uint32_t>(kSide * info.Width * scale));
    const auto h = std::max<uint32_t>(1, static_cast<uint32_t>(kSide * info.Height * scale));
    ImageDecodeOptions options;
    options.ColorKey = kOpaqueMagenta;
    Image32 picture;
    if (GfxFailed(ImageCodec::DecodeScaled(stream->GetData(), stream->GetSize(), w, h, ImageFilter::Triangle, picture,
                                           options))) {
        Program::Log("Warning: Error reading %s", name.c_str());
        return nullptr;
    }
    std::unique_ptr<DibSection> scaled = ToDib24(picture);
    std::unique_ptr<DibSection> preview = DibSection::Create(kSide, kSide, 24);
    if (!scaled || !preview)
        return nullptr;
    // Half the unused space goes on each side: 112 x 56 gives left 0 and top 28. Only the
    // picture's own rows are copied, so the bars keep the new bitmap's initial content.
    const int32_t left = (kSide - static_cast<int32_t>(w)) / 2;
    const int32_t top = (kSide - static_cast<int32_t>(h)) / 2;
    for (int32_t y = 0; y < scaled->Height(); ++y)
        std::copy_n(scaled->Row(y), 3 * scaled->Width(), preview->Row(top + y) + 3 * left);
    WritePreview(item, *preview);
    return preview;
}

// make runs only on a miss, before the record exists. A null result is stored too, so a missing
// preview is not searched for again until its record is freed or refreshed.
template <class Make>
std::unique_ptr<PreviewRef> PreviewCache::Lookup(std::string_view item, Make make)
{
    const std::string name = ResolveDataPath(item);
    const int found = FindIndex(name);
    if (found >= 0)
        return std::make_unique<PreviewRef>(*this, static_cast<std::size_t>(found));
    return std::make_unique<PreviewRef>(*this, AddRecord(name, make(name)));
}

std::unique_ptr<PreviewRef> PreviewCache::GetImagePreview(std::string_view item)
{
    return Lookup(item, [](const std::string& name) { return MakeImagePreview(name, false); });
}

std::unique_ptr<PreviewRef> PreviewCache::GetPreview(std::string_view item)
{
    return Lookup(item, [this](const std::string& name) { return RenderPreview(name, false, nullptr); });
}

std::unique_ptr<PreviewRef> PreviewCache::GetStylePreview(std::string_view item)
{
    return Lookup(item, [](const std::string& name) {
        std::unique_ptr<DibSection> bitmap = LoadPreviewFile(name);
        return bitmap ? std::move(bitmap) : LoadImageBitmap(kDefaultStylePreview, 0, 0);
    });
}

void PreviewCache::Refresh(std::string_view item)
{
    const std::string name = ResolveDataPath(item);
    // Made before the lookup, so the file is rewritten even when nothing is cached. If making
    // fails, the null replaces the old picture in the record.
    std::unique_ptr<DibSection> bitmap = MakeImagePreview(name, true);
    const int found = FindIndex(name);
    if (found >= 0)
        records[static_cast<std::size_t>(found)]->bitmap = std::move(bitmap);
}

std::size_t PreviewCache::AddRecord(const std::string& name, std::unique_ptr<DibSection> bitmap)
{
    auto record = std::make_unique<PreviewRecord>();
    record->name = name;
    record->bitmap = std::move(bitmap);
    // The first empty slot is reused: with slot 1 of 0 to 2 freed, the next record goes there. The
    // name must not be indexed yet, which Lookup checks.
    std::size_t slot = 0;
    while (slot < records.size() && records[slot])
        ++slot;
    if (slot == records.size())
        records.push_back(std::move(record));
    else
        records[slot] = std::move(record);
    index[name] = slot;
    return slot;
}

int PreviewCache::FindIndex(std::string_view name) const
{
    const auto found = index.find(std::string(name));
    return found == index.end() ? -1 : static_cast<int>(found->second);
}

void PreviewCache::UnloadUnused(uint32_t)
{
    for (std::unique_ptr<PreviewRecord>& record : records) {
        if (record && record->useCount <= 0) {
            // The index entry goes first because its key is read from the record. The slot stays
            // as a null, which keeps the numbers held by other references valid.
            index.erase(record->name);
            record.reset();
        }
    }
}

void PreviewCache::AddRefAt(std::size_t slot)
{
    if (slot < records.size() && records[slot])
        ++records[slot]->useCount;
}

void PreviewCache::ReleaseAt(std::size_t slot)
{
    if (slot < records.size() && records[slot] && records[slot]->useCount > 0)
        --records[slot]->useCount;
}

const DibSection* PreviewCache::GetDataAt(std::size_t slot) const
{
    return slot < records.size() && records[slot] ? records[slot]->bitmap.get() : nullptr;
}

const std::string& PreviewCache::GetKeyAt(std::size_t slot) const
{
    // Static, so that the returned reference outlives the call when the slot is empty.
    static const std::string kNone;
    return slot < records.size() && records[slot] ? records[slot]->name : kNone;
}

int PreviewCache::UseCountAt(std::size_t slot) const
{
    return slot < records.size() && records[slot] ? records[slot]->useCount : 0;
}
