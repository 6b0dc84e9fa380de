#include "objects/walkthrough/WalkthroughClasses.h"

#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/walkthrough/LiveviewCamera.h"

void InstallWalkthroughClasses()
{
    // Camera paths.
    ClassTable::Install("LiveviewCamera", CreateInstance<LiveviewCamera>, LiveviewCamera::InitClass);
}
