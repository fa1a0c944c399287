#pragma once
// The node transform every scene object has: local position, rotation and
// scale under its parent, and the world matrix they give. It is always the
// object's first component; UI objects carry a rect node instead (a
// Transform whose position comes from anchors, engine/ui/rect_node.h).
// World space is the engine's one common space; a screen-space canvas maps
// it to screen pixels (origin bottom-left, y up).
#include <cstdint>

#include "engine/base/math.h"
#include "engine/scene/component.h"

namespace ardel::engine {

class RectNode;

class Transform : public Component {
public:
    Transform();
    ~Transform() override;

    // --- local values under the parent
    virtual Vector3 localPosition() const { return m_localPosition; }
    virtual void SetLocalPosition(Vector3 position);
    const Quaternion& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& rotation);
    Vector3 localEulerAngles() const { return EulerFromQuaternion(m_localRotation); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(QuaternionFromEuler(degrees)); }
    Vector3 localScale() const { return m_localScale; }
    void SetLocalScale(Vector3 scale);

    // --- world space
    const Matrix4x4& localToWorldMatrix() const;
    const Matrix4x4& worldToLocalMatrix() const;
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }
    // Changes whenever the world matrix does (its own or an ancestor's values).
    std::uint64_t worldVersion() const { return m_worldVersion; }
    // Moves on whenever any transform's world matrix changes: a cache over
    // many transforms that saw the same value is still good.
    static std::uint64_t LatestWorldVersion();

    // --- hierarchy (the scene object's children, as transforms)
    Transform* parent() const;
    std::size_t childCount() const;
    Transform* GetChild(std::size_t index) const;
    // worldPositionStays keeps the world position, rotation and scale (for
    // unrotated parents exactly); false keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = false);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    RectNode* asRectNode();
    const RectNode* asRectNode() const;

protected:
    // The local values or the parent's geometry changed: the world matrix
    // of this node and every node below goes stale; rect nodes below
    // recompute their rects when rectChanged (the parent's rect moved or resized).
    void Changed(bool rectChanged);
    // A child's answer to its parent's change; rect nodes recompute here.
    virtual void ParentGeometryChanged(bool rectChanged);
    Vector3 m_localPosition;

private:
    friend class SceneObject;
    friend class SceneLoader;
    Quaternion m_localRotation;
    Vector3 m_localScale{1, 1, 1};
    mutable Matrix4x4 m_world, m_worldInverse;
    mutable bool m_worldValid = false, m_inverseValid = false;
    std::uint64_t m_worldVersion = 0;
};

}  // namespace ardel::engine
