#pragma once

// The creation of the walkthrough family's classes (camera paths and the wildlife: actors, birds, butterflies,
// fish and fish food) and the answers the lower families' wildlife seams get (perches, each pond's fish, the
// scene's butterflies and birds); the object library's installer calls it. Calling it again changes nothing.
void InstallWalkthroughClasses();
