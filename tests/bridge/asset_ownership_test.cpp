// Ownership at the script boundary, in the bridge itself: assets travel
// strongly whatever form a binding hands them out in, scene objects weakly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/binding.h"
#include "bridge/lua_env.h"
#include "engine/assets/assets.h"

namespace ardel::lua {
namespace {

class Picture : public engine::Asset {
public:
    explicit Picture(std::string name, int size = 4) : Asset(std::move(name)), m_size(size) {}
    engine::AssetKind kind() const override { return engine::AssetKind::Texture; }
    int size() const { return m_size; }

private:
    int m_size;
};

class Icon final : public Picture {
public:
    using Picture::Picture;
};

class Thing : public engine::Object {
public:
    using engine::Object::MarkDestroyed;
    using engine::Object::Object;
};

// What bindings hand out and take: every form of an asset.
struct Gallery {
    static inline std::shared_ptr<Picture> shared;
    static inline std::shared_ptr<Icon> icon;
    static inline Thing* thing = nullptr;
};

void Register() {
    static const bool once = [] {
        Class<Picture>("Test.Picture").Property("size", [](const Picture& p) { return p.size(); });
        Class<Icon>("Test.Icon").Base<Picture>();
        Class<Thing>("Test.Thing").Property("name", [](const Thing& t) { return t.name(); });
        Class<Gallery>("Test.Gallery")
            // The return forms.
            .Static("Shared", [] { return Gallery::shared; })
            .Static("Raw", [] { return Gallery::shared.get(); })
            .Static("Handle", [] { return engine::Handle<Picture>(Gallery::shared.get()); })
            .Static("AsAsset", [] { return std::static_pointer_cast<engine::Asset>(Gallery::shared); })
            .Static("Icon", [] { return Gallery::icon; })
            .Static("Thing", [] { return Gallery::thing; })
            // The parameter forms.
            .Static("ByRef", [](const Picture& p) { return p.size(); })
            .Static("ByPointer", [](Picture* p) { return p ? p->size() : -1; })
            .Static("ByHandle", [](engine::Handle<Picture> p) { return p ? p->size() : -1; })
            .Static("ByShared", [](std::shared_ptr<Picture> p) { return p ? p->size() : -1; })
            .Static("ByAsset", [](std::shared_ptr<engine::Asset> a) { return a ? a->name() : std::string("nil"); })
            .Static("IconOnly", [](const Icon& i) { return i.size(); })
            // Overloads are picked by the same type checks.
            .Static("Which", [](const Picture&) { return std::string("picture"); })
            .Static("Which", [](const Thing&) { return std::string("thing"); })
            .Static("Which", [](const std::string&) { return std::string("string"); })
            .Static("Keep", [](std::shared_ptr<Picture> p) { Gallery::shared = std::move(p); });
        return true;
    }();
    (void)once;
}

class AssetOwnershipTest : public ::testing::Test {
protected:
    AssetOwnershipTest() : env((Register(), LuaEnv())) {
        Gallery::shared = std::make_shared<Picture>("pic", 7);
        Gallery::icon = std::make_shared<Icon>("icon", 3);
    }
    ~AssetOwnershipTest() override {
        Gallery::shared.reset();
        Gallery::icon.reset();
        Gallery::thing = nullptr;
    }
    template <class R = std::string>
    R Run(const std::string& code) {
        return env.Run<R>(code, "b");
    }
    std::string ErrorOf(const std::string& code) {
        try {
            env.Run(code, "b");
        } catch (const LuaError& e) {
            return e.what();
        }
        return "no error";
    }
    LuaEnv env;
};

TEST_F(AssetOwnershipTest, EveryReturnFormGivesOneUserdataThatEveryParameterFormTakes) {
    Run<void>(R"(
        local G = CS.Test.Gallery
        forms = { G.Shared(), G.Raw(), G.Handle(), G.AsAsset() }
    )");
    EXPECT_TRUE(Run<bool>("for i = 2, #forms do if not rawequal(forms[1], forms[i]) then return false end end return #forms == 4"));
    EXPECT_EQ(Run<int>("return CS.Test.Gallery.Shared().size"), 7) << "pushed through its base type, it keeps its own class";
    const char* params[] = {"ByRef", "ByPointer", "ByHandle", "ByShared"};
    for (const char* p : params) {
        for (int form = 1; form <= 4; ++form) {
            EXPECT_EQ(Run<int>(std::string("return CS.Test.Gallery.") + p + "(forms[" + std::to_string(form) + "])"), 7)
                << p << " with form " << form;
        }
    }
    EXPECT_EQ(Run("return CS.Test.Gallery.ByAsset(forms[3])"), "pic");
    EXPECT_EQ(Run<int>("return CS.Test.Gallery.ByRef(CS.Test.Gallery.Icon())"), 3) << "a derived asset passes as its base";
    EXPECT_EQ(Run("local G = CS.Test.Gallery return G.Which(forms[2]) .. ' ' .. G.Which(G.Icon()) .. ' ' .. G.Which('x')"),
              "picture picture string");
    // Taken back as a shared pointer, it shares the userdata's ownership.
    Run<void>("CS.Test.Gallery.Keep(forms[1])");
    auto back = env.Run<std::shared_ptr<Picture>>("return forms[4]", "b");
    EXPECT_EQ(back, Gallery::shared);
}

TEST_F(AssetOwnershipTest, WrongValuesAreRefusedNamingWhatWasExpected) {
    Thing thing("t");
    Gallery::thing = &thing;
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"CS.Test.Gallery.ByRef(CS.Test.Gallery.Thing())", "b:1: bad argument #1 to 'ByRef' (Test.Picture expected, got Test.Thing)"},
        {"CS.Test.Gallery.ByShared(CS.Test.Gallery.Thing())", "b:1: bad argument #1 to 'ByShared' (Test.Picture expected, got Test.Thing)"},
        {"CS.Test.Gallery.ByShared(5)", "b:1: bad argument #1 to 'ByShared' (Test.Picture expected, got number)"},
        {"CS.Test.Gallery.IconOnly(CS.Test.Gallery.Shared())", "b:1: bad argument #1 to 'IconOnly' (Test.Icon expected, got Test.Picture)"},
        {"CS.Test.Gallery.Which(true)", "b:1: no overload of 'Which' takes (boolean); it takes (CS.Test.Picture), (CS.Test.Thing) or (string)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.expected) << c.code;
    EXPECT_EQ(Run("return CS.Test.Gallery.Which(CS.Test.Gallery.Thing())"), "thing");
    EXPECT_EQ(Run<int>("return CS.Test.Gallery.ByShared(nil) + CS.Test.Gallery.ByHandle(nil)"), -2);
}

TEST_F(AssetOwnershipTest, ScriptsKeepAssetsAliveAndLetThemGo) {
    engine::AssetStore::ReleaseUnused();  // what earlier tests left
    std::weak_ptr<Picture> weak = Gallery::shared;
    Run<void>("held = CS.Test.Gallery.Raw()");  // even a raw pointer return pins it
    Gallery::shared.reset();
    env.FullGC();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(Run<int>("return held.size"), 7);
    // The asset store sees the script's hold as a use.
    engine::AssetStore::Add(weak.lock());
    EXPECT_EQ(engine::AssetStore::ReleaseUnused(), 0u);
    EXPECT_EQ(Run<int>("return held.size"), 7);
    Run<void>("held = nil");
    env.FullGC();
    EXPECT_EQ(engine::AssetStore::ReleaseUnused(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(AssetOwnershipTest, ExplicitlyDestroyedAssetsAndSceneObjectsReadAsDestroyed) {
    Run<void>("pic = CS.Test.Gallery.Shared()");
    Gallery::shared->DestroyAsset();  // an unloaded bundle's asset, say
    EXPECT_EQ(ErrorOf("return pic.size"), "b:1: attempt to access 'size' on a destroyed object");
    EXPECT_EQ(Run<int>("return CS.Test.Gallery.ByShared(pic) + CS.Test.Gallery.ByPointer(pic)"), -2)
        << "a destroyed asset arrives as null";
    EXPECT_TRUE(Run<bool>("return CS.Test.Gallery.Shared() == nil"));

    auto thing = std::make_unique<Thing>("weak");
    Gallery::thing = thing.get();
    Run<void>("thing = CS.Test.Gallery.Thing()");
    thing.reset();  // a script's reference never keeps a scene object
    Gallery::thing = nullptr;
    EXPECT_EQ(ErrorOf("return thing.name"), "b:1: attempt to access 'name' on a destroyed object");
}

TEST_F(AssetOwnershipTest, AnAssetNoSharedPointerOwnsCannotBeHandedToScripts) {
    Picture local("stack");
    env.Globals().Set("p", engine::Handle<Picture>(Gallery::shared.get()));
    EXPECT_THROW(env.Globals().Set("q", &local), std::logic_error);
}

}  // namespace
}  // namespace ardel::lua
