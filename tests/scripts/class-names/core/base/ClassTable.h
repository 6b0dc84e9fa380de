#pragma once

// A class table that scripts/check-class-names must refuse: its variables are not its rows.
struct ClassIds
{
    static inline int Control = 0;
    static inline int Object = 0;
    static inline int Group = 0;
    static inline int Fence = 0;
    static inline int Hedge = 0;
    static inline int Deck = 0;
    static inline int Patio = 0;
};

class ClassTable
{
public:
    static constexpr int kClassCount = 7;
};
