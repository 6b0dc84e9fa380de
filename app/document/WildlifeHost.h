#pragma once

#include "platform/seam/Seam.h"

class Object;

// What the scene asks of the walkthrough's wildlife when the walkthrough starts: the scene makes the butterflies and
// the birds by class id and hands each new one here to be set up (its model, clips and place) before it joins the
// scene. The wildlife's library installs the answer; until then the new objects join as they were made.
class WildlifeHost : public Seam<WildlifeHost>
{
public:
    // Sets up a butterfly or bird the scene just made. False: the object is not wanted (the scene deletes it).
    // Default: true, nothing done.
    virtual bool SetUpActor(Object& actor);
};

extern template class Seam<WildlifeHost>;
