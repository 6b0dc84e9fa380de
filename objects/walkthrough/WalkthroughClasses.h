#pragma once

// The creation of the walkthrough family's classes (camera paths); the object library's installer calls it.
// Calling it again changes nothing.
void InstallWalkthroughClasses();
