// The registrar run from several threads at once: one of them runs it, the
// others wait for it and then see its classes.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bridge/binding.h"

namespace ardel::lua {
namespace {

struct LazyThreaded {
    int Seven() const { return 7; }
};

int g_fills = 0;

void FillLazy() {
    ++g_fills;
    Class<LazyThreaded>("LazyThreads.Thing").Method("Seven", &LazyThreaded::Seven);
}

TEST(RegistrarThreadsTest, ThreadsAskingAtOnceRunTheRegistrarOnce) {
    SetRegistrar(&FillLazy);
    std::vector<std::thread> threads;
    std::vector<const ClassInfo*> found(4, nullptr);
    for (std::size_t i = 0; i < found.size(); ++i) {
        threads.emplace_back([&found, i] { found[i] = FindClass("LazyThreads.Thing"); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_fills, 1);
    for (const ClassInfo* info : found) EXPECT_NE(info, nullptr);
    SetRegistrar(nullptr);
}

}  // namespace
}  // namespace ardel::lua
