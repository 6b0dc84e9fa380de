/*
 * Reads the viewer's position from the translation row of the inverted view matrix, failing when
 * that matrix has no inverse.
 */
#include "objects/walkthrough/WildlifeSupport.h"

#include "core/geometry/GeometricQueries.h"
#include "core/math/Matrix.h"

bool ViewEye(Vec3& eye)
{
    CurrentViewState state;
    if (!GetCurrentViewState(state))
        return false;
    Matrix camera = state.view;
    if (!camera.TryInvert())
        return false;
    eye = Vec3(camera._41, camera._42, camera._43);
    return true;
}
