#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/DibSection.h"
#include "core/io/ResourceRegistry.h"
#include "core/text/TextUtils.h"

class Model;
class PreviewCache;

// A counted reference to one cached preview: while it lives, the cache keeps the record. Its owner deletes it.
class PreviewRef
{
public:
    PreviewRef(PreviewCache& cache, std::size_t slot);
    ~PreviewRef();
    PreviewRef(const PreviewRef&) = delete;
    PreviewRef& operator=(const PreviewRef&) = delete;

    // The 112 x 112 picture (32-bit or 24-bit), or null when there is none.
    const DibSection* GetData() const;
    // The record's name (the item's data-relative path), also for a missing picture.
    const std::string& GetKey() const;
    std::size_t Slot() const { return slot; }

private:
    PreviewCache& cache;
    std::size_t slot;
};

// The catalog's preview pictures, 112 x 112, kept in memory while something refers to them. The preview of an item
// D F T.ext is the file D F "preview\preview_" T ".bmp" (or ".jpg" when there is no ".bmp"), read through the data
// file system. Items the user imported (their path holds "imported") get a picture preview made on demand: the
// picture scaled so that its larger side is 112, centred on black, its magenta pixels black, written as a 24-bit
// ".bmp". A preview folder is made, and a preview written, only for an item inside the program's folders (a
// data-relative path without ".."); another path is read but changes nothing on disk. A preview that cannot be
// written is logged and still shown.
//
// A model's preview is its stored file; an imported model without one is rendered once: turned to a three-quarter
// view over two patches of ground, lit by a lightmap bake the user may cancel (then there is no preview), drawn at
// 512 x 512 on the current device and filtered down to 112 x 112. The model's root matrix and children come back
// as they were in every case. A shipped model is never rendered.
//
// Records are found by name without regard to case; a record whose references are all gone is freed by the
// housekeeping (UnloadUnused), which ignores its time.
class PreviewCache : public ResourceRegistry
{
public:
    // The side of every preview.
    static constexpr int kSide = 112;
    // The default picture of a style file without a preview.
    static constexpr const char* kDefaultStylePreview = "data\\default\\default_style_preview.bmp";

    PreviewCache() = default;
    ~PreviewCache() override;

    // The preview of a picture or a texture (made for an imported picture, never rendered).
    std::unique_ptr<PreviewRef> GetImagePreview(std::string_view item);
    // The preview of a model: its stored preview, or for an imported model without one the rendered preview.
    std::unique_ptr<PreviewRef> GetPreview(std::string_view item);
    // The preview of a style file, or the default style picture.
    std::unique_ptr<PreviewRef> GetStylePreview(std::string_view item);
    // Makes an imported picture's preview again: the file is rewritten; a cached record shows the new picture, an
    // item nothing shows caches nothing.
    void Refresh(std::string_view item);
    // Renders an imported model's preview again, from the given model when one is given (else from a private copy
    // of the item's model), as Refresh does for pictures.
    void RefreshRendered(std::string_view item, Model* model);
    // An imported model's rendered preview (forced: made again even when a file exists), written as the item's
    // preview file. Null for a shipped model without a stored preview, a model that did not load or has no extent,
    // no device, and a bake the user cancelled.
    std::unique_ptr<DibSection> RenderPreview(std::string_view item, bool forced, Model* model);
    // True only while a model preview's lighting is baked (the bake pumps the interface's messages, and timers
    // that would ask for previews then do nothing).
    bool IsBusy() const { return busy; }

    // Frees every record without references.
    void UnloadUnused(uint32_t time) override;

    // The preview file of the item (data-relative form when the item is one): "<folder>preview\preview_<title>.bmp".
    static std::string PreviewPath(std::string_view item);
    // Whether files may be made for the item: a data-relative path without "..".
    static bool IsWritableItem(std::string_view item);
    // The item's preview file read at 112 x 112 (".bmp", then ".jpg"); null when there is none.
    static std::unique_ptr<DibSection> LoadPreviewFile(std::string_view item);
    // An imported picture's preview (forced: made again even when a file exists); null when the item is not
    // imported or its picture cannot be read ("Warning: Error reading %s").
    static std::unique_ptr<DibSection> MakeImagePreview(std::string_view item, bool forced);
    // Writes a 24-bit preview as the item's preview file (its folder made first) when the item lies inside the
    // program's folders; a preview that cannot be written is logged by the writer.
    static void WritePreview(std::string_view item, const DibSection& bitmap);

    // The reference operations of PreviewRef.
    void AddRefAt(std::size_t slot);
    void ReleaseAt(std::size_t slot);
    const DibSection* GetDataAt(std::size_t slot) const;
    const std::string& GetKeyAt(std::size_t slot) const;

    // The slot of a cached name, or -1; the number of records.
    int FindIndex(std::string_view name) const;
    std::size_t RecordCount() const { return index.size(); }
    int UseCountAt(std::size_t slot) const;

private:
    struct PreviewRecord
    {
        std::string name;
        std::unique_ptr<DibSection> bitmap;
        int useCount = 0;
    };
    template <class Make>
    std::unique_ptr<PreviewRef> Lookup(std::string_view item, Make make);
    std::size_t AddRecord(const std::string& name, std::unique_ptr<DibSection> bitmap);

    std::vector<std::unique_ptr<PreviewRecord>> records;
    std::map<std::string, std::size_t, LessNoCase> index;
    bool busy = false;
};
