// Moving things from a script every frame allocates nothing on the C++ side:
// small values (vectors, colours, rects) live inside their userdata. Counted
// by a replacement operator new that counts only on this thread, while asked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"

namespace {
thread_local bool g_counting = false;
thread_local long g_news = 0;
}  // namespace

// Every form is replaced, so that each pair allocates and frees alike (the
// sanitizers check that new and delete match).
namespace {
void* Allocate(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
    if (g_counting) ++g_news;
    size = size ? size : 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new[](std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return OrThrow(Allocate(n, static_cast<std::size_t>(a))); }
void* operator new[](std::size_t n, std::align_val_t a) { return OrThrow(Allocate(n, static_cast<std::size_t>(a))); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace ardel {
namespace {

class ValueAllocationTest : public ::testing::Test {
public:
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;

    // operator new calls made by `code`, run as a function once warmed up
    // (its first calls may fill caches for good).
    long NewsDuring(const std::string& setup, const std::string& code) {
        env.Run<void>(setup + "\n_G.step = function(i) " + code + " end\nfor i = 1, 10 do step(i) end", "setup");
        env.Run<void>("collectgarbage()", "gc");
        g_news = 0;
        g_counting = true;
        env.Run<void>("for i = 1, 1000 do step(i) end collectgarbage()", "loop");
        g_counting = false;
        return g_news;
    }
};

constexpr const char* kNode = R"(
    local o = CS.SceneObject("sprite")
    o:AddComponent("RectNode")
    o:AddComponent("Image")
    node = o.transform
)";

TEST_F(ValueAllocationTest, MovingANodeWithNewVectorsAllocatesNothing) {
    struct Case {
        const char* what;
        const char* code;
        const char* want;  // the node's position and size after the calls
    } cases[] = {
        {"anchoredPosition = Vector2(...)", "node.anchoredPosition = CS.Vector2(i, i * 2)", "(1000, 2000) (100, 100)"},
        {"reading anchoredPosition", "local p = node.anchoredPosition; node.anchoredPosition = CS.Vector2(p.x + 1, p.y)",
         "(1010, 0) (100, 100)"},
        {"vector arithmetic", "node.anchoredPosition = CS.Vector2(i, 0) + CS.Vector2.one * 2", "(1002, 2) (100, 100)"},
        {"a size set again, a colour", "node.sizeDelta = CS.Vector2(32, 32); local c = CS.Color(1, 0.5, 0, i)",
         "(0, 0) (32, 32)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NewsDuring(kNode, c.code), 0);
        EXPECT_EQ(env.Run<std::string>("return tostring(node.anchoredPosition) .. ' ' .. tostring(node.sizeDelta)", "read"),
                  c.want);
    }
}

// The count is real: a call that does allocate is seen.
TEST_F(ValueAllocationTest, TheCounterSeesAllocations) {
    EXPECT_GT(NewsDuring(kNode, "local o = CS.SceneObject('x' .. i); CS.Object.DestroyImmediate(o)"), 0);
}

// Values held in their userdata stay values: changing a copy changes nothing,
// changing one through its fields keeps the rest.
TEST_F(ValueAllocationTest, InlineValuesBehaveAsValues) {
    EXPECT_EQ(env.Run<std::string>(std::string(kNode) + R"(
        local v = CS.Vector2(3, 4)
        node.anchoredPosition = v
        v.x = 100
        local p = node.anchoredPosition
        p.y = -1
        local w = CS.Vector2(1, 2)
        w:Set(5, 6)
        return tostring(node.anchoredPosition) .. " " .. tostring(v) .. " " .. tostring(p) .. " " .. tostring(w)
            .. " " .. tostring(v == CS.Vector2(100, 4)))",
                                   "values"),
              "(3, 4) (100, 4) (3, -1) (5, 6) true");
}

}  // namespace
}  // namespace ardel
