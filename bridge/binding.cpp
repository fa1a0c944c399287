#include "bridge/binding.h"
#include "bridge/stack_check.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/assets/assets.h"
#include "engine/base/log.h"

namespace ardel::lua {

namespace {

// The lock covers these containers, not the contents of a ClassInfo, which the caller fills in
// after RegisterClass has returned. Holding them by unique_ptr keeps their addresses fixed while
// the vectors grow.
struct Registry {
    std::mutex lock;  // guards everything below
    std::vector<std::unique_ptr<ClassInfo>> classes;  // registration order
    // Replaced classes stay alive: closures of older environments point at them.
    std::vector<std::unique_ptr<ClassInfo>> retired;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
};

// Never destroyed: tearing down hundreds of classes' bindings would be a
// good part of what a short run does at exit, and nothing needs it.
Registry& Reg() {
    static auto* r = new Registry;
    return *r;
}

// The registration still to come (SetRegistrar).
struct Registrar {
    std::mutex lock;  // held while it runs
    void (*fill)() = nullptr;
    std::atomic<bool> pending{false};
};
Registrar& TheRegistrar() {
    static auto* r = new Registrar;
    return *r;
}
// Set on the thread running the registrar: its own lookups see what it has
// registered so far, as they would at start-up.
thread_local bool t_filling = false;

const char kClassesKey = 0;  // registry: class info -> instance metatable
const char kObjectsKey = 0;  // registry: weak-valued object -> userdata cache
const char kPendingKey = 0;  // registry: class info -> true, bound here, metatable not built yet
const char kDeferredKey = 0;  // registry: the CS table while its classes are still to be put in

}  // namespace

void SetRegistrar(void (*fill)()) {
    Registrar& r = TheRegistrar();
    std::lock_guard<std::mutex> lock(r.lock);
    r.fill = fill;
    r.pending.store(fill != nullptr, std::memory_order_release);
}

bool RegistrarPending() { return TheRegistrar().pending.load(std::memory_order_acquire) && !t_filling; }

void EnsureRegistered() {
    Registrar& r = TheRegistrar();
    if (!r.pending.load(std::memory_order_acquire) || t_filling) return;
    std::lock_guard<std::mutex> lock(r.lock);
    if (!r.pending.load(std::memory_order_relaxed)) return;
    t_filling = true;
    try {
        r.fill();
    } catch (...) {
        t_filling = false;
        throw;
    }
    t_filling = false;
    r.pending.store(false, std::memory_order_release);
}

// A repeated name takes over the old slot, so order is kept: A, B, C and then B again gives A, new
// B, C. A type registered under two names keeps both classes, but lookup by type finds the later
// one.
ClassInfo* RegisterClass(std::string fullName, std::type_index type) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(fullName);
    info->type = type;
    // Taken before info is moved into a vector, which leaves info empty.
    ClassInfo* raw = info.get();
    if (auto it = r.byName.find(raw->name); it != r.byName.end()) {
        for (auto& c : r.classes) {
            if (c.get() == it->second) {
                // The old class has to be moved out first, since assigning over the slot would
                // delete it.
                r.retired.push_back(std::move(c));
                c = std::move(info);
                break;
            }
        }
    } else {
        r.classes.push_back(std::move(info));
    }
    r.byName[raw->name] = raw;
    r.byType[type] = raw;
    return raw;
}

std::vector<const ClassInfo*> AllClasses() {
    EnsureRegistered();
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    std::vector<const ClassInfo*> out;
    out.reserve(r.classes.size());
    for (const auto& c : r.classes) out.push_back(c.get());
    std::sort(out.begin(), out.end(), [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
    return out;
}

const std::string& NameOfClass(const ClassInfo* info) { return info->name; }

namespace {
bool Listed(const std::vector<ExcludedMember>& list, const ClassInfo& cls, const std::string& member, const Callable& c) {
    for (const auto& e : list) {
        if (e.cls != cls.name || e.member != member) continue;
        if (e.params.empty() || (c.paramTypes && c.paramTypes() == e.params)) return true;
    }
    return false;
}
}  // namespace

std::size_t ExcludeMembers(const std::vector<ExcludedMember>& list, const MemberFilter& keep) {
    EnsureRegistered();
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    std::size_t dropped = 0;
    auto goes = [&](const ClassInfo& cls, const std::string& member, const Callable& c) {
        return Listed(list, cls, member, c) || (keep && !keep(cls, member, c));
    };
    auto prune = [&](ClassInfo& cls, const std::string& member, Overloads& set) {
        const auto before = set.size();
        std::erase_if(set, [&](const std::unique_ptr<Callable>& c) { return goes(cls, member, *c); });
        dropped += before - set.size();
    };
    for (auto& cls : r.classes) {
        for (auto* group : {&cls->methods, &cls->statics, &cls->metamethods}) {
            for (auto it = group->begin(); it != group->end();) {
                prune(*cls, it->first, it->second);
                it = it->second.empty() ? group->erase(it) : std::next(it);
            }
        }
        prune(*cls, "new", cls->constructors);
        for (auto* group : {&cls->properties, &cls->staticProperties}) {
            for (auto it = group->begin(); it != group->end();) {
                if (goes(*cls, it->first, *it->second.get)) {
                    dropped += it->second.set ? 2 : 1;
                    it = group->erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto it = cls->constants.begin(); it != cls->constants.end();) {
            bool listed = false;
            for (const auto& e : list) listed |= e.cls == cls->name && e.member == it->first;
            if (listed) {
                ++dropped;
                it = cls->constants.erase(it);
            } else {
                ++it;
            }
        }
    }
    return dropped;
}

const ClassInfo* FindClass(const std::string& fullName) {
    EnsureRegistered();
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.byName.find(fullName);
    return it == r.byName.end() ? nullptr : it->second;
}

const ClassInfo* FindClass(std::type_index type) {
    EnsureRegistered();
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<std::string> SplitParams(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    int depth = 0;
    auto flush = [&] {
        const auto b = part.find_first_not_of(' ');
        const auto e = part.find_last_not_of(' ');
        if (b != std::string::npos) out.push_back(part.substr(b, e - b + 1));
        part.clear();
    };
    for (char ch : text) {
        if (ch == '(' || ch == '<' || ch == '{') ++depth;
        if (ch == ')' || ch == '>' || ch == '}') --depth;
        if (ch == ',' && depth == 0) {
            flush();
        } else {
            part += ch;
        }
    }
    flush();
    return out;
}

std::vector<ParamDoc> ParseForm(const std::string& form, std::string* result) {
    std::string params = form;
    if (const auto arrow = form.rfind(" -> "); arrow != std::string::npos) {
        params = form.substr(0, arrow);
        if (result) *result = form.substr(arrow + 4);
    } else if (result) {
        result->clear();
    }
    std::vector<ParamDoc> out;
    for (const auto& p : SplitParams(params)) {
        const auto colon = p.find(':');
        if (colon == std::string::npos) throw std::logic_error("parameter '" + p + "' of form '" + form + "' has no type");
        ParamDoc d;
        d.name = p.substr(0, colon);
        d.type = p.substr(p.find_first_not_of(' ', colon + 1));
        if (d.name.ends_with('?')) {
            d.optional = true;
            d.name.pop_back();
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<ParamDoc> ParamsOf(const Callable& c) {
    std::vector<ParamDoc> out;
    if (!c.paramTypes) return out;
    const auto types = c.paramTypes();
    const auto optional = c.optionalParams ? c.optionalParams() : std::vector<bool>(types.size(), false);
    for (std::size_t i = 0; i < types.size(); ++i) {
        ParamDoc d;
        d.name = i < c.paramNames.size() ? c.paramNames[i] : std::string();
        d.type = types[i];
        // "T?" (an optional) already says it; "any" includes nil. A name
        // declared with a "!" is one the member itself refuses nil for,
        // although the conversion passes it ("callback!").
        const bool refusesNil = d.name.ends_with('!');
        if (refusesNil) d.name.pop_back();
        d.optional = i < optional.size() && optional[i] && d.type != "any" && !refusesNil;
        if (d.optional && d.type.ends_with('?')) d.type.pop_back();
        out.push_back(std::move(d));
    }
    return out;
}

namespace detail {

EnvCore* RawCoreOf(lua_State* L);

lua_State* NilProbe() {
    // Never closed: conversions ask it from any thread, at any time.
    static lua_State* probe = [] {
        lua_State* L = luaL_newstate();
        if (!L) throw std::bad_alloc();
        lua_pushnil(L);
        return L;
    }();
    return probe;
}

namespace {
// "FILE:LINE: " of the script line that called into native code, as Lua's
// own argument errors start; the C frames of metamethods and pcall between
// are passed over.
std::string Where(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; level <= 4 && lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar)) break;
        if (ar.currentline > 0) return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return {};
}
}  // namespace

std::string ClassName(const ClassInfo* cls) { return cls ? cls->name : std::string("bound object"); }

// The size is checked before the magic is read, since another library's userdata may be smaller
// than a Box. Light userdata has a different type tag and is refused as well.
Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, idx));
    return box->magic == kBoxMagic && box->cls ? box : nullptr;
}

// A class counts as its own base, and a null on either side gives false.
bool IsA(const ClassInfo* cls, const ClassInfo* base) {
    if (!base) return false;
    for (; cls; cls = cls->base) {
        if (cls == base) return true;
    }
    return false;
}

// Converts one inheritance step at a time, because a base part may lie at another address than the
// whole object. For C deriving from B and B from A, a cast to A applies C's toBase, then B's.
// Engine boxes are refused, and the result is also null when target is not in the chain.
void* CastPlain(const Box* box, const ClassInfo* target) {
    if (!target || box->control) return nullptr;
    void* p = box->raw;
    const ClassInfo* cls = box->cls;
    while (cls && cls != target) {
        p = cls->toBase ? cls->toBase(p) : nullptr;
        cls = cls->base;
    }
    return cls ? p : nullptr;
}

std::string TypeNameAt(lua_State* L, int idx) {
    if (const Box* box = ToBox(L, idx)) {
        if (box->control && !box->control->object) return ClassName(box->cls) + " (destroyed)";
        return ClassName(box->cls);
    }
    return luaL_typename(L, idx);
}

namespace {

void InstallInstanceMetatable(lua_State* L, const ClassInfo& cls);
bool FillDeferred(lua_State* L);

void PushMetatable(lua_State* L, const ClassInfo* cls) {
    lua_pushlightuserdata(L, const_cast<char*>(&kClassesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    // An object reaching the environment before its CS was first read.
    if (FillDeferred(L)) return PushMetatable(L, cls);
    // Bound when the environment was made, metatable not built yet: build it now.
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, -2);
    const bool pending = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!pending) {
        lua_pop(L, 1);
        throw std::logic_error("class " + ClassName(cls) + " was bound after this Lua environment was created");
    }
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    InstallInstanceMetatable(L, *cls);
    PushMetatable(L, cls);
}

// Leaves the cached userdata for key on the stack and returns it, or returns
// null with nothing pushed.
Box* FindCached(lua_State* L, const void* key) {
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // Both a missing entry and a userdata already emptied by BoxGc count as not found.
    Box* box = ToBox(L, -1);
    if (!box) lua_pop(L, 1);
    return box;
}

// Expects the userdata on top of the stack and leaves it there. An older entry for the same key is
// replaced.
void Cache(lua_State* L, const void* key) {
    lua_pushlightuserdata(L, const_cast<char*>(&kObjectsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

Box* NewBox(lua_State* L, const ClassInfo* cls) {
    PushMetatable(L, cls);  // first, so that a missing class leaves nothing behind
    void* ud = lua_newuserdata(L, sizeof(Box));
    // The Box is constructed before the metatable is attached, so BoxGc never meets raw memory.
    auto* box = new (ud) Box();
    box->cls = cls;
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    return box;
}

}  // namespace

// Pushes one userdata, reusing the cached one where possible. cls must not be null.
void PushPlain(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> owner, void* raw) {
    // An engine object in a plain box would pass nowhere an engine object is expected.
    if (cls->engine) throw std::logic_error("engine object of class " + cls->name + " pushed as a plain value");
    if (Box* cached = FindCached(L, raw)) {
        // An address alone does not identify an object: a struct and its first field share one.
        // The cached box is reused only if its class is cls or derives from it, and only if it has
        // an owner, since without one the object may be gone and its address taken by another.
        if (cached->raw == raw && cached->owner && IsA(cached->cls, cls)) return;
        lua_pop(L, 1);
    }
    Box* box = NewBox(L, cls);
    box->raw = raw;
    box->owner = std::move(owner);
    Cache(L, raw);
}

void* PushInline(lua_State* L, const ClassInfo* cls, std::size_t size) {
    if (cls->engine) throw std::logic_error("engine object of class " + cls->name + " pushed as a plain value");
    if (size > kInlineBytes) throw std::logic_error("value of class " + cls->name + " too large to hold inline");
    PushMetatable(L, cls);
    void* ud = lua_newuserdata(L, sizeof(Box) + size);
    auto* box = new (ud) Box();
    box->cls = cls;
    box->raw = static_cast<char*>(ud) + sizeof(Box);
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    // No cache entry: the value's address is its userdata's own, and no other
    // push can name it.
    return box->raw;
}

void PushEngine(lua_State* L, engine::Object* object, const ClassInfo* staticCls) {
    if (!object || object->destroyed()) {
        lua_pushnil(L);
        return;
    }
    // The key is the control block rather than the object, as boxes keep the control block and
    // read its object pointer to notice destruction.
    const engine::ObjectControl* key = object->control().get();
    if (Box* cached = FindCached(L, key)) {
        if (cached->control.get() == key) return;
        lua_pop(L, 1);
    }
    // Looks up the dynamic type first, so an object returned through a base pointer still gets its
    // own class's members. The declared class is the fallback for types that are not registered.
    const ClassInfo* cls = FindClass(typeid(*object));
    if (!cls) cls = staticCls;
    if (!cls) throw std::logic_error("no binding for engine object '" + object->name() + "'");
    // Scripts hold assets strongly: the userdata shares the asset's ownership,
    // so the asset store's release sees it in use and nothing that handed it
    // out (a response wrapper, say) takes it along when it goes.
    std::shared_ptr<void> owner;
    if (auto* asset = dynamic_cast<engine::Asset*>(object)) {
        owner = asset->weak_from_this().lock();
        // Thrown before NewBox pushes anything, so a failure leaves the stack unchanged.
        if (!owner) throw std::logic_error("asset '" + object->name() + "' is not owned by a std::shared_ptr");
    }
    Box* box = NewBox(L, cls);
    // For an engine object that is no asset, owner stays empty: the userdata does not keep it
    // alive, and later calls on it fail once it is destroyed.
    box->control = object->control();
    box->owner = std::move(owner);
    Cache(L, key);
}

bool PushCallError(lua_State* L, const ErrorSite& site) {
    // LuaJIT raises its errors as foreign exceptions, which have no C++ type.
    if (!abi::__cxa_current_exception_type()) return false;
    Callable named;  // a site outside the binder: only its name
    const Callable* c = site.member(L);
    if (!c) {
        named.name = site.name() ? site.name() : "?";
        c = &named;
    }
    std::string message;
    try {
        throw;
    } catch (const ArgError& e) {
        if (c->member && e.index() < c->first) {
            // A hand-written member checks its self like any argument.
            message = "calling '" + c->name + "' on bad self (" + e.what() + ")";
        } else if (c->property) {
            message = "bad value for '" + c->name + "' (" + e.what() + ")";
        } else {
            message = "bad argument #" + std::to_string(e.index() - c->first + 1) + " to '" + c->name + "' (" +
                      e.what() + ")";
        }
    } catch (const SelfError& e) {
        message = "calling '" + c->name + "' on bad self (" + ClassName(c->owner) + " expected, got " + e.got + ")";
    } catch (const DestroyedError&) {
        message = std::string("attempt to ") + (c->property ? "access '" : "call '") + c->name +
                  "' on a destroyed object";
    } catch (const std::exception& e) {
        // The member's own failure, in its own words.
        message = e.what();
        lua_pushlstring(L, message.data(), message.size());
        return true;
    } catch (...) {
        message = "unknown C++ exception in '" + c->name + "'";
        lua_pushlstring(L, message.data(), message.size());
        return true;
    }
    // What the script handed over was wrong: say where, as Lua's own
    // argument errors do.
    message.insert(0, Where(L));
    lua_pushlstring(L, message.data(), message.size());
    return true;
}

namespace {

// Arguments number top - first + 1: obj:f(1, 2) has top 3 and first 2, hence two. Exact counts are
// tried before short ones, so f(a) is preferred to f(a, b) for a single argument whatever their
// order. Surplus arguments match nothing.
const Callable* PickOverload(lua_State* L, const Overloads& set) {
    const int top = lua_gettop(L);
    for (const auto& c : set) {
        if (top - c->first + 1 == c->arity && c->match(L, c->first)) return c.get();
    }
    // Fewer arguments than parameters: the missing ones are nil.
    for (const auto& c : set) {
        if (top - c->first + 1 < c->arity && c->match(L, c->first)) return c.get();
    }
    return nullptr;
}

// "no overload of 'Play' takes (string); it takes (integer, function?) or ()"
void PushNoOverload(lua_State* L, const Overloads& set) {
    std::string types;
    const int first = set.empty() ? 1 : set.front()->first;
    for (int i = first; i <= lua_gettop(L); ++i) {
        if (!types.empty()) types += ", ";
        types += TypeNameAt(L, i);
    }
    const std::string name = set.empty() ? std::string("?") : set.front()->name;
    std::string forms;
    for (std::size_t k = 0; k < set.size(); ++k) {
        std::string form;
        for (const auto& p : ParamsOf(*set[k])) {
            const std::string type = p.type.starts_with("fun(") ? std::string("function") : p.type;
            form += (form.empty() ? "" : ", ") + type + (p.optional ? "?" : "");
        }
        forms += (k == 0 ? "" : k + 1 == set.size() ? " or " : ", ") + ("(" + form + ")");
    }
    std::string message = Where(L) + "no overload of '" + name + "' takes (" + types + ")";
    if (!forms.empty()) message += "; it takes " + forms;
    lua_pushlstring(L, message.data(), message.size());
}

}  // namespace

int DispatchThunk(lua_State* L) {
    const auto* set = static_cast<const Overloads*>(lua_touserdata(L, lua_upvalueindex(1)));
    const Callable* pick = PickOverload(L, *set);
    if (!pick) {
        // The message is built in a function of its own so that its strings are gone before
        // lua_error, which may leave without running destructors.
        PushNoOverload(L, *set);
        return lua_error(L);
    }
    // The pick is passed as the error site because upvalue 1 holds the whole set here, not a
    // Callable.
    return Guarded(L, pick, [L, pick] { return pick->invoke(L, pick); });
}

namespace {

int BoxGc(lua_State* L) {
    auto* box = static_cast<Box*>(lua_touserdata(L, 1));
    EnvCore* core = RawCoreOf(L);
    if (core) ++core->gcDepth;
    // Has to come before the destructor, while cls is still set. Otherwise SelfCache could go on
    // accepting this address without a type check.
    if (box->cls && box->cls->forget) box->cls->forget(box);
    box->~Box();
    // A finalized userdata can still be reached (resurrection); leave an
    // empty box that no longer passes as ours.
    new (box) Box();
    if (core) --core->gcDepth;
    return 0;
}

int BoxToString(lua_State* L) {
    const Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushliteral(L, "finalized object");
    } else if (box->control && !box->control->object) {
        lua_pushfstring(L, "%s (destroyed)", box->cls->name.c_str());
    } else {
        // The address shown is the userdata's, so it can change if the object is collected on the
        // Lua side and pushed again.
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), lua_touserdata(L, 1));
    }
    return 1;
}

// __index of classes with properties: upvalues methods, getters.
int InstanceIndex(lua_State* L) {
    // Methods are searched first and so win over a property of the same name. An unknown name
    // reads as nil.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// __newindex: upvalues setters, getters, class name.
int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(2));
        // The getters are consulted just to choose the message: a name with a getter but no setter
        // is read-only, any other is unknown.
        const bool readOnly = !lua_isnil(L, -1);
        return luaL_error(L, readOnly ? "cannot set '%s': it is read-only in %s"
                                      : "cannot set '%s': %s has no such member",
                          lua_tostring(L, 2), lua_tostring(L, lua_upvalueindex(3)));
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
}

// Class table __index: upvalue static getters.
int StaticIndex(lua_State* L) {
    // Lua calls this only for keys absent from the class table itself, so statics, constants and
    // fields set by scripts come first.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) return 1;
    lua_call(L, 0, 1);
    return 1;
}

// Class table __newindex: upvalues static setters, static getters, class name.
int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        return luaL_error(L, "cannot set '%s': it is read-only in %s", lua_tostring(L, 2),
                          lua_tostring(L, lua_upvalueindex(3)));
    }
    // Scripts may hang their own fields on a class table.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Pushes the closure for one member name; `mt` is the stack index of the
// class metatable (or 0 for none).
void PushMember(lua_State* L, const Overloads& set, int mt) {
    // A lone signature gets its own thunk and skips overload picking. The choice is fixed here, so
    // an overload added later does not reach closures already made. Upvalue 2 is the metatable, or
    // nil for statics and constructors.
    if (set.size() == 1) {
        lua_pushlightuserdata(L, set.front().get());
        if (mt) lua_pushvalue(L, mt); else lua_pushnil(L);
        lua_pushcclosure(L, set.front()->direct, 2);
    } else {
        lua_pushlightuserdata(L, const_cast<Overloads*>(&set));
        if (mt) lua_pushvalue(L, mt); else lua_pushnil(L);
        lua_pushcclosure(L, &DispatchThunk, 2);
    }
}

void PushOne(lua_State* L, const Callable& c, int mt) {
    lua_pushlightuserdata(L, const_cast<Callable*>(&c));
    if (mt) lua_pushvalue(L, mt); else lua_pushnil(L);
    lua_pushcclosure(L, c.direct, 2);
}

// Leaves CS.<path> on the stack, creating the tables on the way; `cs` is
// the stack index of the CS table.
void PushPath(lua_State* L, int cs, const std::string& name) {
    ARDEL_LUA_STACK_CHECK(L, 1);
    lua_pushvalue(L, cs);
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_getfield(L, -1, part.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

// The metatable of the class's instances: built the first time one of its
// objects reaches this environment (PushMetatable), since most runs use few
// of the classes, and every class's table of methods with those of all its
// bases was most of the time an environment took to start. Scripts never
// reach it other than through an object.
void InstallInstanceMetatable(lua_State* L, const ClassInfo& cls) {
    ARDEL_LUA_STACK_CHECK(L, 0);
    std::vector<const ClassInfo*> chain;  // base first
    for (const ClassInfo* c = &cls; c; c = c->base) chain.insert(chain.begin(), c);

    lua_newtable(L);  // metatable
    const int mt = lua_gettop(L);
    lua_pushcfunction(L, &BoxGc);
    lua_setfield(L, mt, "__gc");
    lua_pushcfunction(L, &BoxToString);
    lua_setfield(L, mt, "__tostring");

    lua_newtable(L);  // methods
    const int methods = lua_gettop(L);
    lua_newtable(L);  // getters
    const int getters = lua_gettop(L);
    lua_newtable(L);  // setters
    const int setters = lua_gettop(L);
    bool hasProperties = false;
    for (const ClassInfo* c : chain) {
        for (const auto& [name, set] : c->metamethods) {
            PushMember(L, set, 0);
            lua_setfield(L, mt, name.c_str());
        }
        for (const auto& [name, set] : c->methods) {
            PushMember(L, set, mt);
            lua_setfield(L, methods, name.c_str());
        }
        for (const auto& [name, prop] : c->properties) {
            hasProperties = true;
            PushOne(L, *prop.get, mt);
            lua_setfield(L, getters, name.c_str());
            if (prop.set) {
                PushOne(L, *prop.set, mt);
                lua_setfield(L, setters, name.c_str());
            } else {
                // A read-only property of a derived class hides a base setter.
                lua_pushnil(L);
                lua_setfield(L, setters, name.c_str());
            }
        }
    }
    if (hasProperties) {
        lua_pushvalue(L, methods);
        lua_pushvalue(L, getters);
        lua_pushcclosure(L, &InstanceIndex, 2);
    } else {
        // Plain table lookup: the fast path for method calls.
        lua_pushvalue(L, methods);
    }
    lua_setfield(L, mt, "__index");
    lua_pushvalue(L, setters);
    lua_pushvalue(L, getters);
    lua_pushstring(L, cls.name.c_str());
    lua_pushcclosure(L, &InstanceNewIndex, 3);
    lua_setfield(L, mt, "__newindex");
    lua_settop(L, mt);

    lua_pushlightuserdata(L, const_cast<char*>(&kClassesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
    lua_pushvalue(L, mt);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_settop(L, mt - 1);
}

// The class table under CS: constants, statics, constructors, static
// properties. Built with the environment, so that scripts see every class.
void InstallClassTable(lua_State* L, int cs, const ClassInfo& cls) {
    ARDEL_LUA_STACK_CHECK(L, 0);
    const int mt = lua_gettop(L) + 1;
    PushPath(L, cs, cls.name);
    const int table = lua_gettop(L);
    for (const auto& [name, value] : cls.constants) {
        lua_pushnumber(L, value);
        lua_setfield(L, table, name.c_str());
    }
    for (const auto& [name, set] : cls.statics) {
        PushMember(L, set, 0);
        lua_setfield(L, table, name.c_str());
    }
    if (!cls.constructors.empty() || !cls.staticProperties.empty()) {
        if (!lua_getmetatable(L, table)) lua_newtable(L);
        const int tmt = lua_gettop(L);
        if (!cls.constructors.empty()) {
            PushMember(L, cls.constructors, 0);
            lua_setfield(L, tmt, "__call");
        }
        if (!cls.staticProperties.empty()) {
            lua_newtable(L);
            const int sget = lua_gettop(L);
            lua_newtable(L);
            const int sset = lua_gettop(L);
            for (const auto& [name, prop] : cls.staticProperties) {
                PushOne(L, *prop.get, 0);
                lua_setfield(L, sget, name.c_str());
                if (prop.set) {
                    PushOne(L, *prop.set, 0);
                    lua_setfield(L, sset, name.c_str());
                }
            }
            lua_pushvalue(L, sget);
            lua_pushcclosure(L, &StaticIndex, 1);
            lua_setfield(L, tmt, "__index");
            lua_pushvalue(L, sset);
            lua_pushvalue(L, sget);
            lua_pushstring(L, cls.name.c_str());
            lua_pushcclosure(L, &StaticNewIndex, 3);
            lua_setfield(L, tmt, "__newindex");
            lua_settop(L, tmt);
        }
        lua_setmetatable(L, table);
    }
    lua_settop(L, mt - 1);
}

// Puts every registered class into the CS table at `cs`; they are this
// environment's (kPendingKey: class info -> true until its instance
// metatable is built).
void InstallClasses(lua_State* L, int cs) {
    ARDEL_LUA_STACK_CHECK(L, 0);
    lua_pushlightuserdata(L, const_cast<char*>(&kPendingKey));
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.lock);
    lua_createtable(L, 0, static_cast<int>(r.classes.size()));
    for (const auto& cls : r.classes) {
        lua_pushlightuserdata(L, cls.get());
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
    for (const auto& cls : r.classes) InstallClassTable(L, cs, *cls);
}

// The environment was made before the bindings were registered: registers
// them and fills its CS table now. Returns false when there was nothing to do.
bool FillDeferred(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kDeferredKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int cs = lua_gettop(L);
    EnsureRegistered();
    lua_pushlightuserdata(L, const_cast<char*>(&kDeferredKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // A plain table from now on, as if it had been filled when the environment was made.
    lua_pushnil(L);
    lua_setmetatable(L, cs);
    InstallClasses(L, cs);
    lua_pop(L, 1);
    return true;
}

// CS's __index and __newindex while it waits to be filled: fill it, then do
// what the access would have done on the filled table.
int DeferredIndex(lua_State* L) {
    Guarded(L, "CS", [L] {
        FillDeferred(L);
        return 0;
    });
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int DeferredNewIndex(lua_State* L) {
    Guarded(L, "CS", [L] {
        FillDeferred(L);
        return 0;
    });
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

}  // namespace

void InstallBindings(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kClassesKey));
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, const_cast<char*>(&kObjectsKey));
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    const int cs = lua_gettop(L);
    lua_pushvalue(L, cs);
    lua_setglobal(L, "CS");
    if (RegistrarPending()) {
        // Most of an environment's start was putting in classes a short run
        // never reads: that waits for the first read or write of CS.
        lua_pushlightuserdata(L, const_cast<char*>(&kDeferredKey));
        lua_pushvalue(L, cs);
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_createtable(L, 0, 2);
        lua_pushcfunction(L, &DeferredIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &DeferredNewIndex);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, cs);
    } else {
        InstallClasses(L, cs);
    }
    lua_pop(L, 1);
}

}  // namespace detail

// The running form is valid only inside a closure whose first upvalue is a Callable.
const Callable* ErrorSite::member(lua_State* L) const {
    return m_running ? detail::CallableOf(L) : m_member;
}

// A missing argument counts as null too. False, plain objects and finalized boxes do not.
bool IsNull(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return true;
    const detail::Box* box = detail::ToBox(L, idx);
    return box && box->control && !box->control->object;
}

int IsNullFunction(lua_State* L) {
    lua_pushboolean(L, IsNull(L, 1) ? 1 : 0);
    return 1;
}

}  // namespace ardel::lua
