#include "app/document/PriceList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "app/base/App.h"
#include "app/document/Settings.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/DataStream.h"
#include "core/io/DirectorySource.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/io/PropertyStream.h"
#include "core/text/TextUtils.h"
#include "core/text/Units.h"
#include "platform/fs/SafeSave.h"
#include "platform/resources/StringTable.h"

namespace {

constexpr int kPriceListFolderKind = 8;
constexpr int kErrorOpeningId = 1100;
constexpr int kErrorWritingId = 1101;
constexpr int kErrorReadingId = 1102;
constexpr int kReadOnlyId = 1119;
constexpr int kQuantityId = 1123;
constexpr int kUnitPriceId = 1124;
constexpr int kCostId = 1125;
constexpr int kHeaderFirstId = 1135;
constexpr size_t kFieldCount = 4;
// The quantities of the export: two decimals where the unit has them.
constexpr int kQuantityPrecision = 2;

// Everything from the stream's position to its end.
std::string ReadRest(DataStream& stream)
{
    std::string text;
    std::array<char, 65536> chunk;
    for (;;) {
        const uint32_t count = stream.Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
        if (count == 0)
            break;
        text.append(chunk.data(), count);
    }
    return text;
}

// A tab or a line feed inside a field would split the written line. (A
// carriage return cannot end a line there: a tab or the price follows.)
std::string FieldText(std::string_view text)
{
    std::string field(text);
    for (char& c : field) {
        if (c == '\t' || c == '\n')
            c = ' ';
    }
    return field;
}

// A text field of the export, which a spreadsheet opens: one that begins as a formula would begin ("=", "+", "-"
// or "@", as a description or a category name from a price list may) is written with a leading apostrophe, which
// makes the spreadsheet show it as the text it is and run nothing.
std::string ExportText(std::string_view text)
{
    std::string field = FieldText(text);
    if (!field.empty() && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@'))
        field.insert(field.begin(), '\'');
    return field;
}

// Writes one line whole, line feed included (a stream's WriteLine answers the
// text's length even when the text did not fit).
bool WriteWhole(DataStream& stream, std::string& line)
{
    line += '\n';
    return stream.Write(line.data(), static_cast<uint32_t>(line.size())) == line.size();
}

// Saves text to a user's file through a safe save, so a failure keeps the old
// file. A save that cannot start is told by its error code: a read-only file
// or file system is logged (logFormat, with the code and the path) and told
// as such, anything else as a file that cannot be opened; a write cut short
// afterwards as a full disk. The log lines of price lists and of exports
// differ by their "=".
bool SaveText(const std::string& path, const std::vector<uint8_t>& bytes, bool exported)
{
    SafeSave save(path);
    if (const int code = save.GetStartError()) {
        if (save.IsRefusedAsReadOnly()) {
            if (exported)
                App::Log("Open error %X, file %s", static_cast<unsigned>(code), path.c_str());
            else
                App::Log("Open error %X, file = %s", static_cast<unsigned>(code), path.c_str());
            App::ErrorBox(kReadOnlyId, path.c_str());
        } else {
            App::ErrorBox(kErrorOpeningId, path.c_str());
        }
        return false;
    }
    if (!save.Write(bytes.data(), bytes.size()) || !save.Commit()) {
        App::ErrorBox(kErrorWritingId, path.c_str());
        return false;
    }
    return true;
}

} // namespace

void PriceList::Clear()
{
    categories.clear();
    total = 0.0;
    categoryIndex.clear();
    itemIndex.clear();
    SetPricesMetric(IsMetric());
}

void PriceList::SetPricesMetric(bool metric)
{
    pricesMetric = metric;
    costsMetric = metric;
}

const char* PriceList::UnitsNote(bool metric)
{
    return metric ? " (metric units)" : " (imperial units)";
}

std::optional<bool> PriceList::UnitsOfHeader(std::string_view header)
{
    if (!header.empty() && header.back() == '\r')
        header.remove_suffix(1);
    for (const bool metric : {true, false}) {
        const std::string_view note = UnitsNote(metric);
        if (header.size() >= note.size() && header.substr(header.size() - note.size()) == note)
            return metric;
    }
    return std::nullopt;
}

// ---- Lookup ----

int32_t PriceList::IndexOfCategory(std::string_view category) const
{
    const auto found = categoryIndex.find(category);
    return found == categoryIndex.end() ? -1 : static_cast<int32_t>(found->second);
}

int32_t PriceList::IndexOfItem(size_t category, std::string_view item) const
{
    const auto& index = itemIndex[category];
    const auto found = index.find(item);
    return found == index.end() ? -1 : static_cast<int32_t>(found->second);
}

size_t PriceList::AppendCategory(std::string_view category)
{
    const size_t position = categories.size();
    categories.push_back(PriceCategory{std::string(category), {}, 0.0});
    itemIndex.emplace_back();
    categoryIndex.emplace(std::string(category), position);
    return position;
}

PriceItem& PriceList::AppendItem(size_t category, std::string_view item)
{
    std::vector<PriceItem>& items = categories[category].items;
    itemIndex[category].emplace(std::string(item), items.size());
    PriceItem& added = items.emplace_back();
    added.name.assign(item);
    return added;
}

PriceItem& PriceList::FindOrAddItem(std::string_view category, std::string_view item)
{
    int32_t c = IndexOfCategory(category);
    if (c < 0)
        c = static_cast<int32_t>(AppendCategory(category));
    const int32_t i = IndexOfItem(static_cast<size_t>(c), item);
    if (i >= 0)
        return categories[static_cast<size_t>(c)].items[static_cast<size_t>(i)];
    return AppendItem(static_cast<size_t>(c), item);
}

PriceItem* PriceList::FindItem(std::string_view category, std::string_view item, PriceCategory** categoryFound)
{
    const int32_t c = IndexOfCategory(category);
    if (categoryFound)
        *categoryFound = c < 0 ? nullptr : &categories[static_cast<size_t>(c)];
    if (c < 0)
        return nullptr;
    const int32_t i = IndexOfItem(static_cast<size_t>(c), item);
    return i < 0 ? nullptr : &categories[static_cast<size_t>(c)].items[static_cast<size_t>(i)];
}

const PriceItem* PriceList::FindItem(std::string_view category, std::string_view item) const
{
    const int32_t c = IndexOfCategory(category);
    if (c < 0)
        return nullptr;
    const int32_t i = IndexOfItem(static_cast<size_t>(c), item);
    return i < 0 ? nullptr : &categories[static_cast<size_t>(c)].items[static_cast<size_t>(i)];
}

PriceCategory* PriceList::FindCategory(std::string_view category)
{
    const int32_t c = IndexOfCategory(category);
    return c < 0 ? nullptr : &categories[static_cast<size_t>(c)];
}

PriceItem* PriceList::ItemAt(size_t category, size_t item)
{
    if (category >= categories.size() || item >= categories[category].items.size())
        return nullptr;
    return &categories[category].items[item];
}

// ---- Text ----

bool PriceList::Parse(DataStream& stream)
{
    return ParseText(ReadRest(stream));
}

bool PriceList::ParseText(std::string_view bytes)
{
    Clear();
    // Lists saved on the original platform are Windows-1252.
    const std::string text = PropertyStream::ToUtf8(bytes);
    std::string_view rest(text);
    std::vector<std::string> fields;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // An over-long line loses its tail rather than having it read as a
        // line of its own.
        if (line.size() > kMaxLineLength)
            line = line.substr(0, kMaxLineLength);
        // Lists edited elsewhere may hold blank lines; the lines after them
        // still count.
        if (!line.empty())
            ParseLine(line, fields);
    }
    return true;
}

void PriceList::ParseLine(std::string_view line, std::vector<std::string>& fields)
{
    SplitString(line, fields, '\t');
    // Fields missing at the end are empty; a fifth and later are ignored.
    fields.resize(kFieldCount);
    const std::string& category = fields[0];
    const std::string& item = fields[1];
    if (category.empty() || item.empty())
        return;
    int32_t c = IndexOfCategory(category);
    if (c < 0)
        c = static_cast<int32_t>(AppendCategory(category));
    if (IndexOfItem(static_cast<size_t>(c), item) >= 0)
        return;
    PriceItem& added = AppendItem(static_cast<size_t>(c), item);
    added.customDescription = fields[2].empty() ? item : fields[2];
    added.unitPrice = ParseMoney(fields[3]);
}

bool PriceList::WriteItems(DataStream& stream) const
{
    std::string line;
    for (const PriceCategory& category : categories) {
        for (const PriceItem& item : category.items) {
            const bool custom = !item.customDescription.empty() && item.customDescription != item.name;
            if (!custom && item.unitPrice == 0.0)
                continue;
            line = FieldText(category.name);
            line += '\t';
            line += FieldText(item.name);
            line += '\t';
            if (custom)
                line += FieldText(item.customDescription);
            line += '\t';
            // A price converted from the other unit system carries parts of a cent.
            line += FormatMoney(std::round(item.unitPrice), true);
            if (!WriteWhole(stream, line))
                return false;
        }
    }
    return true;
}

bool PriceList::WriteMaterialList(DataStream& stream) const
{
    const std::string heading =
        "\t" + LoadString(kQuantityId) + "\t" + LoadString(kUnitPriceId) + "\t" + LoadString(kCostId);
    std::string line;
    for (const PriceCategory& category : categories) {
        line = ExportText(category.name) + heading;
        if (!WriteWhole(stream, line))
            return false;
        for (const PriceItem& item : category.items) {
            line = ExportText(item.customDescription.empty() ? item.name : item.customDescription);
            line += '\t';
            line += FormatValue(static_cast<UnitKind>(item.unitKind), item.quantity, kQuantityPrecision);
            line += '\t';
            line += FormatMoney(item.unitPrice, true);
            line += '\t';
            line += FormatMoney(item.cost, true);
            if (!WriteWhole(stream, line))
                return false;
        }
    }
    return true;
}

// ---- Files ----

bool PriceList::LoadFile(std::string_view path)
{
    std::unique_ptr<MemoryDataStream> stream;
    if (DataFileSystem* dataFiles = DataFileSystem::Get())
        stream = dataFiles->Open(path, false);
    else
        stream = DirectorySource().Open(path, false);
    if (!stream)
        return false;

    const auto* data = reinterpret_cast<const char*>(stream->GetData());
    const std::string_view text(data ? data : "", data ? stream->GetSize() : 0);
    // The first line is the column header, whatever it says.
    const size_t headerEnd = text.find('\n');
    const std::string_view items =
        headerEnd == std::string_view::npos ? std::string_view() : text.substr(headerEnd + 1);
    if (!ParseText(items)) {
        const std::string pathText(path);
        App::Log("%s", App::FormatStringResource(kErrorReadingId, pathText.c_str()).c_str());
        return false;
    }
    if (const std::optional<bool> metric = UnitsOfHeader(text.substr(0, std::min(headerEnd, text.size()))))
        SetPricesMetric(*metric);
    return true;
}

bool PriceList::SaveFile(const std::string& path) const
{
    ByteSink text;
    std::string header = LoadString(kHeaderFirstId);
    for (int id = kHeaderFirstId + 1; id < kHeaderFirstId + static_cast<int>(kFieldCount); ++id)
        header += "\t" + LoadString(id);
    header += UnitsNote(pricesMetric);
    // Memory takes every line.
    WriteWhole(text, header);
    WriteItems(text);
    return SaveText(path, text.bytes, false);
}

bool PriceList::ExportMaterialList(const std::string& path)
{
    ComputeTotals();
    ByteSink text;
    WriteMaterialList(text);
    return SaveText(path, text.bytes, true);
}

bool PriceList::LoadDefault()
{
    return LoadFile(DefaultFilePath());
}

std::string PriceList::DefaultFilePath()
{
    const std::string folder = Settings::GetDefaultFolder(kPriceListFolderKind);
    return (folder.empty() ? HomeFolder() : folder) + kDefaultFileName;
}

// ---- Editing and totals ----

void PriceList::SetItem(std::string_view category, std::string_view item, std::string_view customDescription,
                        double unitPrice)
{
    PriceItem& target = FindOrAddItem(category, item);
    target.customDescription.assign(customDescription);
    target.unitPrice = unitPrice;
}

void PriceList::MergePrices(const PriceList& source)
{
    if (&source == this)
        return;
    for (const PriceCategory& category : source.categories) {
        for (const PriceItem& item : category.items)
            SetItem(category.name, item.name, item.customDescription,
                    ConvertUnitPrice(static_cast<UnitKind>(item.unitKind), item.unitPrice, source.pricesMetric,
                                     pricesMetric));
    }
}

void PriceList::AddMaterialItem(const PriceList& priceSource, std::string_view category, std::string_view item,
                                float quantity, int32_t unitKind)
{
    if (PriceItem* existing = FindItem(category, item)) {
        existing->quantity += quantity;
        return;
    }
    // The source is read before anything is added: it may be this list.
    const PriceItem* priced = priceSource.FindItem(category, item);
    std::string description = priced ? priced->customDescription : std::string(item);
    const double unitPrice = priced ? ConvertUnitPrice(static_cast<UnitKind>(unitKind), priced->unitPrice,
                                                       priceSource.pricesMetric, pricesMetric)
                                    : 0.0;
    PriceItem& added = FindOrAddItem(category, item);
    added.customDescription = std::move(description);
    added.unitKind = unitKind;
    added.unitPrice = unitPrice;
    added.quantity += quantity;
}

void PriceList::ComputeTotals()
{
    total = 0.0;
    for (PriceCategory& category : categories) {
        category.subtotal = 0.0;
        for (PriceItem& item : category.items) {
            const auto kind = static_cast<UnitKind>(item.unitKind);
            item.cost = ToDisplayUnits(kind, item.quantity, costsMetric) *
                        ConvertUnitPrice(kind, item.unitPrice, pricesMetric, costsMetric);
            category.subtotal += item.cost;
        }
        total += category.subtotal;
    }
}
