// Script bindings of the small values. They are copies: changing a vector
// read from a transform changes nothing until it is assigned back.
//   local v = CS.Vector3(1, 2, 3) * 2 + CS.Vector3.up
//   print(v, v.magnitude, CS.Vector3.Dot(v, CS.Vector3.right), v == CS.Vector3(2, 5, 6))
//   local q = CS.Quaternion.AngleAxis(90, CS.Vector3.up); print(q * CS.Vector3.forward)
#include <fmt/format.h>

#include <memory>
#include <tuple>

#include "bridge/binding.h"
#include "bridge/values_lua.h"
#include "engine/base/vector_math.h"

namespace ardel::lua {

using namespace engine;

namespace {

// Made by value: small values live inside their userdata (no C++ allocation).
template <class V>
V Make(V v) {
    // Returns its argument by value, which is the whole point: the constructor lambdas below hand
    // Class a V and not a shared_ptr. The constructors in this file all pass through here, so it
    // is the one place to look at if the way values are made has to change.
    return v;
}

// The arithmetic every vector shares: + - * / unary minus == tostring,
// magnitudes and the common statics.
template <class V>
void VectorCommon(Class<V>& c) {
    // Fills in the part that does not depend on the number of components. V needs the operators +
    // - * / and ==, plus Magnitude, Dot, Normalized, Distance and the two Lerps. __tostring is
    // left to each caller, because the components to print differ. __mul is bound twice, so both v
    // * 2 and 2 * v work; division exists only as vector by number. normalized returns a new
    // vector, while Normalize writes into the one it is called on. sqrMagnitude is the dot product
    // with itself: for (3, 4) it is 25, against a magnitude of 5.
    c.Meta("__add", [](const V& a, const V& b) { return a + b; })
        .Meta("__sub", [](const V& a, const V& b) { return a - b; })
        .Meta("__mul", [](const V& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const V& a) { return a * s; })
        .Meta("__div", [](const V& a, float s) { return a / s; })
        .Meta("__unm", [](const V& a) { return -a; })
        .Meta("__eq", [](const V& a, const V& b) { return a == b; })
        .Property("magnitude", [](const V& v) { return Magnitude(v); })
        .Property("sqrMagnitude", [](const V& v) { return Dot(v, v); })
        .Property("normalized", [](const V& v) { return Normalized(v); })
        .Method("Normalize", [](V& v) { v = Normalized(v); })
        .Static("Dot", [](const V& a, const V& b) { return Dot(a, b); })
        .Params("a, b")
        .Static("Distance", [](const V& a, const V& b) { return Distance(a, b); })
        .Params("a, b")
        .Static("Lerp", [](const V& a, const V& b, float t) { return Lerp(a, b, t); })
        .Params("a, b, t")
        .Static("LerpUnclamped", [](const V& a, const V& b, float t) { return LerpUnclamped(a, b, t); })
        .Params("a, b, t")
        .StaticProperty("zero", [] { return V{}; });
}

}  // namespace

// Each vector type is bound in two steps: its own constructors, fields and constants first, then
// VectorCommon on the same class object. Rect, Quaternion, Color, the rays and Bounds share too
// little for that and are written out in full. The constants are lambdas that build a new value on
// each call, so a script that changes the vector it got from CS.Vector3.up does not change the
// constant.
void RegisterValueBindings() {
    // Named, not a temporary, because VectorCommon takes a non-const reference.
    auto v2 = Class<Vector2>("Vector2");
    // Two constructors: both components, or none for a value-initialised vector. Set writes
    // through the reference, so it changes the script's own vector in place, while the statics
    // return new ones.
    v2.Constructor([](float x, float y) { return Make(Vector2{x, y}); })
        .Params("x, y")
        .Constructor([] { return Make(Vector2{}); })
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Method("Set", [](Vector2& v, float x, float y) { v = {x, y}; })
        .Params("x, y")
        .Meta("__tostring", [](const Vector2& v) { return fmt::format("({}, {})", v.x, v.y); })
        .Static("Scale", [](const Vector2& a, const Vector2& b) { return Scale(a, b); })
        .Params("a, b")
        .StaticProperty("one", [] { return Vector2{1, 1}; })
        .StaticProperty("up", [] { return Vector2{0, 1}; })
        .StaticProperty("down", [] { return Vector2{0, -1}; })
        .StaticProperty("left", [] { return Vector2{-1, 0}; })
        .StaticProperty("right", [] { return Vector2{1, 0}; });
    // Adds the shared operators and statics; without this call the type would have fields and
    // constants but no arithmetic.
    VectorCommon(v2);

    // The third type-specific step over Vector2 is depth: Cross, Angle, forward and back exist
    // only here.
    auto v3 = Class<Vector3>("Vector3");
    // The two-number constructor sets z to 0, so CS.Vector3(3, 4) is (3, 4, 0). Scale multiplies
    // component by component: (2, 3, 4) and (5, 6, 7) give (10, 18, 28). It is a named static
    // because __mul takes only a vector and a number. up is +y and forward is +z.
    v3.Constructor([](float x, float y, float z) { return Make(Vector3{x, y, z}); })
        .Params("x, y, z")
        .Constructor([](float x, float y) { return Make(Vector3{x, y, 0}); })
        .Params("x, y")
        .Constructor([] { return Make(Vector3{}); })
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Method("Set", [](Vector3& v, float x, float y, float z) { v = {x, y, z}; })
        .Params("x, y, z")
        .Meta("__tostring", [](const Vector3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); })
        .Static("Cross", [](const Vector3& a, const Vector3& b) { return Cross(a, b); })
        .Params("a, b")
        .Static("Angle", [](const Vector3& a, const Vector3& b) { return Angle(a, b); })
        .Params("a, b")
        .Static("Scale", [](const Vector3& a, const Vector3& b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; })
        .Params("a, b")
        .StaticProperty("one", [] { return Vector3{1, 1, 1}; })
        .StaticProperty("up", [] { return Vector3{0, 1, 0}; })
        .StaticProperty("down", [] { return Vector3{0, -1, 0}; })
        .StaticProperty("left", [] { return Vector3{-1, 0, 0}; })
        .StaticProperty("right", [] { return Vector3{1, 0, 0}; })
        .StaticProperty("forward", [] { return Vector3{0, 0, 1}; })
        .StaticProperty("back", [] { return Vector3{0, 0, -1}; });
    // Must be given v3 itself, so that the arithmetic lands on the class bound above.
    VectorCommon(v3);

    // The smallest of the three: no Set, no Scale and no direction constants.
    auto v4 = Class<Vector4>("Vector4");
    // Either all four components or none; there is no short form that fills in w.
    v4.Constructor([](float x, float y, float z, float w) { return Make(Vector4{x, y, z, w}); })
        .Params("x, y, z, w")
        .Constructor([] { return Make(Vector4{}); })
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Meta("__tostring", [](const Vector4& v) { return fmt::format("({}, {}, {}, {})", v.x, v.y, v.z, v.w); })
        .StaticProperty("one", [] { return Vector4{1, 1, 1, 1}; });
    // Brings in Dot, Lerp, zero and the rest, with all four components taking part, w included, in
    // the printed form above as well.
    VectorCommon(v4);

    // Stored as a position and a size. The third and fourth constructor arguments are width and
    // height, not the far corner, so a rect from (10, 20) to (40, 60) is written CS.Rect(10, 20,
    // 30, 40). xMax, yMax and center have no setter; move or resize a rect through its four
    // fields.
    Class<Rect>("Rect")
        .Constructor([](float x, float y, float w, float h) { return Make(Rect{x, y, w, h}); })
        .Params("x, y, w, h")
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height)
        .Property("xMax", &Rect::xMax)
        .Property("yMax", &Rect::yMax)
        .Property("center", &Rect::center)
        .Method<&Rect::Contains>("Contains")
        .Params("p")
        .Meta("__eq", [](const Rect& a, const Rect& b) { return a == b; })
        .Meta("__tostring", [](const Rect& r) {
            // Labels each number, since four bare ones would leave it open whether the last two
            // are sizes or a corner.
            return fmt::format("(x:{}, y:{}, width:{}, height:{})", r.x, r.y, r.width, r.height);
        });

    // __mul has two forms, chosen by the right operand: a quaternion combines two rotations, a
    // Vector3 is rotated. The quaternion has to stand on the left, as no vector-first form is
    // bound. Euler likewise takes three numbers or one vector. eulerAngles is worked out from the
    // components on each read and has no setter; assign a new Quaternion.Euler instead. The four
    // raw fields can be written one by one, and nothing here brings the result back to unit
    // length.
    Class<Quaternion>("Quaternion")
        .Constructor([](float x, float y, float z, float w) { return Make(Quaternion{x, y, z, w}); })
        .Params("x, y, z, w")
        .Static("Euler", [](float x, float y, float z) { return QuaternionFromEuler({x, y, z}); })
        .Params("x, y, z")
        .Static("Euler", [](const Vector3& e) { return QuaternionFromEuler(e); })
        .Params("e")
        .Static("AngleAxis", [](float degrees, const Vector3& axis) { return AngleAxis(degrees, axis); })
        .Params("degrees, axis")
        .Static("Inverse", [](const Quaternion& q) { return Inverse(q); })
        .Params("q")
        .Static("Slerp", [](const Quaternion& a, const Quaternion& b, float t) { return Slerp(a, b, t); })
        .Params("a, b, t")
        .Static("Angle", [](const Quaternion& a, const Quaternion& b) { return Angle(a, b); })
        .Params("a, b")
        .StaticProperty("identity", [] { return Quaternion::identity(); })
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", [](const Quaternion& q) { return EulerFromQuaternion(q); })
        .Meta("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .Meta("__mul", [](const Quaternion& q, const Vector3& v) { return Rotate(q, v); })
        .Meta("__eq", [](const Quaternion& a, const Quaternion& b) { return a == b; })
        .Meta("__tostring", [](const Quaternion& q) { return fmt::format("({}, {}, {}, {})", q.x, q.y, q.z, q.w); });

    // The three-number constructor sets alpha to 1, so CS.Color(1, 0, 0) is opaque red. Channels
    // run from 0 to 1 in the constants, unlike the 0 to 255 that GetVertex returns for mesh
    // colours. yellow is the softer (1, 0.92, 0.016), so it holds different numbers from
    // CS.Color(1, 1, 0). gray and grey are the same value under both spellings. clear has alpha 0
    // as well as zero colour, which sets it apart from black.
    Class<Color>("Color")
        .Constructor([](float r, float g, float b, float a) { return Make(Color{r, g, b, a}); })
        .Params("r, g, b, a")
        .Constructor([](float r, float g, float b) { return Make(Color{r, g, b, 1.0f}); })
        .Params("r, g, b")
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Meta("__add", [](const Color& a, const Color& b) { return a + b; })
        .Meta("__sub", [](const Color& a, const Color& b) { return a - b; })
        .Meta("__mul", [](const Color& a, const Color& b) { return a * b; })
        .Meta("__mul", [](const Color& a, float s) { return a * s; })
        .Meta("__mul", [](float s, const Color& a) { return a * s; })
        .Meta("__div", [](const Color& a, float s) { return a / s; })
        .Meta("__eq", [](const Color& a, const Color& b) { return a == b; })
        .Meta("__tostring", [](const Color& c) { return fmt::format("RGBA({}, {}, {}, {})", c.r, c.g, c.b, c.a); })
        .Static("Lerp", [](const Color& a, const Color& b, float t) { return Lerp(a, b, t); })
        .Params("a, b, t")
        .StaticProperty("red", [] { return Color{1, 0, 0, 1}; })
        .StaticProperty("green", [] { return Color{0, 1, 0, 1}; })
        .StaticProperty("blue", [] { return Color{0, 0, 1, 1}; })
        .StaticProperty("white", [] { return Color{1, 1, 1, 1}; })
        .StaticProperty("black", [] { return Color{0, 0, 0, 1}; })
        .StaticProperty("yellow", [] { return Color{1, 0.92f, 0.016f, 1}; })
        .StaticProperty("cyan", [] { return Color{0, 1, 1, 1}; })
        .StaticProperty("magenta", [] { return Color{1, 0, 1, 1}; })
        .StaticProperty("gray", [] { return Color{0.5f, 0.5f, 0.5f, 1}; })
        .StaticProperty("grey", [] { return Color{0.5f, 0.5f, 0.5f, 1}; })
        .StaticProperty("clear", [] { return Color{0, 0, 0, 0}; });

    // origin is stored as given, but the direction setter normalizes: assigning (0, 0, 5) stores
    // (0, 0, 1). A unit direction is what makes a distance along the ray a true length, so do not
    // turn it into a plain field. Both getters return copies; ray.origin.x = 5 changes only the
    // copy, and the whole vector has to be assigned back.
    Class<Ray>("Ray")
        .Constructor([](const Vector3& origin, const Vector3& direction) { return Make(Ray(origin, direction)); })
        .Params("origin, direction")
        .Property("origin", [](const Ray& r) { return r.origin; }, [](Ray& r, const Vector3& o) { r.origin = o; })
        .Property("direction", [](const Ray& r) { return r.direction; },
                  [](Ray& r, const Vector3& d) { r.direction = Normalized(d); })
        .Method<&Ray::GetPoint>("GetPoint")
        .Params("distance");

    // The flat counterpart of Ray, with the same rule for the direction: assigning (3, 4), of
    // length 5, stores (0.6, 0.8).
    Class<Ray2D>("Ray2D")
        .Constructor([](const Vector2& origin, const Vector2& direction) { return Make(Ray2D(origin, direction)); })
        .Params("origin, direction")
        .Property("origin", [](const Ray2D& r) { return r.origin; }, [](Ray2D& r, const Vector2& o) { r.origin = o; })
        .Property("direction", [](const Ray2D& r) { return r.direction; },
                  [](Ray2D& r, const Vector2& d) { r.direction = Normalized(d); })
        .Method<&Ray2D::GetPoint>("GetPoint")
        .Params("distance");

    // Held as a center and extents, which are half the size. The size setter therefore halves what
    // it gets: size = (2, 4, 6) stores extents (1, 2, 3) and leaves the center where it was. min
    // and max are read-only; SetMinMax replaces both corners at once. Encapsulate takes a point or
    // another Bounds, and needs lambdas because a pointer to an overloaded member would be
    // ambiguous.
    Class<Bounds>("Bounds")
        .Constructor([](const Vector3& center, const Vector3& size) { return Make(Bounds(center, size)); })
        .Params("center, size")
        .Property("center", [](const Bounds& b) { return b.center; }, [](Bounds& b, const Vector3& c) { b.center = c; })
        .Property("extents", [](const Bounds& b) { return b.extents; }, [](Bounds& b, const Vector3& e) { b.extents = e; })
        .Property("size", &Bounds::size, [](Bounds& b, const Vector3& s) { b.extents = s * 0.5f; })
        .Property("min", &Bounds::min)
        .Property("max", &Bounds::max)
        .Method<&Bounds::SetMinMax>("SetMinMax")
        .Params("lo, hi")
        .Method<&Bounds::Contains>("Contains")
        .Params("p")
        .Method("Encapsulate", [](Bounds& b, const Vector3& p) { b.Encapsulate(p); })
        .Params("p")
        .Method("Encapsulate", [](Bounds& b, const Bounds& other) { b.Encapsulate(other); })
        .Params("other")
        .Method<&Bounds::Expand>("Expand")
        .Params("amount")
        .Method<&Bounds::Intersects>("Intersects")
        .Params("other")
        // hit, distance
        .Method("IntersectRay", [](const Bounds& b, const Ray& ray) {
            // Set to 0 so that it has a defined value whatever the call does with the pointer.
            float distance = 0;
            // The engine reports the distance through a pointer, which a script cannot supply,
            // hence the local variable.
            const bool hit = b.IntersectRay(ray, &distance);
            // The tuple carries two results, as in local hit, distance = b:IntersectRay(ray). On a
            // miss the distance is forced to 0, whatever the call left in the variable. A script
            // must test hit first, since 0 alone does not tell a miss from a ray that meets the
            // box at its origin.
            return std::make_tuple(hit, hit ? distance : 0.0f);
        })
        .Params("ray")
        .Method<&Bounds::ClosestPoint>("ClosestPoint")
        .Params("p")
        .Meta("__eq", [](const Bounds& a, const Bounds& b) { return a == b; })
        .Meta("__tostring", [](const Bounds& b) {
            // Prints extents and not size, so the numbers are half of what a script wrote to size:
            // after size = (2, 4, 6) the text shows Extents: (1, 2, 3).
            return fmt::format("Center: ({}, {}, {}), Extents: ({}, {}, {})", b.center.x, b.center.y, b.center.z,
                               b.extents.x, b.extents.y, b.extents.z);
        });
}

}  // namespace ardel::lua
