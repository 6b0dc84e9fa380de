/*
 * Sets the preview label up at the given point from the class's defaults.
 */
#include "tools/create/AddTextTool.h"

#include "objects/structures/annotations/Text.h"

AddTextTool::AddTextTool(const ObjectHandle& ownHandle) : SingleClickTool(ownHandle) {}

void AddTextTool::InitObject(const Vec3& at)
{
    // A preview that is missing or of another class is left untouched.
    auto* label = dynamic_cast<Text*>(GetPreview());
    if (!label)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string text = defaults.Text(Text::kPropText);
    // Integer rounds a number record to the nearest whole, so 11.6 becomes 12; without a record it
    // gives 0.
    const int32_t font = defaults.Integer(Text::kPropFont, 0);
    const auto style = static_cast<uint32_t>(defaults.Integer(Text::kPropStyle, 0));
    const auto color = static_cast<uint32_t>(defaults.Integer(Text::kPropColor, -1));
    const float height = defaults.Number(Text::kPropHeight);
    const float angle = defaults.Number(Text::kPropAngle);
    const int32_t align = defaults.Integer(Text::kPropAlign, 0);
    label->Init(at, text, font, style, color, height, angle, align);
}
