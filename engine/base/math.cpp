/*
 * Implements the rotation and matrix arithmetic declared in the header. Euler angles become a
 * quaternion by multiplying three axis rotations, and come back by reading entries of the
 * equivalent rotation matrix. Matrices treat points as columns, so in a product the right-hand
 * factor acts first, for quaternions as well.
 */
#include "engine/base/math.h"

#include <numbers>

namespace ardel::engine {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

Quaternion AxisAngle(Vector3 axis, float degrees) {
    const float half = degrees * kDeg * 0.5f;
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

float Wrap360(float d) {
    // fmod keeps the sign of its input: -390 becomes -30, then 330. A tiny negative such as -1e-9
    // plus 360 rounds to 360, which the return turns into 0.
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // Rounding may leave 360 itself.
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion QuaternionFromEuler(Vector3 degrees) {
    // Rotations compose right to left: z is applied first.
    return AxisAngle({0, 1, 0}, degrees.y) * AxisAngle({1, 0, 0}, degrees.x) * AxisAngle({0, 0, 1}, degrees.z);
}

Vector3 EulerFromQuaternion(const Quaternion& q) {
    // Entries of R = Ry Rx Rz: m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z.
    const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    // Rounding can push the sine slightly past 1, where asin would give NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // The limit is reached about 0.8 degrees from straight up or down. There cos x, a factor of
    // all four entries below, is nearly zero, and atan2 would mostly see rounding error.
    if (std::fabs(sx) < 0.9999f) {
        const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Gimbal lock: put the whole turn on y.
        const float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        // With z taken as 0, m00 is cos y and m20 is -sin y, whatever x is.
        y = std::atan2(-m20, m00);
        z = 0;
    }
    // asin gives x from -90 to 90 only, so the angles may differ from those put in while the
    // rotation is the same: (120, 0, 0) comes back as about (60, 180, 180).
    return {Wrap360(x / kDeg), Wrap360(y / kDeg), Wrap360(z / kDeg)};
}

Vector3 Rotate(const Quaternion& q, Vector3 v) {
    const Quaternion p{v.x, v.y, v.z, 0};
    const Quaternion c{-q.x, -q.y, -q.z, q.w};
    // The conjugate equals the inverse only for a unit quaternion; any other length would scale
    // the result by its square.
    const Quaternion r = q * p * c;
    return {r.x, r.y, r.z};
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, const Quaternion& q, Vector3 s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 out;
    // Each scale factor multiplies a whole column, so scaling happens along the local axes before
    // the rotation.
    out.m = {(1 - 2 * (yy + zz)) * s.x, 2 * (xy - wz) * s.y,       2 * (xz + wy) * s.z,       t.x,
             2 * (xy + wz) * s.x,       (1 - 2 * (xx + zz)) * s.y, 2 * (yz - wx) * s.z,       t.y,
             2 * (xz - wy) * s.x,       2 * (yz + wx) * s.y,       (1 - 2 * (xx + yy)) * s.z, t.z,
             0,                         0,                         0,                         1};
    return out;
}

Matrix4x4 Matrix4x4::InverseAffine() const {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // Cofactors of the first row: they give the determinant here and, divided by it, the first
    // column of the inverse.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    Matrix4x4 out;
    if (det == 0.0f || !std::isfinite(det)) return out;
    const float inv = 1.0f / det;
    out.m[0] = A * inv;
    out.m[1] = -(b * i - c * h) * inv;
    out.m[2] = (b * f - c * e) * inv;
    out.m[4] = B * inv;
    out.m[5] = (a * i - c * g) * inv;
    out.m[6] = -(a * f - c * d) * inv;
    out.m[8] = C * inv;
    out.m[9] = -(a * h - b * g) * inv;
    out.m[10] = (a * e - b * d) * inv;
    const Vector3 t{m[3], m[7], m[11]};
    // The inverse translation is the old one negated and passed through the inverted 3x3 part:
    // scale 2 with translation 6 gives scale 0.5 and translation -3.
    out.m[3] = -(out.m[0] * t.x + out.m[1] * t.y + out.m[2] * t.z);
    out.m[7] = -(out.m[4] * t.x + out.m[5] * t.y + out.m[6] * t.z);
    out.m[11] = -(out.m[8] * t.x + out.m[9] * t.y + out.m[10] * t.z);
    out.m[15] = 1.0f;
    return out;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a(r, k) * b(k, c);
            out.at(r, c) = sum;
        }
    }
    return out;
}

}  // namespace ardel::engine
