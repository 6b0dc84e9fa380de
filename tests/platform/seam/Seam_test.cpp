#include "platform/seam/Seam.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

// A question of a lower layer: the default answers "default".
class Greeter : public Seam<Greeter>
{
public:
    virtual std::string Name() const { return "default"; }
};

// An answer of a higher layer.
class NamedGreeter : public Greeter
{
public:
    explicit NamedGreeter(std::string ownName) : name(std::move(ownName)) {}
    std::string Name() const override { return name; }

private:
    std::string name;
};

// A question without a usable answer of its own: its default is a class of its own.
class Store : public Seam<Store, class MemoryStore>
{
public:
    virtual int Value() const = 0;
};

class MemoryStore : public Store
{
public:
    int Value() const override { return 7; }
};

class FixedStore : public Store
{
public:
    int Value() const override { return 1; }
};

std::string Current()
{
    return Greeter::Get().Name();
}

} // namespace

template class Seam<Greeter>;
template class Seam<Store, MemoryStore>;

TEST(SeamTest, TheDefaultAnswersUntilAHostIsInstalledAndInstallAnswersThePrevious)
{
    EXPECT_EQ(Current(), "default");
    Greeter& standard = Greeter::Get();
    NamedGreeter first("first");
    NamedGreeter second("second");
    EXPECT_EQ(Greeter::Install(&first), nullptr) << "the default is answered as none";
    EXPECT_EQ(Current(), "first");
    EXPECT_EQ(Greeter::Install(&second), &first);
    EXPECT_EQ(Greeter::Install(nullptr), &second);
    EXPECT_EQ(&Greeter::Get(), &standard) << "the default is the same object every time";
    // Installing the default itself is the same as installing nothing.
    EXPECT_EQ(Greeter::Install(&standard), nullptr);
    EXPECT_EQ(Greeter::Install(nullptr), nullptr);

    EXPECT_EQ(Store::Get().Value(), 7) << "the named default";
    FixedStore fixed;
    {
        ScopedInstall<Store> install(&fixed);
        EXPECT_EQ(Store::Get().Value(), 1);
    }
    EXPECT_EQ(Store::Get().Value(), 7);
}

TEST(SeamTest, AGuardPutsBackThePreviousHostAtTheEndOfItsScopeAndNested)
{
    NamedGreeter outer("outer");
    NamedGreeter inner("inner");
    {
        ScopedInstall<Greeter> first(&outer);
        EXPECT_EQ(Current(), "outer");
        {
            ScopedInstall<Greeter> second(&inner);
            EXPECT_EQ(Current(), "inner");
            {
                // A guard of no host installs the default for its scope.
                ScopedInstall<Greeter> none(nullptr);
                EXPECT_EQ(Current(), "default");
            }
            EXPECT_EQ(Current(), "inner");
        }
        EXPECT_EQ(Current(), "outer");
    }
    EXPECT_EQ(Current(), "default");
}

TEST(SeamTest, AGuardPutsBackThePreviousHostWhenAnExceptionLeavesItsScope)
{
    NamedGreeter outer("outer");
    NamedGreeter inner("inner");
    ScopedInstall<Greeter> first(&outer);
    EXPECT_THROW(
        {
            ScopedInstall<Greeter> second(&inner);
            EXPECT_EQ(Current(), "inner");
            throw std::runtime_error("left early");
        },
        std::runtime_error);
    EXPECT_EQ(Current(), "outer");
}

TEST(SeamTest, AnEmptyGuardInstallsLaterAndRestoresEarlyOnce)
{
    NamedGreeter one("one");
    NamedGreeter two("two");
    ScopedInstall<Greeter> member;
    EXPECT_EQ(Current(), "default") << "an empty guard installs nothing";
    member.Restore();
    EXPECT_EQ(Current(), "default");
    member.Install(&one);
    EXPECT_EQ(Current(), "one");
    // Installing again ends the guard's first installation: the previous host stays the one before it.
    member.Install(&two);
    EXPECT_EQ(Current(), "two");
    member.Restore();
    EXPECT_EQ(Current(), "default");
    member.Restore();
    EXPECT_EQ(Current(), "default") << "a second restore changes nothing";
}

TEST(SeamTest, AGuardThatEndsOutOfOrderLeavesTheLaterHostAndNeverPutsBackOneThatHasGone)
{
    NamedGreeter later("later");
    auto earlier = std::make_unique<NamedGreeter>("earlier");
    auto first = std::make_unique<ScopedInstall<Greeter>>(earlier.get());
    ScopedInstall<Greeter> second(&later);
    // The first guard and its host go while the second still holds the seam.
    first.reset();
    earlier.reset();
    EXPECT_EQ(Current(), "later");
    second.Restore();
    EXPECT_EQ(Current(), "default") << "what the first guard would have put back";
}
