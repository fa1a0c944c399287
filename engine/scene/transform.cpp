/*
 * Keeps a node's local values and derives its world matrix lazily. A setter that really changes a
 * value calls Changed, which marks the cached matrices stale and takes a new world version for
 * this node, then goes on down the tree through ParentGeometryChanged; nothing is multiplied until
 * localToWorldMatrix is next asked for. The inverse is a second cache built on the first. Parent,
 * child and sibling queries go through the owning SceneObject and answer null or 0 while there is
 * none.
 */
#include "engine/scene/transform.h"

#include <algorithm>
#include <atomic>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

namespace {
// One counter for every transform: a version never repeats, so a cache
// keyed by it cannot mistake one world matrix for another.
std::atomic<std::uint64_t> g_worldVersions{1};
// Relaxed order is enough: callers need distinct numbers, not an ordering with other memory.
std::uint64_t NextWorldVersion() { return g_worldVersions.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// Reads the number the next change will take: with versions 1 to 5 given out it returns 6. It is
// meant to be compared for equality with an earlier reading.
std::uint64_t Transform::LatestWorldVersion() { return g_worldVersions.load(std::memory_order_relaxed); }

Transform::Transform() : m_worldVersion(NextWorldVersion()) { SetUpdateMask(0); }
Transform::~Transform() = default;

void Transform::SetLocalPosition(Vector3 position) {
    // An equal value must stop here, since Changed would stale the whole subtree and move the
    // global version, making caches rebuild for nothing.
    if (position == m_localPosition) return;
    m_localPosition = position;
    Changed(false);
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    if (rotation == m_localRotation) return;
    m_localRotation = rotation;
    Changed(false);
}

void Transform::SetLocalScale(Vector3 scale) {
    if (scale == m_localScale) return;
    m_localScale = scale;
    Changed(false);
}

// Climbs to the nearest ancestor whose matrix is still valid and multiplies back down, filling the
// mutable caches on the way.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (!m_worldValid) {
        // Position is read through the virtual getter, as a subclass may compute it rather than
        // store it.
        const Matrix4x4 local = Matrix4x4::TRS(localPosition(), m_localRotation, m_localScale);
        const Transform* up = parent();
        m_world = up ? up->localToWorldMatrix() * local : local;
        m_worldValid = true;
        // The old inverse belongs to the old matrix; worldToLocalMatrix rebuilds it on demand.
        m_inverseValid = false;
    }
    return m_world;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    const Matrix4x4& world = localToWorldMatrix();
    if (!m_inverseValid) {
        m_worldInverse = world.InverseAffine();
        m_inverseValid = true;
    }
    return m_worldInverse;
}

Vector3 Transform::position() const {
    const Matrix4x4& w = localToWorldMatrix();
    // The translation column: where the local origin lands in world space.
    return {w.m[3], w.m[7], w.m[11]};
}

void Transform::SetPosition(Vector3 world) {
    const Transform* up = parent();
    SetLocalPosition(up ? up->InverseTransformPoint(world) : world);
}

Transform* Transform::parent() const {
    SceneObject* obj = sceneObject();
    SceneObject* up = obj ? obj->parent() : nullptr;
    return up ? &up->transform() : nullptr;
}

std::size_t Transform::childCount() const {
    SceneObject* obj = sceneObject();
    return obj ? obj->childCount() : 0;
}

Transform* Transform::GetChild(std::size_t index) const {
    SceneObject* obj = sceneObject();
    SceneObject* child = obj ? obj->GetChild(index) : nullptr;
    return child ? &child->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* obj = sceneObject();
    if (!obj) return;
    if (!worldPositionStays) {
        obj->SetParent(parent ? parent->sceneObject() : nullptr);
        return;
    }
    // World position and scale are taken before the reparenting. The reference w points into this
    // node's own cache, so the lengths must be worked out before that cache is rebuilt under the
    // new parent.
    const Vector3 world = position();
    const Matrix4x4& w = localToWorldMatrix();
    // Column lengths are the world scale of an unrotated or uniformly scaled chain.
    auto length = [&](int c) { return std::sqrt(w(0, c) * w(0, c) + w(1, c) * w(1, c) + w(2, c) * w(2, c)); };
    const Vector3 worldScale{length(0), length(1), length(2)};
    obj->SetParent(parent ? parent->sceneObject() : nullptr);
    // Asked for again rather than taken from the argument, because SceneObject::SetParent can
    // refuse the move.
    Transform* up = this->parent();
    if (up) {
        const Matrix4x4& pw = up->localToWorldMatrix();
        auto plength = [&](int c) {
            return std::sqrt(pw(0, c) * pw(0, c) + pw(1, c) * pw(1, c) + pw(2, c) * pw(2, c));
        };
        // World scale 6 under a parent of scale 2 becomes local 3; a parent axis flattened to 0
        // gives 0 instead of infinity.
        auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
        SetLocalScale({div(worldScale.x, plength(0)), div(worldScale.y, plength(1)), div(worldScale.z, plength(2))});
    } else {
        SetLocalScale(worldScale);
    }
    SetPosition(world);
}

int Transform::GetSiblingIndex() const {
    SceneObject* obj = sceneObject();
    if (!obj || !obj->parent()) {
        if (!obj) return 0;
        auto roots = obj->engine().roots();
        auto it = std::find(roots.begin(), roots.end(), obj);
        // A root not listed by the engine, such as one still being built, also reports 0.
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    const SceneObject* up = obj->parent();
    for (std::size_t i = 0; i < up->childCount(); ++i) {
        if (up->GetChild(i) == obj) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* obj = sceneObject();
    // A negative index is held at 0; cast directly it would wrap to a huge number and send the
    // object last.
    if (obj) obj->MoveToSiblingIndex(index < 0 ? 0 : static_cast<std::size_t>(index));
}

void Transform::SetAsLastSibling() {
    SceneObject* obj = sceneObject();
    // The largest size_t is past any end, which MoveToSiblingIndex takes as last.
    if (obj) obj->MoveToSiblingIndex(static_cast<std::size_t>(-1));
}

RectNode* Transform::asRectNode() { return dynamic_cast<RectNode*>(this); }
const RectNode* Transform::asRectNode() const { return dynamic_cast<const RectNode*>(this); }

// Stales the whole subtree at once, even parts already stale, because each node's version must
// move with every ancestor change.
void Transform::Changed(bool rectChanged) {
    m_worldValid = false;
    m_inverseValid = false;
    m_worldVersion = NextWorldVersion();
    SceneObject* obj = sceneObject();
    if (!obj) return;
    for (std::size_t i = 0; i < obj->childCount(); ++i) {
        obj->GetChild(i)->transform().ParentGeometryChanged(rectChanged);
    }
}

// A plain transform has no rect, so it passes false on: nodes below it see a moved parent, not a
// resized one.
void Transform::ParentGeometryChanged(bool /*rectChanged*/) { Changed(false); }

}  // namespace ardel::engine
