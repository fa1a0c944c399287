#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "engine/physics/collider2d.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace ardel::engine {

namespace {

enum class Notice { Enter, Stay, Exit };

// What a fixture was built from; a change rebuilds it.
struct ShapeKey {
    bool trigger = false;
    bool circle = false;
    float cx = 0, cy = 0, hx = 0, hy = 0;  // centre and half extents (radius in hx) in body space
    bool operator==(const ShapeKey&) const = default;
};

struct Placement {
    b2Vec2 position;
    float angle = 0;
    ShapeKey key;
    bool empty = true;  // no area: no fixture
};

// The world matrix gives position, rotation about z and the two scales; a
// mirrored matrix keeps the x scale positive and flips y.
Placement Place(const Collider2D& c) {
    const Matrix4x4& w = c.transform().localToWorldMatrix();
    Placement p;
    p.position.Set(w(0, 3), w(1, 3));
    const float ax = w(0, 0), ay = w(1, 0), bx = w(0, 1), by = w(1, 1);
    float sx = std::sqrt(ax * ax + ay * ay);
    float sy = std::sqrt(bx * bx + by * by);
    if (ax * by - ay * bx < 0) sy = -sy;
    p.angle = sx > 0 ? std::atan2(ay, ax) : 0.0f;
    p.key.trigger = c.isTrigger;
    p.key.cx = c.offset.x * sx;
    p.key.cy = c.offset.y * sy;
    if (auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
        p.key.circle = true;
        p.key.hx = std::fabs(circle->radius) * std::max(std::fabs(sx), std::fabs(sy));
        p.empty = !(p.key.hx > 0) || !std::isfinite(p.key.hx);
    } else if (auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
        p.key.hx = std::fabs(box->size.x * sx) * 0.5f;
        p.key.hy = std::fabs(box->size.y * sy) * 0.5f;
        p.empty = !(p.key.hx > 0 && p.key.hy > 0) || !std::isfinite(p.key.hx) || !std::isfinite(p.key.hy);
    }
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.angle) ||
        !std::isfinite(p.key.cx) || !std::isfinite(p.key.cy)) {
        p.empty = true;
    }
    return p;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// Contacts only where a trigger is involved, never within one object.
class TriggerFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        if (!a->IsSensor() && !b->IsSensor()) return false;
        return ColliderOf(a)->sceneObject() != ColliderOf(b)->sceneObject();
    }
};

using PairKey = std::pair<std::int64_t, std::int64_t>;

struct Pair {
    Handle<Collider2D> a, b;
};

}  // namespace

struct Physics2D::Impl {
    struct Body {
        Handle<Collider2D> collider;
        std::int64_t id = 0;
        b2Body* body = nullptr;
        b2Fixture* fixture = nullptr;
        ShapeKey key;
    };

    explicit Impl(Engine& e) : engine(e), world(b2Vec2(0, 0)) { world.SetContactFilter(&filter); }

    Engine& engine;
    TriggerFilter filter;
    b2World world;
    std::unordered_map<const Collider2D*, Body> bodies;
    std::map<PairKey, Pair> touching;  // entered, not yet exited; ordered by instance ids

    static PairKey KeyOf(const Collider2D& a, const Collider2D& b) {
        return std::minmax(a.instance_id(), b.instance_id());
    }

    void Fit(Body& entry, const Placement& p) {
        if (entry.fixture && (p.empty || !(p.key == entry.key))) {
            entry.body->DestroyFixture(entry.fixture);
            entry.fixture = nullptr;
        }
        entry.body->SetTransform(p.position, p.angle);
        entry.body->SetLinearVelocity(b2Vec2(0, 0));
        entry.body->SetAngularVelocity(0);
        if (entry.fixture || p.empty) return;
        b2CircleShape circle;
        b2PolygonShape box;
        b2FixtureDef def;
        if (p.key.circle) {
            circle.m_p.Set(p.key.cx, p.key.cy);
            circle.m_radius = p.key.hx;
            def.shape = &circle;
        } else {
            box.SetAsBox(p.key.hx, p.key.hy, b2Vec2(p.key.cx, p.key.cy), 0);
            def.shape = &box;
        }
        def.isSensor = p.key.trigger;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(entry.collider.get());
        entry.fixture = entry.body->CreateFixture(&def);
        entry.key = p.key;
    }

    // Every body to where its object stands now.
    void Sync() {
        for (auto it = bodies.begin(); it != bodies.end();) {
            Body& entry = it->second;
            Collider2D* c = entry.collider.get();
            if (!c) {  // gone without OnDisable: nothing to tell anyone
                world.DestroyBody(entry.body);
                it = bodies.erase(it);
                continue;
            }
            Fit(entry, Place(*c));
            ++it;
        }
    }

    bool Registered(const Handle<Collider2D>& h) const {
        Collider2D* c = h.get();
        return c && bodies.count(c) != 0;
    }

    // To the live components of `to`'s object, about `other`. A pair that
    // enters or stays stops being delivered once it has left (a callback
    // disabled one side, and the exit has gone out already).
    void DeliverTo(Collider2D& to, Collider2D& other, Notice notice, const PairKey& key) {
        SceneObject* obj = to.sceneObject();
        if (!obj || !obj->activeInHierarchy()) return;
        std::vector<Handle<Component>> comps;
        for (Component* comp : obj->components()) comps.emplace_back(comp);
        for (auto& h : comps) {
            if (notice != Notice::Exit && touching.count(key) == 0) return;
            Component* comp = h.get();
            if (!comp || comp->sceneObject() != obj || !comp->isActiveAndEnabled() || !obj->activeInHierarchy()) continue;
            engine.Invoke([&] {
                switch (notice) {
                    case Notice::Enter: comp->OnTriggerEnter2D(other); break;
                    case Notice::Stay: comp->OnTriggerStay2D(other); break;
                    case Notice::Exit: comp->OnTriggerExit2D(other); break;
                }
            });
        }
    }

    void Deliver(const Pair& pair, Notice notice, const PairKey& key) {
        // Memory stays while callbacks run; destroy_pending ones still hear their exit.
        Collider2D* a = pair.a.get();
        Collider2D* b = pair.b.get();
        if (!a || !b) return;
        DeliverTo(*a, *b, notice, key);
        DeliverTo(*b, *a, notice, key);
    }

    void Step() {
        Sync();
        world.Step(static_cast<float>(engine.time().fixedDeltaTime), 1, 1);
        std::map<PairKey, Pair> now;
        for (b2Contact* contact = world.GetContactList(); contact; contact = contact->GetNext()) {
            if (!contact->IsTouching()) continue;
            Collider2D* a = ColliderOf(contact->GetFixtureA());
            Collider2D* b = ColliderOf(contact->GetFixtureB());
            if (a->instance_id() > b->instance_id()) std::swap(a, b);
            now.emplace(KeyOf(*a, *b), Pair{Handle<Collider2D>(a), Handle<Collider2D>(b)});
        }
        std::vector<std::pair<PairKey, Pair>> exits;
        for (auto it = touching.begin(); it != touching.end();) {
            if (now.count(it->first)) {
                ++it;
                continue;
            }
            exits.emplace_back(it->first, it->second);
            it = touching.erase(it);
        }
        for (auto& [key, pair] : exits) Deliver(pair, Notice::Exit, key);
        for (auto& [key, pair] : now) {
            // Either side may have left in an earlier callback of this step.
            if (!Registered(pair.a) || !Registered(pair.b)) continue;
            auto [it, fresh] = touching.emplace(key, pair);
            Deliver(it->second, fresh ? Notice::Enter : Notice::Stay, key);
        }
    }
};

Physics2D::Physics2D(Engine& engine) : m(std::make_unique<Impl>(engine)) {
    engine.AddFrameHook(FramePhase::FixedStep, [this] { Step(); });
}

Physics2D::~Physics2D() = default;

Physics2D& Physics2D::Of(Engine& engine) { return engine.Service<Physics2D>(); }

void Physics2D::Add(Collider2D& collider) {
    if (m->bodies.count(&collider)) return;
    b2BodyDef def;
    // Box2D makes contacts only when a body is dynamic; these are moved by
    // hand each step and feel no gravity, so they never move on their own.
    def.type = b2_dynamicBody;
    def.gravityScale = 0;
    def.allowSleep = false;
    def.awake = true;
    Impl::Body entry;
    entry.collider = Handle<Collider2D>(&collider);
    entry.id = collider.instance_id();
    entry.body = m->world.CreateBody(&def);
    m->Fit(entry, Place(collider));
    m->bodies.emplace(&collider, entry);
}

void Physics2D::Remove(Collider2D& collider) {
    auto it = m->bodies.find(&collider);
    if (it == m->bodies.end()) return;
    m->world.DestroyBody(it->second.body);
    m->bodies.erase(it);
    std::vector<std::pair<PairKey, Pair>> exits;
    for (auto p = m->touching.begin(); p != m->touching.end();) {
        if (p->second.a.get() == &collider || p->second.b.get() == &collider) {
            exits.emplace_back(p->first, p->second);
            p = m->touching.erase(p);
        } else {
            ++p;
        }
    }
    for (auto& [key, pair] : exits) m->Deliver(pair, Notice::Exit, key);
}

void Physics2D::Step() { m->Step(); }

Collider2D* Physics2D::OverlapPoint(Vector2 world) {
    m->Sync();
    const b2Vec2 point(world.x, world.y);
    Collider2D* best = nullptr;
    for (auto& [c, entry] : m->bodies) {
        if (!entry.fixture || !entry.fixture->TestPoint(point)) continue;
        if (!best || entry.id < best->instance_id()) best = entry.collider.get();
    }
    return best;
}

bool Physics2D::Contains(const Collider2D& collider, Vector2 world) {
    auto it = m->bodies.find(&collider);
    if (it == m->bodies.end() || !it->second.collider) return false;
    Impl::Body& entry = it->second;
    m->Fit(entry, Place(collider));
    return entry.fixture && entry.fixture->TestPoint(b2Vec2(world.x, world.y));
}

std::size_t Physics2D::colliderCount() const { return m->bodies.size(); }

std::size_t Physics2D::touchingCount() const { return m->touching.size(); }

}  // namespace ardel::engine
