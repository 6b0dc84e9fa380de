#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/Units.h"

class DataStream;

// One priced entry of a list.
struct PriceItem
{
    // The default description: the item's identity within its category (the
    // name an object supplied). Never changed once the item is in a list.
    std::string name;
    // The description the user chose; shown instead of name when not empty.
    std::string customDescription;
    // Amount in the program's units: pieces, inches, square or cubic inches
    // by unitKind; 0 in price lists.
    float quantity = 0.0f;
    // The unit kind of the value formatter: 0 pieces, 1 length, 5 area,
    // 6 volume.
    int32_t unitKind = 0;
    // Cents per display unit (piece, foot, square foot, cubic foot, or their
    // metric counterparts: those of the list's unit system).
    double unitPrice = 0.0;
    // Cents: the display quantity times the unit price (ComputeTotals).
    double cost = 0.0;
};

// A named group of items, in order of first appearance.
struct PriceCategory
{
    std::string name;
    std::vector<PriceItem> items;
    // Cents: the sum of the items' costs (ComputeTotals).
    double subtotal = 0.0;
};

// A landscape's price list, and a material list built from the landscape's
// objects: categories of items, each with a unit price and, in a material
// list, a quantity and a cost. Category names are unique within a list and
// item names within a category; both compare exactly (case counts). Nothing
// is sorted or removed except by emptying the whole list. Copies are deep.
//
// The text form, one item a line: category, item name, custom description
// and unit price ("$12.50"), separated by tabs. ".lst" files have one header
// line before the items; a landscape file's list follows its "[PriceList]"
// line to the end of the file.
//
// A unit price is per unit of one unit system, the list's own: a list read
// from a file keeps the system it was written in (its header names it; one
// that does not, written before headers did, is in the system of the moment
// it is read), and a material list built from it shows its prices converted
// into the system of the display. Its costs count the quantities as the price
// list's system shows them, so a total stays the same, to the cent, when only
// the unit system changes.
class PriceList
{
public:
    // A price line keeps at most this many characters; the rest of a longer
    // line is dropped.
    static constexpr size_t kMaxLineLength = 4094;
    // The default price list in the price-list folder.
    static constexpr const char* kDefaultFileName = "Default Price List.lst";

    PriceList() = default;

    const std::vector<PriceCategory>& GetCategories() const { return categories; }
    // Cents: the sum of the subtotals (ComputeTotals); 0 after parsing.
    double GetTotal() const { return total; }
    bool IsEmpty() const { return categories.empty(); }
    // No categories, total 0; prices and costs in the unit system of the
    // setting (IsMetric).
    void Clear();

    // Whether the unit prices are per metric unit (metre, square or cubic
    // metre) rather than per foot, square or cubic foot.
    bool ArePricesMetric() const { return pricesMetric; }
    // The unit system of the prices, and of the costs; the prices' numbers
    // stay as they are.
    void SetPricesMetric(bool metric);
    // The unit system whose shown quantities the costs count (a material
    // list's is its price list's); the prices are converted into it.
    void SetCostsMetric(bool metric) { costsMetric = metric; }
    bool AreCostsMetric() const { return costsMetric; }
    // The end of the last header field that names the unit system of the
    // prices: " (metric units)" or " (imperial units)".
    static const char* UnitsNote(bool metric);
    // The unit system a header line names through its note; none for a
    // header without one.
    static std::optional<bool> UnitsOfHeader(std::string_view header);

    // Empties the list, then reads price lines to the end of the stream:
    // fields are split at tabs (missing ones empty, anything after a fourth
    // tab ignored, nothing trimmed); an empty custom description takes the
    // item name; a line with an empty category or item name, and an empty
    // line, is skipped; the first line of a category and item name wins. The
    // unit price is ParseMoney of the fourth field (0 when it is empty or no
    // number). A line end may be LF or CR LF; text that is not UTF-8 is read
    // as Windows-1252. Always true.
    bool Parse(DataStream& stream);
    // The same over text in memory.
    bool ParseText(std::string_view text);
    // Writes the price lines of the items that carry more than their name: a
    // custom description other than the name, or a unit price other than 0.
    // The custom description is written as an empty field when it equals the
    // name; a tab or line feed inside a field is written as a blank. A price
    // is written to the nearest cent. False as soon as a line cannot be
    // written whole.
    bool WriteItems(DataStream& stream) const;

    // Saves the list as a ".lst" file: the header line of the four column
    // titles (the last with the note of the list's unit system), then the
    // lines of WriteItems. A save that fails leaves the old
    // file as it was and shows why: "Error writing %s. The file is
    // read-only." (logged too) for a read-only file or file system, "Error
    // opening %s" when the file cannot be made otherwise, "Error writing %s.
    // Is disk full?" when a write is cut short.
    bool SaveFile(const std::string& path) const;
    // The material list as text for a spreadsheet: for each category a heading
    // line (its name, "Quantity", "Unit Price", "Cost") and a line per item
    // (the description shown, the quantity as the value formatter writes it,
    // the unit price and the cost), fields separated by tabs. No totals and
    // no blank lines. A name or description that begins with "=", "+", "-"
    // or "@" is written with a leading apostrophe, so that the spreadsheet
    // takes it as text and never as a formula. False as soon as a line cannot
    // be written whole.
    bool WriteMaterialList(DataStream& stream) const;
    // ComputeTotals, then the material list's text saved to path as SaveFile
    // saves (an empty list makes an empty file).
    bool ExportMaterialList(const std::string& path);

    // Replaces the list by a ".lst" file's items (its first line is a header:
    // only the unit system its note names is taken from it), read through the
    // data file system. False, with the list unchanged, when the file cannot
    // be opened.
    bool LoadFile(std::string_view path);
    // Loads the user's default price list file (DefaultFilePath); the list
    // stays as it was when there is none.
    bool LoadDefault();
    // "Default Price List.lst" in the user's price-list folder
    // ("<documents>/Brellow Tavik/Price Lists/"), or in the program's home
    // folder when the desktop names no documents folder.
    static std::string DefaultFilePath();

    // The item of that exact name in the category of that exact name, or null;
    // categoryFound (when given) is set to the category (null when none
    // matches). The pointers stay valid until an item or category is added.
    PriceItem* FindItem(std::string_view category, std::string_view item, PriceCategory** categoryFound = nullptr);
    const PriceItem* FindItem(std::string_view category, std::string_view item) const;
    PriceCategory* FindCategory(std::string_view category);
    // The item at a position, for editing its description and price in
    // place (names stay); null when there is none.
    PriceItem* ItemAt(size_t category, size_t item);

    // Finds or appends the category and the item, then sets the item's custom
    // description and unit price (in the list's unit system).
    void SetItem(std::string_view category, std::string_view item, std::string_view customDescription,
                 double unitPrice);
    // SetItem for every item of source, in its order, each price converted
    // from the source's unit system into this list's by the item's kind.
    void MergePrices(const PriceList& source);
    // Adds a material quantity: to the item when this list has it (its unit
    // kind and price stay those of the first contribution); else a new item
    // named name with the unit kind, described and priced as the price
    // source's item of that category and name when there is one (its price
    // converted into this list's unit system; else described by its name,
    // price 0).
    void AddMaterialItem(const PriceList& priceSource, std::string_view category, std::string_view item, float quantity,
                         int32_t unitKind);
    // Every cost (the display quantity, ToDisplayUnits in the costs' unit
    // system, times the unit price in that system), every subtotal and the
    // total.
    void ComputeTotals();

private:
    // The position of a category, or -1.
    int32_t IndexOfCategory(std::string_view category) const;
    // The position of an item of the category at categoryIndex, or -1.
    int32_t IndexOfItem(size_t categoryIndex, std::string_view item) const;
    size_t AppendCategory(std::string_view category);
    PriceItem& AppendItem(size_t categoryIndex, std::string_view item);
    // Finds or appends the category, then the item.
    PriceItem& FindOrAddItem(std::string_view category, std::string_view item);
    // One non-empty line; fields is the caller's scratch list.
    void ParseLine(std::string_view line, std::vector<std::string>& fields);

    // Names are looked up as views, without making a string of each.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    using NameIndex = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

    std::vector<PriceCategory> categories;
    double total = 0.0;
    // A list made without Clear takes the setting's unit system too.
    bool pricesMetric = IsMetric();
    bool costsMetric = pricesMetric;
    // Lookup by name: category positions, and per category its items'.
    NameIndex categoryIndex;
    std::vector<NameIndex> itemIndex;
};
