#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/io/Resource.h"

// The tests of the owners of the services: what still stands as each watched thing ends. The test names the
// services it watches, in the order they should end, each with how to see that it still stands; the things that
// end note it, with the services standing at that moment.
class EndingOrder
{
public:
    void Watch(std::string name, std::function<bool()> standing) { watched.emplace_back(std::move(name), standing); }
    // The watched services still standing, in the order they were named ("a, b").
    std::string Standing() const
    {
        std::string text;
        for (const auto& [name, standing] : watched)
            if (standing())
                text += (text.empty() ? "" : ", ") + name;
        return text;
    }
    // "what: the services still standing".
    void Ended(const std::string& what) { ended.push_back(what + ": " + Standing()); }

    std::vector<std::string> ended;

private:
    std::vector<std::pair<std::string, std::function<bool()>>> watched;
};

// A resource that notes its end: it lives in the registries, so its end tells when they went (asking the registries
// whether they stand would make them again).
class EndingResource : public Resource
{
public:
    explicit EndingResource(EndingOrder& watching) : Resource("ending.jpg"), order(watching) { alive = true; }
    ~EndingResource() override
    {
        alive = false;
        order.Ended("resource");
    }
    void Load() override {}
    void Unload() override {}

    static inline bool alive = false;

private:
    EndingOrder& order;
};
