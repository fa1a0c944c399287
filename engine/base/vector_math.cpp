/*
 * Implements the quaternion operations and the box queries on Bounds. Quaternion inputs too short
 * to use give the identity instead of a division by zero. The box methods work from the min and
 * max corners, derived anew from centre and extents on each call, and comparisons include the
 * faces, so touching counts as inside or overlapping.
 */
#include "engine/base/vector_math.h"

#include <algorithm>
#include <limits>

namespace ardel::engine {

Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = Normalized(axis);
    if (n == Vector3{}) return Quaternion::identity();
    // A quaternion stores half the angle, here also turned into radians. 90 degrees about z gives
    // about {0, 0, 0.707, 0.707}.
    const float half = degrees * 0.5f * 0.017453292f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Inverse(const Quaternion& q) {
    // This is the squared length, so dividing the conjugate by it inverts non-unit quaternions
    // too: w = 2 alone gives n = 4 and w = 0.5.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n < 1e-12f) return Quaternion::identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b0, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quaternion b = b0;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so flipping b changes the path but not the end point.
    if (cosine < 0) {  // the shorter way round
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa = 1 - t, wb = t;
    // Close to parallel, the sine nears zero and the division loses precision, so the linear
    // weights stay. The normalisation below restores unit length.
    if (cosine < 0.9995f) {
        const float angle = std::acos(cosine);
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return n > 0 ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion::identity();
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
    // outside its domain. Both inputs are expected to be unit length.
    const float d = std::min(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f);
    return 2.0f * std::acos(d) * 57.29578f;
}

bool Bounds::Contains(Vector3 p) const {
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 p) {
    const Vector3 lo = min(), hi = max();
    SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
              {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
}

void Bounds::Encapsulate(const Bounds& b) {
    // Two opposite corners are enough, because the box is axis-aligned.
    Encapsulate(b.min());
    Encapsulate(b.max());
}

bool Bounds::Intersects(const Bounds& b) const {
    const Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
    return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
}

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
    // Slabs: the ray's entry and exit distances on each axis.
    float near = -std::numeric_limits<float>::infinity(), far = std::numeric_limits<float>::infinity();
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const Vector3 lo = min(), hi = max();
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this pair of faces, so it can hit only if it starts between
        // them; dividing would blow up.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < l[i] || o[i] > h[i]) return false;
            continue;
        }
        float t1 = (l[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        near = std::max(near, t1);
        far = std::min(far, t2);
        // Either the intervals don't overlap, or the box lies wholly behind the origin.
        if (near > far || far < 0) return false;
    }
    // A negative entry means the ray starts inside, reported as 0. From x = -5 along +x, a box
    // spanning -1 to 1 gives entry 4 and exit 6, so the distance is 4.
    if (distance) *distance = std::max(near, 0.0f);
    return true;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    const Vector3 lo = min(), hi = max();
    // A point inside comes back unchanged. std::clamp requires lo <= hi, so extents must not be
    // negative.
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

}  // namespace ardel::engine
