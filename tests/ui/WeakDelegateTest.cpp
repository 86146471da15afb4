/*
 * Checks that a WeakDelegate to a QObject-derived listener reads as null once that object is
 * destroyed. One to a plain listener keeps its pointer, and assigning a new target replaces the
 * old one.
 */
#include "platform/ui/WeakDelegate.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Listener {
    virtual ~Listener() = default;
    virtual void heard() = 0;
};

struct ObjectListener : QObject, Listener {
    void heard() override {}
};

struct PlainListener : Listener {
    void heard() override {}
};

TEST(WeakDelegate, AnObjectDelegateReadsAsNullOnceDestroyedAPlainOneAsSet)
{
    auto object = std::make_unique<ObjectListener>();
    PlainListener plain;
    WeakDelegate<Listener> toObject = object.get();
    WeakDelegate<Listener> toPlain = &plain;
    WeakDelegate<Listener> none;
    EXPECT_EQ(toObject.get(), object.get());
    EXPECT_EQ(toPlain.get(), &plain);
    EXPECT_FALSE(none);

    // Only the QObject listener is destroyed here; toPlain still points at the live plain
    // listener.
    object.reset();
    EXPECT_EQ(toObject.get(), nullptr);
    EXPECT_FALSE(toObject);
    EXPECT_EQ(toPlain.get(), &plain);

    // Reassigning forgets the old guard.
    toObject = &plain;
    EXPECT_EQ(toObject.get(), &plain);
    toPlain = nullptr;
    EXPECT_FALSE(toPlain);
}

} // namespace
