// Run-time class identity: a small value naming a class by its exact type, with the full
// dotted name ("GameCode.PatcherWaitChoiceState") for messages, a factory for classes that
// can be made on demand, and a test whether the class derives from a given base.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Tarnwick::Core {

namespace internal {

// Compiler-given name of T, e.g. "GameCode::PatcherInitState".
template <class T>
constexpr std::string_view RawTypeName() {
    std::string_view p = __PRETTY_FUNCTION__;
    const std::string_view key = "T = ";
    auto start = p.find(key) + key.size();
    auto end = p.find_first_of(";]", start);
    return p.substr(start, end - start);
}

std::string DottedName(std::string_view raw);  // "A::B<C::D>" -> "A.B<C.D>"
std::string SimpleName(std::string_view dotted);  // "A.B.C" -> "C" (template arguments kept)

// The names of a class. Replaced as a whole (never changed in place) when a fuller record of
// the class arrives, so a reader always sees a consistent pair.
struct TypeNames {
    std::string fullName;
    std::string name;
};

// The outcome of one run-time upcast test, cached in the exact class's descriptor.
enum class CastState : std::uint8_t { Unknown, NotBase, Base, BaseWithOffset };

struct CastSlot {
    std::atomic<const void*> base{nullptr};  // the base's descriptor; set last
    std::atomic<CastState> state{CastState::Unknown};
    std::atomic<std::ptrdiff_t> offset{0};
};

// One record per class in the whole process (also across shared libraries and modules loaded
// at run time): its address is the class's identity. A class first met through an object gets
// its record from the compiler's type information; Type::Of<T> later completes that very
// record with the factory and the cast, so both ways of meeting the class give one identity.
struct TypeDescriptor {
    static constexpr int kCastSlots = 8;

    const std::type_info* info = nullptr;
    // The hash of the class's compiler name, taken once: the same for one class in every
    // library, and the order of hashed containers stays the one the name gives.
    std::size_t hash = 0;
    std::atomic<const TypeNames*> names{nullptr};
    // Makes a new object of the class; null when the class is abstract or has no
    // parameterless constructor.
    std::atomic<std::shared_ptr<void> (*)()> create{nullptr};
    // Throws the given object pointer as a pointer to the exact class; set for classes named
    // through Type::Of (the mark of a complete record).
    std::atomic<void (*)(void*)> throwAs{nullptr};
    // Upcast results for the first bases asked for (more go to a shared table).
    CastSlot casts[kCastSlots];
};

template <class T>
void ThrowAs(void* p) {
    throw static_cast<T*>(p);
}

template <class T>
std::shared_ptr<void> CreateOf() {
    if constexpr (std::is_class_v<T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        return std::make_shared<T>();
    } else {
        return nullptr;
    }
}

// The process-wide record of the class of `info`, made with `names`, `create` and `throwAs`
// unless there is one already; an existing record that lacks the factory and cast gets them
// (and these names). Returns the one record of the class.
const TypeDescriptor& Register(const std::type_info& info, std::string_view rawName,
                               std::shared_ptr<void> (*create)(), void (*throwAs)(void*));

template <class T>
[[gnu::noinline]] const TypeDescriptor& RegisterOf() {
    return Register(
        typeid(T), RawTypeName<T>(),
        std::is_class_v<T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>
            ? &CreateOf<T>
            : nullptr,
        std::is_class_v<T> ? &ThrowAs<T> : nullptr);
}

// The record of T, found once per class and library; after that a guarded load.
template <class T>
[[gnu::always_inline]] inline const TypeDescriptor& DescriptorOf() {
    static const TypeDescriptor& d = RegisterOf<T>();
    return d;
}

// The cached upcast facts of (exact, base).
const CastSlot& FindCast(const TypeDescriptor& exact, const TypeDescriptor& base);
// Finds out, from the compiler's records of both classes, whether `base` is a public base of
// `exact` (IsBase), or the base sub-object of the object `object` of class `exact`
// (FindUpcast, null when not a base), and caches the answer. Works the same for a class only
// ever met through an object.
bool IsBase(const TypeDescriptor& exact, const TypeDescriptor& base);
void* FindUpcast(const TypeDescriptor& exact, const TypeDescriptor& base, void* object);

}  // namespace internal

class Type {
public:
    // The empty type: names no class (a missing argument).
    constexpr Type() = default;

    template <class T>
    static Type Of() {
        return Type(&internal::DescriptorOf<std::remove_cv_t<T>>());
    }

    bool IsEmpty() const { return m_Desc == nullptr; }
    explicit operator bool() const { return m_Desc != nullptr; }

    // Full dotted name, namespace included; empty for the empty type.
    const std::string& FullName() const;
    // Name without its namespace.
    const std::string& Name() const;

    // True when objects of this class can be made by CreateInstance.
    bool CanCreate() const { return m_Desc && m_Desc->create.load(std::memory_order_acquire); }

    // True when this class is Base or derives publicly from it.
    template <class Base>
    bool Is() const {
        if (!m_Desc) return false;
        const internal::TypeDescriptor& base = internal::DescriptorOf<std::remove_cv_t<Base>>();
        if (m_Desc == &base) return true;
        internal::CastState known = internal::FindCast(*m_Desc, base).state.load(std::memory_order_acquire);
        if (known != internal::CastState::Unknown) return known != internal::CastState::NotBase;
        return internal::IsBase(*m_Desc, base);
    }

    // Makes a new object of this class seen as Base. Returns null when the class cannot be
    // made or does not derive from Base.
    template <class Base>
    std::shared_ptr<Base> CreateInstance() const {
        if (!m_Desc) return nullptr;
        auto create = m_Desc->create.load(std::memory_order_acquire);
        if (!create) return nullptr;
        std::shared_ptr<void> obj = create();
        Base* base = Cast<Base>(obj.get());
        if (!base) return nullptr;
        return std::shared_ptr<Base>(std::move(obj), base);
    }

    // Upcasts a pointer to an object of exactly this class to Base (null when not a base).
    // The first cast of a class to a base walks the compiler's class records (as a catch
    // clause does); later ones reuse the offset it found.
    template <class Base>
    Base* Cast(void* exact) const {
        if (!m_Desc || !exact) return nullptr;
        const internal::TypeDescriptor& base = internal::DescriptorOf<std::remove_cv_t<Base>>();
        if (m_Desc == &base) return static_cast<Base*>(exact);
        const internal::CastSlot& slot = internal::FindCast(*m_Desc, base);
        internal::CastState known = slot.state.load(std::memory_order_acquire);
        if (known == internal::CastState::NotBase) return nullptr;
        if (known == internal::CastState::BaseWithOffset) {
            return reinterpret_cast<Base*>(static_cast<char*>(exact) +
                                           slot.offset.load(std::memory_order_relaxed));
        }
        return static_cast<Base*>(internal::FindUpcast(*m_Desc, base, exact));
    }

    const std::type_info* Info() const { return m_Desc ? m_Desc->info : nullptr; }

    // One class, one record: identity is the record's address.
    friend bool operator==(const Type& a, const Type& b) { return a.m_Desc == b.m_Desc; }
    // A pointer-sized key, the same for every Type value of one class.
    const void* Key() const { return m_Desc; }
    std::size_t Hash() const { return m_Desc ? m_Desc->hash : 0; }

private:
    friend Type TypeOfInfo(const std::type_info& info);
    explicit Type(const internal::TypeDescriptor* d) : m_Desc(d) {}
    const internal::TypeDescriptor* m_Desc = nullptr;
};

// The exact class of a polymorphic object. A class never named through Type::Of gets a
// descriptor with its name from the compiler's type information, and no factory.
Type TypeOfInfo(const std::type_info& info);

template <class T>
Type TypeOfObject(const T& obj) {
    return TypeOfInfo(typeid(obj));
}

}  // namespace Tarnwick::Core

template <>
struct std::hash<Tarnwick::Core::Type> {
    std::size_t operator()(const Tarnwick::Core::Type& t) const noexcept { return t.Hash(); }
};
