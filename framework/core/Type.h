// Run-time class identity: a small value naming a class by its exact type, with the full
// dotted name ("GameCode.PatcherWaitChoiceState") for messages, a factory for classes that
// can be made on demand, and a test whether the class derives from a given base.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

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

struct TypeDescriptor {
    const std::type_info* info;
    std::string fullName;
    std::string name;
    // Makes a new object of the class; empty when the class is abstract or has no
    // parameterless constructor.
    std::shared_ptr<void> (*create)();
    // Throws the given object pointer as a pointer to the exact class, so that a handler for
    // a base pointer can catch it: this is how a run-time upcast to any base is done.
    void (*throwAs)(void*);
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

// Stores the descriptor in the process-wide registry unless one for the same class is there
// already, and returns the registered one (one descriptor per class, also across libraries).
const TypeDescriptor& Register(const TypeDescriptor& d);

template <class T>
const TypeDescriptor& DescriptorOf() {
    static const TypeDescriptor& d = Register(TypeDescriptor{
        &typeid(T), DottedName(RawTypeName<T>()), SimpleName(DottedName(RawTypeName<T>())),
        std::is_class_v<T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>
            ? &CreateOf<T>
            : nullptr,
        std::is_class_v<T> ? &ThrowAs<T> : nullptr});
    return d;
}

// Results of run-time upcasts, cached per (exact class, base): whether the class derives
// from the base, and the base sub-object's offset within an object of the exact class (which
// is fixed for a most-derived class). Filled on first use; thread-safe.
struct CastFacts {
    bool knownIs = false;
    bool is = false;
    bool knownOffset = false;
    std::ptrdiff_t offset = 0;
};
CastFacts LookupCast(const std::type_info& exact, const std::type_info& base);
void StoreIs(const std::type_info& exact, const std::type_info& base, bool is);
void StoreOffset(const std::type_info& exact, const std::type_info& base, std::ptrdiff_t offset);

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
    bool CanCreate() const { return m_Desc && m_Desc->create; }

    // True when this class is Base or derives publicly from it.
    template <class Base>
    bool Is() const {
        if (!m_Desc || !m_Desc->throwAs) return false;
        if (*m_Desc->info == typeid(Base)) return true;
        internal::CastFacts facts = internal::LookupCast(*m_Desc->info, typeid(Base));
        if (facts.knownIs) return facts.is;
        bool is = false;
        try {
            m_Desc->throwAs(nullptr);
        } catch (Base*) {
            is = true;
        } catch (...) {
        }
        internal::StoreIs(*m_Desc->info, typeid(Base), is);
        return is;
    }

    // Makes a new object of this class seen as Base. Returns null when the class cannot be
    // made or does not derive from Base.
    template <class Base>
    std::shared_ptr<Base> CreateInstance() const {
        if (!CanCreate()) return nullptr;
        std::shared_ptr<void> obj = m_Desc->create();
        Base* base = Cast<Base>(obj.get());
        if (!base) return nullptr;
        return std::shared_ptr<Base>(obj, base);
    }

    // Upcasts a pointer to an object of exactly this class to Base (null when not a base).
    // The first cast of a class to a base goes through the exception machinery; later ones
    // reuse the offset it found.
    template <class Base>
    Base* Cast(void* exact) const {
        if (!m_Desc || !m_Desc->throwAs || !exact) return nullptr;
        internal::CastFacts facts = internal::LookupCast(*m_Desc->info, typeid(Base));
        if (facts.knownIs && !facts.is) return nullptr;
        if (facts.knownOffset)
            return reinterpret_cast<Base*>(static_cast<char*>(exact) + facts.offset);
        Base* found = nullptr;
        try {
            m_Desc->throwAs(exact);
        } catch (Base* b) {
            found = b;
        } catch (...) {
        }
        internal::StoreIs(*m_Desc->info, typeid(Base), found != nullptr);
        if (found)
            internal::StoreOffset(*m_Desc->info, typeid(Base),
                                  reinterpret_cast<char*>(found) - static_cast<char*>(exact));
        return found;
    }

    const std::type_info* Info() const { return m_Desc ? m_Desc->info : nullptr; }

    friend bool operator==(const Type& a, const Type& b) {
        if (a.m_Desc == b.m_Desc) return true;
        if (!a.m_Desc || !b.m_Desc) return false;
        return *a.m_Desc->info == *b.m_Desc->info;
    }
    std::size_t Hash() const { return m_Desc ? m_Desc->info->hash_code() : 0; }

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
