/*
 * Checks how render items are queued, sorted, drawn and freed through the one RenderList that the
 * contexts share. The items write their draws and deletions into a journal, so comparing its lines
 * shows both order and ownership. AddRenderItem hands an item over and the flush deletes it after
 * its draw; AddKeptRenderItem only lends one, which must live until it is drawn or taken back. The
 * fixture requires an empty list and resets it afterwards, since leftovers would reach the next
 * test.
 */
#include "engine/render/RenderItem.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "support/FatalError.h"

namespace {

using testing::ElementsAre;

// Global, so that destructors can write to it at any time. Items on a test's stack still add their
// "delete" line when the test body ends, so SetUp clears it.
std::vector<std::string> journal;

// An item that writes "draw <name>" and "delete <name>" into the journal and
// runs an optional action while it draws.
class JournalItem : public RenderItem
{
public:
    JournalItem(std::string itemName, float key, std::function<void(DrawContext&)> onDraw = {})
        : name(std::move(itemName)), action(std::move(onDraw))
    {
        sortKey = key;
    }
    // The virtual destructor is reached through the list's RenderItem pointer too, so the line
    // marks the moment of deletion.
    ~JournalItem() override { journal.push_back("delete " + name); }
    void Draw(DrawContext& context) override
    {
        // Written before the action runs, so lines from nested draws come after it.
        journal.push_back("draw " + name);
        drawnWith = &context;
        if (action)
            action(context);
    }

    std::string name;
    std::function<void(DrawContext&)> action;
    // Static, because the flush has deleted the item by the time the test reads this.
    static inline DrawContext* drawnWith = nullptr;
};

class RenderItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CurrentDevice, nullptr); // contexts here draw without a device
        ASSERT_EQ(RenderList::Get().items.GetCount(), 0);
        journal.clear();
    }
    void TearDown() override
    {
        RenderList::Get().Clear();
        // While the flag is set, a flush returns at once and added items are drawn immediately, so
        // a flag left on would change the following tests.
        RenderList::Get().flushing = false;
    }

    DrawContext context{ViewMatrix(), Matrix(), ScreenRect(0, 0, 64, 64)};
};

TEST_F(RenderItemTest, LargerKeysAreDrawnAndDeletedFirstWhateverTheQueueOrder)
{
    for (bool fiveFirst : {true, false}) {
        journal.clear();
        if (fiveFirst) {
            context.AddRenderItem(std::make_unique<JournalItem>("5", 5.0f));
            context.AddRenderItem(std::make_unique<JournalItem>("2", 2.0f));
        } else {
            context.AddRenderItem(std::make_unique<JournalItem>("2", 2.0f));
            context.AddRenderItem(std::make_unique<JournalItem>("5", 5.0f));
        }
        EXPECT_EQ(RenderList::Get().items.GetCount(), 2);
        EXPECT_TRUE(journal.empty());
        context.FlushRenderItems();
        // Each item is deleted right after its own draw, not together with the others at the end.
        EXPECT_THAT(journal, ElementsAre("draw 5", "delete 5", "draw 2", "delete 2"));
        EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
        EXPECT_FALSE(RenderList::Get().flushing);
    }
}

TEST_F(RenderItemTest, ItemsAreDrawnWithTheFlushingContext)
{
    // Both contexts use the same list, so an item added through one can be drawn by the other.
    DrawContext other(ViewMatrix(), Matrix(), ScreenRect(0, 0, 8, 8));
    other.AddRenderItem(std::make_unique<JournalItem>("a", 1.0f));
    context.FlushRenderItems();
    EXPECT_EQ(JournalItem::drawnWith, &context);
}

TEST_F(RenderItemTest, AnItemQueuedDuringAFlushIsDrawnAtOnce)
{
    int queuedWhileDrawing = -1;
    context.AddRenderItem(std::make_unique<JournalItem>("outer", 1.0f, [&](DrawContext& flushing) {
        // A key of 100 would sort first in a queue, but during a flush the key plays no part: the
        // item is drawn and deleted before AddRenderItem returns, ahead of "outer continues".
        flushing.AddRenderItem(std::make_unique<JournalItem>("inner", 100.0f));
        queuedWhileDrawing = RenderList::Get().items.GetCount();
        journal.push_back("outer continues");
    }));
    context.AddRenderItem(std::make_unique<JournalItem>("last", 0.0f));
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw outer", "draw inner", "delete inner", "outer continues", "delete outer",
                                     "draw last", "delete last"));
    EXPECT_EQ(queuedWhileDrawing, 2); // never added: only the two queued before the flush
}

TEST_F(RenderItemTest, AFlushFromInsideAFlushReturnsAtOnce)
{
    context.AddRenderItem(std::make_unique<JournalItem>("b", 2.0f, [](DrawContext& flushing) {
        // If this call did any work, "draw a" would appear before "nested flush returned".
        flushing.FlushRenderItems();
        journal.push_back("nested flush returned");
    }));
    context.AddRenderItem(std::make_unique<JournalItem>("a", 1.0f));
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw b", "nested flush returned", "delete b", "draw a", "delete a"));
}

TEST_F(RenderItemTest, EntriesPutBehindTheListDuringAFlushAreDrawnInTheSameFlush)
{
    // Adds to the list directly, past AddRenderItem with its draw at once. The flush has to look
    // at the list again after each draw to find the new entry, and it deletes it like a queued
    // one.
    context.AddRenderItem(std::make_unique<JournalItem>(
        "first", 1.0f, [](DrawContext&) { RenderList::Get().items.Add(new JournalItem("behind", 7.0f)); }));
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw first", "delete first", "draw behind", "delete behind"));
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

TEST_F(RenderItemTest, KeysThatAreNotNumbersKeepTheSortSound)
{
    // Many items, some with NaN keys: each is drawn exactly once, the numbers
    // from largest to smallest, the NaN keys last.
    const float nan = std::nanf("");
    // All ordered comparisons with NaN are false, so a plain "less than" would treat NaN as equal
    // to both 1 and 9, which is no consistent order for a sort.
    const float keys[] = {3, nan, 1, 4, 1, nan, 5, 9, 2, 6, nan, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3};
    for (size_t i = 0; i < std::size(keys); ++i)
        context.AddRenderItem(std::make_unique<JournalItem>(std::to_string(i), keys[i]));
    context.FlushRenderItems();

    std::vector<float> drawnKeys;
    for (const std::string& line : journal) {
        if (line.rfind("draw ", 0) == 0)
            drawnKeys.push_back(keys[std::stoul(line.substr(5))]);
    }
    ASSERT_EQ(drawnKeys.size(), std::size(keys));
    // One draw and one delete line for each of the 28 items makes 56.
    EXPECT_EQ(journal.size(), 2 * std::size(keys));
    for (size_t i = 0; i + 1 < drawnKeys.size(); ++i) {
        // Once a NaN has been drawn, only NaN keys may follow. A number followed by NaN needs no
        // check.
        if (std::isnan(drawnKeys[i])) {
            EXPECT_TRUE(std::isnan(drawnKeys[i + 1])) << i;
        } else if (!std::isnan(drawnKeys[i + 1])) {
            EXPECT_GE(drawnKeys[i], drawnKeys[i + 1]) << i;
        }
    }
    EXPECT_TRUE(std::isnan(drawnKeys.back()));
}

TEST_F(RenderItemTest, CompareForSortOrdersByKey)
{
    JournalItem a("a", 1.0f);
    JournalItem b("b", 2.0f);
    JournalItem c("c", 2.0f);
    JournalItem n("n", std::nanf(""));
    EXPECT_EQ(RenderItem::CompareForSort(&a, &b), -1);
    EXPECT_EQ(RenderItem::CompareForSort(&b, &a), 1);
    EXPECT_EQ(RenderItem::CompareForSort(&b, &c), 0);
    // NaN ranks below the numbers and equal to itself, which gives the sort a consistent order and
    // puts such items last in a flush.
    EXPECT_EQ(RenderItem::CompareForSort(&n, &a), -1);
    EXPECT_EQ(RenderItem::CompareForSort(&a, &n), 1);
    EXPECT_EQ(RenderItem::CompareForSort(&n, &n), 0);
}

TEST_F(RenderItemTest, AFlushLeftByAFatalErrorLeavesTheListUsable)
{
    context.AddRenderItem(
        std::make_unique<JournalItem>("fails", 3.0f, [](DrawContext&) { throw FatalError("draw failed"); }));
    context.AddRenderItem(std::make_unique<JournalItem>("far", 9.0f));
    context.AddRenderItem(std::make_unique<JournalItem>("near", 1.0f));
    EXPECT_THROW(context.FlushRenderItems(), FatalError);
    // The order is 9, 3, 1. The failing item is deleted although its draw threw, so the next flush
    // does not run into it again.
    EXPECT_THAT(journal, ElementsAre("draw far", "delete far", "draw fails", "delete fails"));
    EXPECT_FALSE(RenderList::Get().flushing);
    // The item after the failing one stays queued for the next flush.
    ASSERT_EQ(RenderList::Get().items.GetCount(), 1);

    journal.clear();
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw near", "delete near"));
}

TEST_F(RenderItemTest, EmptyFlushAndNullItemsDoNothing)
{
    // A null item is dropped when it is added, so a flush never meets one.
    context.AddRenderItem(nullptr);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    context.FlushRenderItems();
    EXPECT_FALSE(RenderList::Get().flushing);
    EXPECT_TRUE(journal.empty());
    // The list deletes no item on its own: a flush deletes what it draws.
    EXPECT_FALSE(RenderList::Get().items.OwnsElements());
}

TEST_F(RenderItemTest, LentItemsAreDrawnInKeyOrderAndNeverDeleted)
{
    JournalItem kept("kept", 5.0f);
    // The second round shows that an item can be lent again once a flush has given it back.
    for (int frame = 0; frame < 2; ++frame) {
        journal.clear();
        context.AddRenderItem(std::make_unique<JournalItem>("far", 9.0f));
        EXPECT_TRUE(context.AddKeptRenderItem(kept));
        EXPECT_TRUE(kept.IsLent());
        context.AddRenderItem(std::make_unique<JournalItem>("near", 1.0f));
        context.FlushRenderItems();
        EXPECT_THAT(journal, ElementsAre("draw far", "delete far", "draw kept", "draw near", "delete near"));
        EXPECT_FALSE(kept.IsLent());
        EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    }
}

TEST_F(RenderItemTest, ALentItemIsQueuedOnceAndDrawnAtOnceDuringAFlush)
{
    JournalItem kept("kept", 5.0f);
    EXPECT_TRUE(context.AddKeptRenderItem(kept));
    // The second add is refused; two entries for one item would draw it twice.
    EXPECT_FALSE(context.AddKeptRenderItem(kept));
    EXPECT_EQ(RenderList::Get().items.GetCount(), 1);
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw kept"));

    journal.clear();
    JournalItem inner("inner", 1.0f);
    context.AddRenderItem(std::make_unique<JournalItem>("outer", 2.0f, [&](DrawContext& flushing) {
        // During a flush a lent item is drawn before the call returns, so it is not lent any more
        // afterwards. The result is still true because it was drawn.
        EXPECT_TRUE(flushing.AddKeptRenderItem(inner));
        journal.push_back("outer continues");
    }));
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("draw outer", "draw inner", "outer continues", "delete outer"));
    EXPECT_FALSE(inner.IsLent());
}

TEST_F(RenderItemTest, ALentItemTakenBackIsNotDrawn)
{
    // Taken back before the flush, and during it before its turn.
    auto early = std::make_unique<JournalItem>("early", 3.0f);
    auto late = std::make_unique<JournalItem>("late", 1.0f);
    context.AddKeptRenderItem(*early);
    context.AddKeptRenderItem(*late);
    RenderList::Get().Remove(*early);
    EXPECT_FALSE(early->IsLent());
    EXPECT_EQ(RenderList::Get().items.GetCount(), 1);
    early.reset();
    // Key 9 sorts before late's 1, so this action runs while late is still waiting for its turn.
    // Its reset happens inside the draw, which is why "delete late" comes before "delete first".
    context.AddRenderItem(std::make_unique<JournalItem>("first", 9.0f, [&](DrawContext&) {
        RenderList::Get().Remove(*late);
        late.reset();
    }));
    context.FlushRenderItems();
    EXPECT_THAT(journal, ElementsAre("delete early", "draw first", "delete late", "delete first"));
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
    // Taking back an item that is not queued does nothing.
    JournalItem never("never", 1.0f);
    RenderList::Get().Remove(never);
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

TEST_F(RenderItemTest, ClearingTheListDeletesOnlyTheItemsItOwns)
{
    JournalItem kept("kept", 5.0f);
    context.AddKeptRenderItem(kept);
    context.AddRenderItem(std::make_unique<JournalItem>("owned", 1.0f));
    // The lent item leaves the list without being deleted and loses its lent mark, so its owner
    // can lend it again.
    RenderList::Get().Clear();
    EXPECT_THAT(journal, ElementsAre("delete owned"));
    EXPECT_FALSE(kept.IsLent());
    EXPECT_EQ(RenderList::Get().items.GetCount(), 0);
}

} // namespace
