/*
 * Checks HookSlot, which holds a current value over a fallback: Override returns a Scoped guard
 * that puts the previous value back when destroyed, Set replaces the value until changed again,
 * Keep returns a guard that undoes Set, and an optional callback runs on each change.
 */
#include "platform/HookSlot.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

struct Backend
{
    int id;
};

// Counts calls of the change callback; since it is a global, the test sets it to 0 before use.
int changes = 0;

} // namespace

TEST(HookSlot, NestedOverridesRestoreInReverseOrderThenTheFallback)
{
    HookSlot<std::function<int()>> slot([] { return 0; });
    {
        auto outer = slot.Override([] { return 1; });
        EXPECT_EQ(slot.Call(), 1);
        {
            auto inner = slot.Override([] { return 2; });
            EXPECT_EQ(slot.Call(), 2);
            EXPECT_EQ(slot.Get()(), 2);
        }
        EXPECT_EQ(slot.Call(), 1);
    }
    EXPECT_EQ(slot.Call(), 0);

    // What Set() installed before an override comes back after it.
    slot.Set([] { return 5; });
    {
        // An empty std::function override makes Call run the fallback, yet the value Set installed
        // comes back once the guard ends.
        auto scoped = slot.Override({});
        EXPECT_EQ(slot.Call(), 0) << "an empty override shows the fallback";
    }
    EXPECT_EQ(slot.Call(), 5);
    slot.Set({});
    EXPECT_EQ(slot.Call(), 0);

    // Keep() undoes what Set() installs while it lives.
    {
        auto kept = slot.Keep();
        slot.Set([] { return 7; });
        EXPECT_EQ(slot.Call(), 7);
    }
    EXPECT_EQ(slot.Call(), 0);
}

TEST(HookSlot, AMovedOverrideRestoresOnce)
{
    HookSlot<std::function<int()>> slot([] { return 0; });
    std::optional<HookSlot<std::function<int()>>::Scoped> kept;
    {
        auto scoped = slot.Override([] { return 1; });
        // The moved-from guard must restore nothing when it is destroyed, or the override would
        // end here instead of at kept.reset().
        kept.emplace(std::move(scoped));
    }
    EXPECT_EQ(slot.Call(), 1);
    kept.reset();
    EXPECT_EQ(slot.Call(), 0);
}

TEST(HookSlot, ABackendPointerFallsBackAndReportsEveryChange)
{
    Backend fallback{0};
    Backend first{1};
    Backend second{2};
    changes = 0;
    HookSlot<Backend *> slot(&fallback, [] { ++changes; });
    EXPECT_EQ(slot.Get(), &fallback);
    {
        auto outer = slot.Override(&first);
        {
            auto inner = slot.Override(&second);
            EXPECT_EQ(slot.Get(), &second);
        }
        EXPECT_EQ(slot.Get(), &first);
    }
    EXPECT_EQ(slot.Get(), &fallback);
    // Two overrides and their two restores make four changes.
    EXPECT_EQ(changes, 4);

    // With a null fallback, Set(nullptr) leaves Get returning null.
    HookSlot<Backend *> none(nullptr);
    none.Set(&first);
    EXPECT_EQ(none.Get(), &first);
    none.Set(nullptr);
    EXPECT_EQ(none.Get(), nullptr);
}
