#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/document/objects/PlanIndex.h"

class Object;

// Objects the scene tells its dependents of in one message: its code kCode under the scene's class id, with this
// list's address as the second word. A whole open or paste, a commit of many objects and an update that changed many
// objects are told this way, so that each dependent hears once, not once an object. A dependent that cares
// about some objects only (a model about what it may stand on) asks for them under a key of its own (its class id):
// the first asker's filter picks them, and every later asker with that key gets the same list without walking the
// whole one again.
class ChangedObjects
{
public:
    // The message's code (the scene's codes 0 to 3 tell one object or none).
    static constexpr uint32_t kCode = 4;

    explicit ChangedObjects(std::vector<Object*> changed) : objects(std::move(changed)) {}

    // The objects, each once, in the order they changed.
    const std::vector<Object*>& GetObjects() const { return objects; }
    // The objects the filter admits, in the same order; the filter runs for the first asker of each key only.
    const std::vector<Object*>& Matching(int key, const std::function<bool(Object*)>& admits) const
    {
        return Match(key, admits).objects;
    }
    // The boxes in plan of the objects Matching gives under key, indexed for the first asker of the key.
    PlanIndex& PlanOfMatching(int key, const std::function<bool(Object*)>& admits) const
    {
        Matched& matched = Match(key, admits);
        if (!matched.plan)
            matched.plan = std::make_unique<PlanIndex>(matched.objects);
        return *matched.plan;
    }

private:
    struct Matched
    {
        int key;
        std::vector<Object*> objects;
        std::unique_ptr<PlanIndex> plan;
    };

    Matched& Match(int key, const std::function<bool(Object*)>& admits) const
    {
        for (Matched& known : matches)
            if (known.key == key)
                return known;
        std::vector<Object*> matched;
        for (Object* object : objects)
            if (admits(object))
                matched.push_back(object);
        matches.push_back(Matched{key, std::move(matched), nullptr});
        return matches.back();
    }

    std::vector<Object*> objects;
    // A deque: an answer stays where it is while later keys are added.
    mutable std::deque<Matched> matches;
};
