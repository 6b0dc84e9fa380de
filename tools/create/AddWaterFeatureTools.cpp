/*
 * Sets up the preview of each water feature from its class's defaults. Every InitObject follows
 * the same path: it casts the preview to its own class, leaves it alone if that fails, reads the
 * defaults and passes them to Init with the point. The elevation comes from the accessory property
 * in all four, while the other values differ by class.
 */
#include "tools/create/AddWaterFeatureTools.h"

#include "objects/water/Fountain.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/Waterfall.h"

AddFountainTool::AddFountainTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddFountainTool::InitObject(const Vec3& at)
{
    auto* fountain = dynamic_cast<Fountain*>(GetPreview());
    if (!fountain)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    // Number does not fail on a bad record: it tries the current value, then the designed one,
    // then the value nearest 0 that the range allows.
    const float elevation = defaults.Number(Accessory::kPropElevation);
    fountain->Init(model, at, elevation);
}

AddWaterfallTool::AddWaterfallTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddWaterfallTool::InitObject(const Vec3& at)
{
    auto* waterfall = dynamic_cast<Waterfall*>(GetPreview());
    if (!waterfall)
        return;
    ClassDefaults& defaults = Defaults();
    const std::string model = defaults.Text(Accessory::kPropModel);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    waterfall->Init(model, at, elevation);
}

AddJumpingJetTool::AddJumpingJetTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddJumpingJetTool::InitObject(const Vec3& at)
{
    auto* jet = dynamic_cast<JumpingJet*>(GetPreview());
    if (!jet)
        return;
    ClassDefaults& defaults = Defaults();
    const float angle = defaults.Number(JumpingJet::kPropAngle);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    // With a range of 1 to 5, a stored 9 is refused and a designed 3 is used; if that is unusable
    // too, the result is 1.
    const float onTime = defaults.Number(JumpingJet::kPropOnTime);
    const float offTime = defaults.Number(JumpingJet::kPropOffTime);
    const float startDelay = defaults.Number(JumpingJet::kPropStartDelay);
    const float flowRate = defaults.Number(JumpingJet::kPropFlowRate);
    // Six floats follow the point, so two swapped arguments would still compile; keep this order
    // in step with Init.
    jet->Init(at, angle, elevation, onTime, offTime, startDelay, flowRate);
}

AddSprinklerHeadTool::AddSprinklerHeadTool(const ObjectHandle& ownHandle) : AddAccessoryTool(ownHandle) {}

void AddSprinklerHeadTool::InitObject(const Vec3& at)
{
    auto* head = dynamic_cast<SprinklerHead*>(GetPreview());
    if (!head)
        return;
    ClassDefaults& defaults = Defaults();
    const float angle = defaults.Number(SprinklerHead::kPropAngleValue);
    const float radius = defaults.Number(SprinklerHead::kPropRadius);
    const float elevation = defaults.Number(Accessory::kPropElevation);
    // Flag gives false when the class has no defaults list or no such record.
    const bool on = defaults.Flag(SprinklerHead::kPropOnDuringLiveview);
    head->Init(at, angle, radius, elevation, on);
}
