/*
 * Makes the camera path and wildlife classes creatable by name and connects the scene's wildlife
 * hooks to them. Three small adapters implement interfaces declared elsewhere: perch offers go to
 * Bird's static list, a pond asks for its fish and food, and the scene has its butterflies and
 * birds made ready. InstallWalkthroughClasses registers the classes first and then installs the
 * adapters, which live until the program ends.
 */
#include "objects/walkthrough/WalkthroughClasses.h"

#include <memory>

#include "app/document/PerchList.h"
#include "app/document/Settings.h"
#include "app/document/WildlifeHost.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/walkthrough/Actor.h"
#include "objects/walkthrough/Bird.h"
#include "objects/walkthrough/Butterfly.h"
#include "objects/walkthrough/Fish.h"
#include "objects/walkthrough/FishFood.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "objects/walkthrough/PondWildlife.h"
#include "objects/water/PondLife.h"

namespace {

// The perches fountains, sprinkler heads and placed models offer go to the birds' list.
class BirdPerches : public PerchHost
{
public:
    void OfferPerch(const Vec3& point, Control&) override { Bird::AddPerch(point); }
    void OfferPerchAtPart(ModelNode& node, const Matrix& parentMatrix, Control&) override
    {
        Bird::AddPerchAtPart(node, parentMatrix);
    }
};

// Each pond's fish and food.
class PondFish : public PondLifeMaker
{
public:
    std::unique_ptr<PondLife> MakeLife(Pond& pond) override
    {
        auto life = std::make_unique<PondWildlife>(pond);
        const Settings* settings = Settings::Get();
        // Without settings the amount is 0, yet the pond still receives its life object.
        life->PopulateFish(settings ? settings->wildlifeAmount : 0);
        return life;
    }
};

// The butterflies and birds the scene makes when the walkthrough starts.
class WalkthroughWildlife : public WildlifeHost
{
public:
    bool SetUpActor(Object& actor) override
    {
        if (auto* butterfly = dynamic_cast<Butterfly*>(&actor))
            butterfly->Init();
        else if (auto* bird = dynamic_cast<Bird*>(&actor))
            bird->LoadAssets();
        // An actor of another type is left as it is and gets the same answer.
        return true;
    }
};

} // namespace

void InstallWalkthroughClasses()
{
    // Camera paths.
    ClassTable::Install("LiveviewCamera", CreateInstance<LiveviewCamera>, LiveviewCamera::InitClass);
    // The wildlife: no add tool, no default set.
    ClassTable::Install("Actor", CreateInstance<Actor>);
    ClassTable::Install("Bird", CreateInstance<Bird>);
    ClassTable::Install("Butterfly", CreateInstance<Butterfly>);
    ClassTable::Install("Fish", CreateInstance<Fish>);
    ClassTable::Install("FishFood", CreateInstance<FishFood>);
    // Function-local statics are built once, at the first call, and destroyed in reverse order, so
    // each ScopedInstall goes before the adapter it points at.
    static BirdPerches perches;
    static PondFish ponds;
    static WalkthroughWildlife wildlife;
    static ScopedInstall<PerchHost> perchInstall(&perches);
    static ScopedInstall<PondLifeMaker> pondInstall(&ponds);
    static ScopedInstall<WildlifeHost> wildlifeInstall(&wildlife);
}
