// Object handles read empty once their object is destroyed or gone, and
// every object has its own instance id.
#include <gtest/gtest.h>

#include "engine/scene/object.h"

namespace ardel::engine {
namespace {

struct Thing : Object {
    using Object::MarkDestroyed;
    using Object::Object;
};

TEST(HandleTest, ReadsEmptyOnceTheObjectIsDestroyed) {
    Handle<Thing> handle;
    {
        Thing thing("a");
        handle = Handle<Thing>(&thing);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->name(), "a");
        Handle<Thing> copy = handle;
        thing.MarkDestroyed();
        EXPECT_FALSE(copy);
        EXPECT_EQ(copy, handle);
    }
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
}

TEST(HandleTest, InstanceIdsAreUnique) {
    Thing a, b;
    EXPECT_NE(a.instance_id(), b.instance_id());
}

}  // namespace
}  // namespace ardel::engine
