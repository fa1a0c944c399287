// The small values as scripts use them: operators in both operand orders,
// the common functions, rays and bounds.
#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"

namespace ardel {
namespace {

// Evaluates Lua expressions over vectors, colours, rotations, rects, rays and bounds and compares
// the printed results with values worked out by hand. One test runs a table of single expressions,
// one chains rotations and box queries, and the last expects senseless operand pairs to throw. No
// scene objects are made and the engine is not ticked.
class ValuesLuaTest : public ::testing::Test {
public:
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "values"); }
};

TEST_F(ValuesLuaTest, ExpressionsGiveWhatTheAlgebraSays) {
    // Some rows fix edge cases. A zero vector normalizes to zero, Lerp stops at t = 1 where
    // LerpUnclamped runs on to (20, 40), and a number times a colour scales alpha too. Rays
    // normalize their direction, so (0, 0, 5) at distance 2 gives (0, 0, 2). Bounds take a full
    // size, so (2, 4, 6) around zero reaches to (1, 2, 3).
    struct Case {
        // Pasted behind "local v =", so it has to be a single expression.
        const char* expr;
        const char* want;
    } cases[] = {
        {"CS.Vector3(1, 2, 3) * 2 + CS.Vector3.up", "(2, 5, 6)"},
        {"2 * CS.Vector3(1, 2, 3) - CS.Vector3.one", "(1, 3, 5)"},
        {"-CS.Vector2(1, -2) / 2", "(-0.5, 1)"},
        {"CS.Vector2(3, 4).magnitude", "5"},
        {"CS.Vector2(3, 4).normalized", "(0.6, 0.8)"},
        {"CS.Vector3.zero.normalized", "(0, 0, 0)"},
        {"CS.Vector3.Cross(CS.Vector3.right, CS.Vector3.up)", "(0, 0, 1)"},
        {"CS.Vector3.Dot(CS.Vector3(1, 2, 3), CS.Vector3(4, 5, 6))", "32"},
        {"CS.Vector3.Angle(CS.Vector3.right, CS.Vector3.up)", "90"},
        {"CS.Vector2.Lerp(CS.Vector2(0, 0), CS.Vector2(10, 20), 2)", "(10, 20)"},
        {"CS.Vector2.LerpUnclamped(CS.Vector2(0, 0), CS.Vector2(10, 20), 2)", "(20, 40)"},
        {"CS.Vector4(1, 2, 3, 4) + CS.Vector4.one", "(2, 3, 4, 5)"},
        {"CS.Vector3(1, 2, 3) == CS.Vector3(1, 2, 3)", "true"},
        {"CS.Vector3(1, 2, 3) == CS.Vector3(1, 2, 4)", "false"},
        {"CS.Color(1, 0.5, 0, 1) * 0.5", "RGBA(0.5, 0.25, 0, 0.5)"},
        {"CS.Color.red * CS.Color(0.5, 1, 1, 1)", "RGBA(0.5, 0, 0, 1)"},
        {"CS.Color.Lerp(CS.Color.black, CS.Color.white, 0.25)", "RGBA(0.25, 0.25, 0.25, 1)"},
        {"CS.Rect(1, 2, 3, 4).center", "(2.5, 4)"},
        {"CS.Quaternion.identity * CS.Quaternion.Euler(0, 90, 0) == CS.Quaternion.Euler(CS.Vector3(0, 90, 0))", "true"},
        {"CS.Quaternion.Angle(CS.Quaternion.identity, CS.Quaternion.AngleAxis(30, CS.Vector3.forward))", "30"},
        {"CS.Ray(CS.Vector3.zero, CS.Vector3(0, 0, 5)):GetPoint(2)", "(0, 0, 2)"},
        {"CS.Ray2D(CS.Vector2.zero, CS.Vector2(3, 0)).direction", "(1, 0)"},
        {"CS.Bounds(CS.Vector3.zero, CS.Vector3(2, 4, 6)).max", "(1, 2, 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        // Rounded, so a float's last bits do not decide the text.
        EXPECT_EQ(Run(std::string("local v = ") + c.expr + R"(
            if type(v) == "number" then return tostring(math.floor(v * 1e4 + 0.5) / 1e4) end
            return tostring(v))"),
                  c.want);
    }
}

TEST_F(ValuesLuaTest, RotationsAndBoundsQueries) {
    // A quarter turn about up takes forward to right, so v is (1, 0, 0), the inverse brings z back
    // to 1, and half the turn is 45 degrees. The box reaches from -1 to 1, so the ray from x = -5
    // enters after 4, while the one at y = 3 passes above. Encapsulate moves only max.x, from 1 to
    // 3; that is why (2.5, 0, 0) is inside and (9, 9, 0) is clamped to (3, 1, 0).
    EXPECT_EQ(Run(R"(
        local q = CS.Quaternion.AngleAxis(90, CS.Vector3.up)
        local v = q * CS.Vector3.forward
        local back = CS.Quaternion.Inverse(q) * v
        local half = CS.Quaternion.Slerp(CS.Quaternion.identity, q, 0.5)
        local function r(x) return math.floor(x * 1000 + 0.5) / 1000 end
        local b = CS.Bounds(CS.Vector3.zero, CS.Vector3(2, 2, 2))
        local hit, d = b:IntersectRay(CS.Ray(CS.Vector3(-5, 0, 0), CS.Vector3.right))
        local miss = b:IntersectRay(CS.Ray(CS.Vector3(-5, 3, 0), CS.Vector3.right))
        b:Encapsulate(CS.Vector3(3, 0, 0))
        return table.concat({ r(v.x), r(v.z), r(back.z), r(CS.Quaternion.Angle(CS.Quaternion.identity, half)),
            tostring(hit), r(d), tostring(miss), tostring(b.min), tostring(b.max), tostring(b:Contains(CS.Vector3(2.5, 0, 0))),
            tostring(b:ClosestPoint(CS.Vector3(9, 9, 0))) }, " "))"),
              "1 0 1 45 true 4 false (-1, -1, -1) (3, 1, 1) true (3, 1, 0)");
}

TEST_F(ValuesLuaTest, WrongOperandsAreScriptErrors) {
    // Two colours may be multiplied, as the table above shows, but not divided, and two vectors
    // have no product under *.
    for (const char* code : {"return CS.Vector3.one + 1", "return CS.Vector3.one * CS.Vector3.one", "return CS.Color.red / CS.Color.red"}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(env.Run<std::string>(code, "values"), std::exception);
    }
}

}  // namespace
}  // namespace ardel
