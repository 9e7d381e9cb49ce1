// Type names and the process-wide registry of class descriptors.
#include "tarnwick/core/Type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Tarnwick::Core {
namespace internal {

std::string DottedName(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == ':' && i + 1 < raw.size() && raw[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

std::string SimpleName(std::string_view dotted) {
    // The last dot outside template arguments.
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < dotted.size(); ++i) {
        char c = dotted[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '.' && depth == 0) cut = i + 1;
    }
    return std::string(dotted.substr(cut));
}

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, const TypeDescriptor*> byInfo;
    // Descriptors replaced by a fuller one stay alive and reachable: Type values made from
    // them may still be held.
    std::vector<const TypeDescriptor*> replaced;
};
Registry& TheRegistry() {
    static Registry* r = new Registry();  // never destroyed: descriptors outlive static objects
    return *r;
}
}  // namespace

const TypeDescriptor& Register(const TypeDescriptor& d) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.byInfo.try_emplace(std::type_index(*d.info), nullptr);
    if (inserted || (it->second->throwAs == nullptr && d.throwAs != nullptr)) {
        // A class first seen through an object has no factory or cast; Of<T> brings them.
        if (!inserted) r.replaced.push_back(it->second);
        it->second = new TypeDescriptor(d);
    }
    return *it->second;
}

namespace {
struct CastKey {
    std::type_index exact;
    std::type_index base;
    bool operator==(const CastKey&) const = default;
};
struct CastKeyHash {
    std::size_t operator()(const CastKey& k) const {
        return k.exact.hash_code() * 31 + k.base.hash_code();
    }
};
struct CastCache {
    std::mutex mutex;
    std::unordered_map<CastKey, CastFacts, CastKeyHash> facts;
};
CastCache& TheCastCache() {
    static CastCache* c = new CastCache();
    return *c;
}
}  // namespace

CastFacts LookupCast(const std::type_info& exact, const std::type_info& base) {
    CastCache& c = TheCastCache();
    std::lock_guard lock(c.mutex);
    auto it = c.facts.find(CastKey{exact, base});
    return it == c.facts.end() ? CastFacts{} : it->second;
}

void StoreIs(const std::type_info& exact, const std::type_info& base, bool is) {
    CastCache& c = TheCastCache();
    std::lock_guard lock(c.mutex);
    CastFacts& f = c.facts[CastKey{exact, base}];
    f.knownIs = true;
    f.is = is;
}

void StoreOffset(const std::type_info& exact, const std::type_info& base, std::ptrdiff_t offset) {
    CastCache& c = TheCastCache();
    std::lock_guard lock(c.mutex);
    CastFacts& f = c.facts[CastKey{exact, base}];
    f.knownOffset = true;
    f.offset = offset;
}

}  // namespace internal

const std::string& Type::FullName() const {
    static const std::string empty;
    return m_Desc ? m_Desc->fullName : empty;
}

const std::string& Type::Name() const {
    static const std::string empty;
    return m_Desc ? m_Desc->name : empty;
}

Type TypeOfInfo(const std::type_info& info) {
    using namespace internal;
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        auto it = r.byInfo.find(std::type_index(info));
        if (it != r.byInfo.end()) return Type(it->second);
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string raw = (status == 0 && demangled) ? demangled : info.name();
    std::free(demangled);
    std::string dotted = DottedName(raw);
    return Type(&Register(TypeDescriptor{&info, dotted, SimpleName(dotted), nullptr, nullptr}));
}

}  // namespace Tarnwick::Core
