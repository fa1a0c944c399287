#pragma once
// Class bindings in a small declarative form:
//
//   lua::Class<AudioManager>("Kiv.AudioManager")
//       .Constructor<>()
//       .Method("Play", &AudioManager::Play)                 // obj:Play(...)
//       .Method("Play", [](AudioManager& m, int id) {...})   // an overload
//       .Property("MusicVolume", &AudioManager::GetMusicVolume, &AudioManager::SetMusicVolume)
//       .Field("loop", &AudioManager::loop)
//       .Static("GetInstance", &AudioManager::GetInstance)   // CS.Kiv.AudioManager.GetInstance()
//       .Constant("MaxChannels", 8);
//   lua::Enum<ResType>("ResType").Value("Sprite", ResType::Sprite);
//
// Every environment created afterwards reaches the class as CS.Kiv.AudioManager.
// Overloads are picked by argument count, then by argument types, in the
// order they were declared. Classes deriving from engine::Object travel as
// userdata over weak handles, and an asset's userdata holds the asset as well
// (scripts hold assets strongly, however a binding returns them: T*,
// engine::Handle<T> or std::shared_ptr<T>); other classes are owned by their
// userdata through a std::shared_ptr.
#include <lua.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "bridge/guard.h"
#include "bridge/stack.h"
#include "bridge/type_names.h"

namespace ardel::lua {

struct Callable;
using InvokeFn = int (*)(lua_State* L, const Callable* c);
using MatchFn = bool (*)(lua_State* L, int first);

// One native signature callable from Lua.
struct Callable {
    std::string name;              // member name, for messages
    const ClassInfo* owner = nullptr;
    int first = 1;                 // stack index of the first Lua argument
    int arity = 0;                 // Lua arguments from `first` on
    bool member = false;           // self sits at index 1
    bool property = false;         // a getter or setter (for messages)
    lua_CFunction direct = nullptr;  // the lean closure body for a lone signature
    InvokeFn invoke = nullptr;
    MatchFn match = nullptr;
    alignas(std::max_align_t) unsigned char storage[32] = {};  // function or member pointer
    std::shared_ptr<void> functor;                              // callable object
    // The Lua-side parameter and result types (`ardel api`); null for
    // members that read the stack themselves.
    std::vector<std::string> (*paramTypes)() = nullptr;
    std::string (*resultType)() = nullptr;
    // Which parameters the conversion lets be nil or left out.
    std::vector<bool> (*optionalParams)() = nullptr;
    // The parameters' names, given where the member is declared (Params).
    std::vector<std::string> paramNames;
    // The call forms of a member that reads the stack itself (Forms), each
    // as "name: type, name?: type" with an optional " -> result".
    std::vector<std::string> forms;
};

// One parameter as scripts see it.
struct ParamDoc {
    std::string name;  // "" when the declaration names none
    std::string type;  // Lua-side type ("integer", "CS.GameObject", "fun(...)")
    bool optional = false;
};
// A typed signature's parameters (empty for members that read the stack).
std::vector<ParamDoc> ParamsOf(const Callable& c);
// The parameters and result of one declared form text ("a: string, b?: integer -> boolean").
std::vector<ParamDoc> ParseForm(const std::string& form, std::string* result = nullptr);
// Splits a list of names or parameters at its top-level commas.
std::vector<std::string> SplitParams(const std::string& text);

using Overloads = std::vector<std::unique_ptr<Callable>>;

struct PropertyBinding {
    std::unique_ptr<Callable> get, set;
};

struct ClassInfo {
    std::string name;  // full name, "Kiv.AudioManager"
    std::type_index type = typeid(void);
    bool engine = false;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    void (*forget)(void* box) = nullptr;  // drops a finalized box from SelfCache
    std::map<std::string, Overloads> methods, statics;
    std::map<std::string, PropertyBinding> properties, staticProperties;
    // Metatable entries of the instances ("__add", "__eq", "__tostring"...):
    // free functions, both operands from the first argument on.
    std::map<std::string, Overloads> metamethods;
    Overloads constructors;
    std::map<std::string, double> constants;
};

// The function that registers every binding, run the first time anything
// needs one (a class looked up or listed, an environment's CS read, a bound
// value pushed) instead of at start-up: a run that never reaches a binding
// never builds the thousands of them. Other threads asking meanwhile wait for
// it; what it registers counts as registered before every environment.
void SetRegistrar(void (*fill)());
// True while a registrar is set and has not run yet.
bool RegistrarPending();

// Adds a class; one registered earlier under the same name is replaced for
// environments created from now on.
ClassInfo* RegisterClass(std::string fullName, std::type_index type);
const ClassInfo* FindClass(const std::string& fullName);
// Every class and enumeration registered, by name (for listings).
std::vector<const ClassInfo*> AllClasses();

// A member left out of the script surface: the class's full name, the
// member's name ("new" for constructors) and, to pick one overload, its
// Lua-side parameter types (empty: every overload).
struct ExcludedMember {
    std::string cls, member;
    std::vector<std::string> params;
};
// Says whether one overload of a member stays (false leaves it out).
using MemberFilter = std::function<bool(const ClassInfo& cls, const std::string& member, const Callable& overload)>;
// Leaves out of every registered class the listed members and the overloads
// the filter refuses, for environments created from now on; returns how many
// signatures went. Call it after registering, before an environment exists.
std::size_t ExcludeMembers(const std::vector<ExcludedMember>& list, const MemberFilter& keep);
const ClassInfo* FindClass(std::type_index type);

// True for nil and for objects whose engine object has been destroyed.
bool IsNull(lua_State* L, int idx);
// isNull(x) for scripts.
int IsNullFunction(lua_State* L);

namespace detail {

// A Lua state holding one nil at index 1: what a conversion says of nil.
lua_State* NilProbe();

// Thrown by the self check; formatted with the member's name.
struct SelfError {
    std::string got;
};
struct DestroyedError {};

template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {
    static constexpr bool memberPointer = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool memberPointer = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool memberPointer = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

template <class P>
concept BoundClassArg = requires { Stack<std::remove_cvref_t<P>>::kBound; };

// How one parameter is fetched and handed to the function.
template <class P>
struct Arg {
    using D = std::remove_cvref_t<P>;
    static constexpr bool kByPointer = std::is_lvalue_reference_v<P> && BoundClassArg<P>;
    using Stored = std::conditional_t<kByPointer, D*, D>;
    static Stored get(lua_State* L, int idx) {
        if constexpr (kByPointer) {
            return Stack<D>::pointer(L, idx);
        } else {
            return Stack<D>::get(L, idx);
        }
    }
    static decltype(auto) pass(Stored& s) {
        if constexpr (kByPointer) {
            return static_cast<P>(*s);
        } else if constexpr (std::is_lvalue_reference_v<P>) {
            return static_cast<P>(s);
        } else {
            return std::move(s);
        }
    }
    static bool is(lua_State* L, int idx) { return Stack<D>::is(L, idx); }
};

template <class Tuple>
struct ArgList;
template <class... A>
struct ArgList<std::tuple<A...>> {
    static constexpr int count = sizeof...(A);
    static std::vector<bool> Optional() {
        [[maybe_unused]] lua_State* P = NilProbe();
        return {Arg<A>::is(P, 1)...};
    }
    static bool Match(lua_State* L, int first) {
        return MatchImpl(L, first, std::index_sequence_for<A...>{});
    }
    template <std::size_t... I>
    static bool MatchImpl(lua_State* L, int first, std::index_sequence<I...>) {
        (void)L;
        (void)first;
        return (Arg<A>::is(L, first + static_cast<int>(I)) && ...);
    }
    // Fetches the arguments and calls fn(args...); pushes its result.
    template <class R, class Fn>
    static int Run(lua_State* L, int first, Fn&& fn) {
        return RunImpl<R>(L, first, fn, std::index_sequence_for<A...>{});
    }
    template <class R, class Fn, std::size_t... I>
    static int RunImpl(lua_State* L, int first, Fn& fn, std::index_sequence<I...>) {
        (void)first;
        std::tuple<typename Arg<A>::Stored...> stored{Arg<A>::get(L, first + static_cast<int>(I))...};
        (void)stored;
        if constexpr (std::is_void_v<R>) {
            fn(Arg<A>::pass(std::get<I>(stored))...);
            return 0;
        } else {
            return ::ardel::lua::Push(L, fn(Arg<A>::pass(std::get<I>(stored))...));
        }
    }
};

template <class Tuple>
struct DropFirst;
template <>
struct DropFirst<std::tuple<>> {
    using First = void;
    using Rest = std::tuple<>;
};
template <class H, class... T>
struct DropFirst<std::tuple<H, T...>> {
    using First = H;
    using Rest = std::tuple<T...>;
};

// The object a member is called on, checked to be a T (or derived from it).
#define ARDEL_LUA_INLINE [[gnu::always_inline]] inline

// The last box of exactly T that passed the self check on this thread: a
// one-entry cache that spares the type check when a script calls members of
// one object in a row. A box's finalizer clears it (ClassInfo::forget).
template <class T>
struct SelfCache {
    static inline thread_local void* last = nullptr;
    static void Forget(void* box) {
        if (last == box) last = nullptr;
    }
};

template <class T>
ARDEL_LUA_INLINE T* Self(lua_State* L) {
    Box* box = nullptr;
    void* ud = lua_touserdata(L, 1);
    if (ud && ud == SelfCache<T>::last) {
        // The address of a live box of T: whatever the value is, the memory is that box.
        box = static_cast<Box*>(ud);
    } else if (ud && lua_type(L, 1) == LUA_TUSERDATA && static_cast<Box*>(ud)->cls == ClassSlot<T>::info) {
        // A box of exactly T, recognised by its class pointer.
        box = static_cast<Box*>(ud);
        SelfCache<T>::last = ud;
    }
    if (!box) {
        box = ToBox(L, 1);
        if (!box || !IsA(box->cls, ClassSlot<T>::info)) throw SelfError{TypeNameAt(L, 1)};
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        engine::Object* obj = box->control ? box->control->object : nullptr;
        if (!obj) throw DestroyedError{};
        return static_cast<T*>(obj);
    } else {
        if (box->cls == ClassSlot<T>::info) return static_cast<T*>(box->raw);
        return static_cast<T*>(CastPlain(box, ClassSlot<T>::info));
    }
}

inline const Callable* CallableOf(lua_State* L) {
    return static_cast<const Callable*>(lua_touserdata(L, lua_upvalueindex(1)));
}

template <class Invoker>
int Thunk(lua_State* L) {
    // Invokers with the function compiled in never read the upvalue on the
    // success path: every API call counts on the lean path.
    const Callable* c = Invoker::kNeedsCallable ? CallableOf(L) : nullptr;
    return Guarded(L, ErrorSite::RunningMember(), [L, c] { return Invoker::Invoke(L, c); });
}

// A member that reads the Lua stack itself (RawMethod, a raw Static): the
// function sits in the Callable's storage and runs inside the guard.
inline int RawThunk(lua_State* L) {
    return Guarded(L, ErrorSite::RunningMember(), [L] {
        lua_CFunction f = nullptr;
        std::memcpy(&f, CallableOf(L)->storage, sizeof f);
        return f(L);
    });
}

// Picks an overload by count, then by types; shared by every overloaded member.
int DispatchThunk(lua_State* L);

// Methods and setters: self, then the signature's arguments.
template <class T, class F>
struct MemberInvoker {
    static constexpr bool kNeedsCallable = true;
    using Traits = FnTraits<F>;
    static constexpr bool kMemberPointer = Traits::memberPointer;
    using Params = std::conditional_t<kMemberPointer, typename Traits::Args,
                                      typename DropFirst<typename Traits::Args>::Rest>;
    static const F* FunctorOf(const Callable* c) {
        if constexpr (std::is_pointer_v<F>) {
            return reinterpret_cast<const F*>(c->storage);
        } else {
            return static_cast<const F*>(c->functor.get());
        }
    }
    ARDEL_LUA_INLINE static int Invoke(lua_State* L, const Callable* c) {
        T* self = Self<T>(L);
        if constexpr (kMemberPointer) {
            F pm;
            std::memcpy(&pm, c->storage, sizeof(F));
            return ArgList<Params>::template Run<typename Traits::Ret>(
                L, c->first, [self, pm](auto&&... a) -> decltype(auto) {
                    return (self->*pm)(std::forward<decltype(a)>(a)...);
                });
        } else {
            using SelfP = typename DropFirst<typename Traits::Args>::First;
            // Function pointers sit in the inline storage, other callables in functor.
            auto* f = FunctorOf(c);
            return ArgList<Params>::template Run<typename Traits::Ret>(
                L, c->first, [self, f](auto&&... a) -> decltype(auto) {
                    if constexpr (std::is_pointer_v<SelfP>) {
                        return (*f)(self, std::forward<decltype(a)>(a)...);
                    } else {
                        return (*f)(*self, std::forward<decltype(a)>(a)...);
                    }
                });
        }
    }
};

// Statics and constructors: the signature's arguments only.
template <class F>
struct FreeInvoker {
    static constexpr bool kNeedsCallable = true;
    using Traits = FnTraits<F>;
    using Params = typename Traits::Args;
    static int Invoke(lua_State* L, const Callable* c) {
        if constexpr (std::is_pointer_v<F>) {
            F fn;
            std::memcpy(&fn, c->storage, sizeof(F));
            return ArgList<Params>::template Run<typename Traits::Ret>(L, c->first, fn);
        } else {
            F& f = *static_cast<F*>(c->functor.get());
            return ArgList<Params>::template Run<typename Traits::Ret>(L, c->first, f);
        }
    }
};

// A member function compiled into its thunk (Class::Method<&T::F>).
template <class T, auto F>
struct FixedMemberInvoker {
    static constexpr bool kNeedsCallable = false;
    using Traits = FnTraits<decltype(F)>;
    using Params = typename Traits::Args;
    ARDEL_LUA_INLINE static int Invoke(lua_State* L, const Callable*) {
        T* self = Self<T>(L);
        return ArgList<Params>::template Run<typename Traits::Ret>(
            L, 2, [self](auto&&... a) -> decltype(auto) { return (self->*F)(std::forward<decltype(a)>(a)...); });
    }
};

template <auto F>
struct FixedFreeInvoker {
    static constexpr bool kNeedsCallable = false;
    using Traits = FnTraits<decltype(F)>;
    using Params = typename Traits::Args;
    static int Invoke(lua_State* L, const Callable*) {
        return ArgList<Params>::template Run<typename Traits::Ret>(L, 1, F);
    }
};

struct NoFunction {};

template <class Invoker, class F>
std::unique_ptr<Callable> MakeCallable(std::string name, const ClassInfo* owner, bool member, int first, F f) {
    auto c = std::make_unique<Callable>();
    c->name = std::move(name);
    c->owner = owner;
    c->member = member;
    c->first = first;
    c->arity = ArgList<typename Invoker::Params>::count;
    c->direct = &Thunk<Invoker>;
    c->invoke = &Invoker::Invoke;
    c->match = &ArgList<typename Invoker::Params>::Match;
    c->paramTypes = &TupleTypeNames<typename Invoker::Params>::get;
    c->resultType = &TypeName<std::remove_cvref_t<typename Invoker::Traits::Ret>>::get;
    c->optionalParams = &ArgList<typename Invoker::Params>::Optional;
    if constexpr (std::is_same_v<F, NoFunction>) {
        (void)f;
    } else if constexpr (std::is_pointer_v<F> || std::is_member_function_pointer_v<F>) {
        static_assert(sizeof(F) <= sizeof(c->storage));
        std::memcpy(c->storage, &f, sizeof(F));
    } else {
        c->functor = std::make_shared<F>(std::move(f));
    }
    return c;
}

}  // namespace detail

template <class T>
class Class {
public:
    explicit Class(std::string fullName) : m_info(RegisterClass(std::move(fullName), typeid(T))) {
        m_info->engine = std::is_base_of_v<engine::Object, T>;
        m_info->forget = &detail::SelfCache<T>::Forget;
        ClassSlot<T>::info = m_info;
    }

    // Adds members to a class bound earlier: extension operations that
    // scripts call as methods of its objects (go:FindGO("a/b")).
    static Class Extend() {
        if (!ClassSlot<T>::info) throw std::logic_error("extending a class that is not bound");
        return Class(const_cast<ClassInfo*>(ClassSlot<T>::info));
    }

    // Names the bound base class (registered before); its members are found
    // through this class and objects of this class pass where it is expected.
    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>);
        if (!ClassSlot<B>::info) throw std::logic_error(m_info->name + ": base class is not bound");
        m_info->base = ClassSlot<B>::info;
        m_info->toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // CS.Name(args...) makes a new object owned by Lua.
    template <class... A>
    Class& Constructor() {
        static_assert(!std::is_base_of_v<engine::Object, T>, "engine objects are made by the engine");
        return Constructor([](A... a) { return std::make_shared<T>(std::move(a)...); });
    }
    // A factory; its result (a shared_ptr<T>, a handle...) is what the call gives.
    template <class F>
    Class& Constructor(F factory) {
        using Inv = detail::FreeInvoker<F>;
        m_info->constructors.push_back(detail::MakeCallable<Inv>(m_info->name, m_info, false, 2, std::move(factory)));
        m_last = m_info->constructors.back().get();
        return *this;
    }

    // A member pointer of T (or a base of T), or a callable whose first
    // parameter is T&, const T& or T*. Repeat the name for overloads.
    template <class F>
    Class& Method(const std::string& name, F f) {
        using Inv = detail::MemberInvoker<T, F>;
        m_info->methods[name].push_back(detail::MakeCallable<Inv>(name, m_info, true, 2, std::move(f)));
        m_last = m_info->methods[name].back().get();
        return *this;
    }

    // A member that reads the Lua stack itself: self at 1, its arguments
    // from 2 on (as error messages count them). A C++ exception it throws
    // becomes a Lua error naming the member, as Guarded does; it has no
    // overloads and replaces a member of the same name.
    Class& RawMethod(const std::string& name, lua_CFunction f) {
        InstallRaw(m_info->methods[name], name, f, true);
        return *this;
    }

    // The lean form: the member function is compiled into the closure.
    template <auto F>
    Class& Method(const std::string& name) {
        static_assert(std::is_member_function_pointer_v<decltype(F)>);
        using Inv = detail::FixedMemberInvoker<T, F>;
        m_info->methods[name].push_back(detail::MakeCallable<Inv>(name, m_info, true, 2, detail::NoFunction{}));
        m_last = m_info->methods[name].back().get();
        return *this;
    }

    template <auto F>
    Class& Static(const std::string& name) {
        using Inv = detail::FixedFreeInvoker<F>;
        m_info->statics[name].push_back(detail::MakeCallable<Inv>(name, m_info, false, 1, detail::NoFunction{}));
        m_last = m_info->statics[name].back().get();
        return *this;
    }

    template <class F>
    Class& Static(const std::string& name, F f) {
        if constexpr (std::is_convertible_v<F, lua_CFunction> && std::is_pointer_v<F>) {
            // Reads the Lua stack itself, as a RawMethod does.
            InstallRaw(m_info->statics[name], name, f, false);
        } else {
            using Inv = detail::FreeInvoker<F>;
            m_info->statics[name].push_back(detail::MakeCallable<Inv>(name, m_info, false, 1, std::move(f)));
        }
        m_last = m_info->statics[name].back().get();
        return *this;
    }

    // An operator of the instances: `name` is the metatable key ("__add",
    // "__mul", "__unm", "__eq", "__lt", "__le", "__tostring", "__concat");
    // f takes the operands as Lua gives them, so `2 * v` and `v * 2` are two
    // overloads. Inherited by derived classes.
    template <class F>
    Class& Meta(const std::string& name, F f) {
        using Inv = detail::FreeInvoker<F>;
        m_info->metamethods[name].push_back(detail::MakeCallable<Inv>(name, m_info, false, 1, std::move(f)));
        m_last = m_info->metamethods[name].back().get();
        return *this;
    }

    // Names the parameters of the member declared just before, in order:
    // .Method("Play", ...).Params("times, callback"). The count must match.
    Class& Params(const std::string& names) {
        if (!m_last || !m_last->paramTypes) throw std::logic_error(m_info->name + ": Params follows a typed member");
        auto list = SplitParams(names);
        if (static_cast<int>(list.size()) != m_last->arity) {
            throw std::logic_error(m_info->name + "." + m_last->name + ": " + std::to_string(list.size()) +
                                   " parameter names for " + std::to_string(m_last->arity) + " parameters");
        }
        m_last->paramNames = std::move(list);
        return *this;
    }
    // The call forms of the member declared just before, when it reads the
    // stack itself: {"message: any, module?: string", "module: string, format: string, args: table"}.
    Class& Forms(std::vector<std::string> forms) {
        if (!m_last || m_last->paramTypes) throw std::logic_error(m_info->name + ": Forms follows a raw member");
        for (const auto& f : forms) ParseForm(f);  // refuses a malformed form here, at start-up
        m_last->forms = std::move(forms);
        return *this;
    }

    template <class G>
    Class& Property(const std::string& name, G getter) {
        auto& p = m_info->properties[name];
        p.get = detail::MakeCallable<detail::MemberInvoker<T, G>>(name, m_info, true, 2, std::move(getter));
        p.get->property = true;
        m_last = nullptr;
        return *this;
    }
    template <class G, class S>
    Class& Property(const std::string& name, G getter, S setter) {
        Property(name, std::move(getter));
        auto& p = m_info->properties[name];
        p.set = detail::MakeCallable<detail::MemberInvoker<T, S>>(name, m_info, true, 2, std::move(setter));
        p.set->property = true;
        m_last = nullptr;
        return *this;
    }

    // A data member read and written as a plain field.
    template <class M, class C>
    Class& Field(const std::string& name, M C::*field) {
        if constexpr (std::is_const_v<M>) {
            return Property(name, [field](const T& o) -> const M& { return o.*field; });
        } else {
            return Property(
                name, [field](const T& o) -> const M& { return o.*field; },
                [field](T& o, const M& v) { o.*field = v; });
        }
    }

    template <class G>
    Class& StaticProperty(const std::string& name, G getter) {
        auto& p = m_info->staticProperties[name];
        p.get = detail::MakeCallable<detail::FreeInvoker<G>>(name, m_info, false, 1, std::move(getter));
        p.get->property = true;
        m_last = nullptr;
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const std::string& name, G getter, S setter) {
        StaticProperty(name, std::move(getter));
        auto& p = m_info->staticProperties[name];
        p.set = detail::MakeCallable<detail::FreeInvoker<S>>(name, m_info, false, 1, std::move(setter));
        p.set->property = true;
        m_last = nullptr;
        return *this;
    }

    template <class V>
    Class& Constant(const std::string& name, V value) {
        m_info->constants[name] = static_cast<double>(value);
        return *this;
    }

    const ClassInfo* info() const { return m_info; }

private:
    explicit Class(ClassInfo* existing) : m_info(existing) {}

    void InstallRaw(Overloads& set, const std::string& name, lua_CFunction f, bool member) {
        auto c = std::make_unique<Callable>();
        c->name = name;
        c->owner = m_info;
        c->member = member;
        c->first = member ? 2 : 1;
        c->direct = &detail::RawThunk;
        static_assert(sizeof f <= sizeof c->storage);
        std::memcpy(c->storage, &f, sizeof f);
        set.clear();
        set.push_back(std::move(c));
        m_last = set.back().get();
    }

    ClassInfo* m_info;
    Callable* m_last = nullptr;  // the member Params and Forms describe
};

// An enumeration: a table of integers under its full name.
template <class E>
class Enum {
public:
    explicit Enum(std::string fullName) : m_info(RegisterClass(std::move(fullName), typeid(E))) {}
    Enum& Value(const std::string& name, E value) {
        m_info->constants[name] = static_cast<double>(static_cast<std::underlying_type_t<E>>(value));
        return *this;
    }

private:
    ClassInfo* m_info;
};

}  // namespace ardel::lua
