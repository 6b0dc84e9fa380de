#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PropertyStream;

// One typed property record: how an object class or a tool shows one of its settings in the side panel. The panel
// makes one group window per record by its type, shows the value text and hands edited texts back; values travel
// as text, so one panel can show the merged values of several selected objects.
//
// Two value texts are special: the empty text means "the selected objects have different values", and kNoSel,
// "(NOSEL)", means "nothing to show here" (no control point selected, say). The numeric constructors make them from
// the sentinel numbers kDiffers* and kNoValue*.
//
// Numbers are written with "C" rules (a point as decimal separator) whatever the user's locale.
struct Prop
{
    // The property types (the panel's group windows).
    static constexpr uint32_t kTypeTitle = 0;      // the panel's title line ("Add %s" / "Edit %s")
    static constexpr uint32_t kTypeSection = 1;    // a collapsible group holding the records that follow
    static constexpr uint32_t kTypeStatic = 2;     // static text
    static constexpr uint32_t kTypeString = 3;     // string entry
    static constexpr uint32_t kTypeNumber = 4;     // edit box with slider
    static constexpr uint32_t kTypeTexture = 5;    // texture chooser
    static constexpr uint32_t kTypeModel = 6;      // model chooser
    static constexpr uint32_t kTypeStyle = 7;      // style chooser
    static constexpr uint32_t kTypeButton = 8;     // push button
    static constexpr uint32_t kTypeToggle = 9;     // toggle button
    static constexpr uint32_t kTypeCheck = 10;     // check box
    static constexpr uint32_t kTypeList = 11;      // list; items in params (SplitOptions)
    static constexpr uint32_t kTypeColor = 12;     // colour
    static constexpr uint32_t kTypeCamera = 13;    // camera viewpoint
    static constexpr uint32_t kTypeMultiLine = 14; // multi-line text
    static constexpr uint32_t kTypeRadio = 15;     // radio buttons
    static constexpr uint32_t kTypeInfo = 16;      // information text
    static constexpr uint32_t kTypeCount = 17;

    // The value text of a record that has nothing to show.
    static constexpr const char* kNoSel = "(NOSEL)";
    // Sentinel numbers: kDiffers* gives the empty value, kNoValue* gives "(NOSEL)".
    static constexpr float kDiffersFloat = 9999999.0f;
    static constexpr float kNoValueFloat = -9999999.0f;
    static constexpr int32_t kDiffersInt = 0x7FFFFFFF;
    static constexpr int32_t kNoValueInt = static_cast<int32_t>(0x80000001u);

    int32_t id = 0;
    // The value as text.
    std::string value;
    // 0 to 16 (kType*).
    uint32_t type = kTypeTitle;
    // Type-specific parameters: a number's "%d,%d,%f,%f,%f,%f,%s", a list's items, a chooser's caption.
    std::string params;
    // The caption beside the control (empty where params carries it); a chooser's catalog folders, separated by
    // commas.
    std::string label;
    // A second type-specific text; a chooser's title.
    std::string extra;
    // A type-specific flag word; a chooser's object class id.
    uint32_t flags = 0;

    Prop() = default;
    Prop(int32_t propId, std::string valueText, uint32_t propType, std::string paramsText, std::string labelText);
    // All seven fields: the texture and model choosers (params the caption, label the catalog folders, extra the
    // chooser's title, flags the class id).
    Prop(int32_t propId, std::string valueText, uint32_t propType, std::string paramsText, std::string labelText,
         std::string extraText, uint32_t flagWord);

    // A number (type 4) in float form: the value by FloatValueText; params "%d,%d,%f,%f,%f,%f,%s" of unit kind,
    // decimals, min, max, slider min, slider max and the label. A slider min given as kNoValueFloat becomes min, a
    // slider max given as kDiffersFloat becomes max. The label lives in params; the label field stays empty.
    static Prop FloatNumber(int32_t propId, int32_t unitKind, float number, int32_t decimals, float min, float max,
                            std::string_view caption, float sliderMin = kNoValueFloat, float sliderMax = kDiffersFloat);
    // A number (type 4) in integer form: the value by IntValueText; params "%d,%d,%d,%d,%d,%d,%s" of 0, 0, min,
    // max, slider min (min when given as kNoValueInt), slider max (max when given as kDiffersInt) and the label.
    static Prop IntNumber(int32_t propId, int32_t number, int32_t min, int32_t max, std::string_view caption,
                          int32_t sliderMin = kNoValueInt, int32_t sliderMax = kDiffersInt);
    // An integer by IntValueText with params of its own: check boxes, lists, radio buttons.
    static Prop IntWithParams(int32_t propId, int32_t number, std::string paramsText, uint32_t propType);
    // An integer written as it is ("%d"), without sentinels.
    static Prop Int(int32_t propId, int32_t number, uint32_t propType, std::string paramsText);
    // An unsigned value ("%u"): a 32-bit colour word.
    static Prop Unsigned(int32_t propId, uint32_t number, uint32_t propType, std::string paramsText);

    // The value text of a float: empty for kDiffersFloat, "(NOSEL)" for kNoValueFloat, else "%f".
    static std::string FloatValueText(float number);
    // The value text of an integer: empty for kDiffersInt, "(NOSEL)" for kNoValueInt, else "%d".
    static std::string IntValueText(int32_t number);
    // "%f" of value with "C" rules.
    static std::string FormatFloat(float number);

    bool HasNoSel() const { return value == kNoSel; }

    // Reads a number's params as "%d,%d,%f,%f,%f,%f,%[a-zA-Z0-9.=_+#$/ ()]": unit kind, decimals, min, max,
    // slider min, slider max and the label (only those characters; it ends at the first other one). Reading stops
    // at the first field that does not parse; the outputs not reached keep what the caller put in them. Answers the
    // number of fields read (0 to 7). The numbers read as every number of the property text does (PropertyStream).
    int ParseFloatParams(int32_t& unitKind, int32_t& decimals, float& min, float& max, float& sliderMin,
                         float& sliderMax, std::string& label) const;
    // A copy of params.
    std::string GetParams() const { return params; }
    // The items of params: split at ",", a run of commas counting as one (so there are no empty items between
    // them), each item without its leading blanks (spaces and tabs). first gets the first item (empty when there
    // is none), others the rest in order.
    void SplitOptions(std::string& first, std::vector<std::string>& others) const;

    // The value as multi-line text from the key "ID%d" of the id, without carriage returns at its end; a key that
    // is not the next line gives the empty value and false.
    bool LoadValue(PropertyStream& stream);
    // The value as multi-line text under "ID%d" of the id (line feeds stored as PropertyStream::kTextLineFeed).
    // False when the line could not be written.
    bool SaveValue(PropertyStream& stream) const;

    bool operator==(const Prop&) const = default;
};
