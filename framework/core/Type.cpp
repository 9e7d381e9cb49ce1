// Type names and the process-wide registry of class descriptors.
#include "tarnwick/core/Type.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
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
        // Only a pair of colons becomes a dot, and the extra step of i skips the second one; a
        // lone colon is copied as it is.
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
    // Stays 0 when no outer dot exists, so the whole text is the name. For "A.B<C.D>" the dot at
    // index 1 sets it to 2, the inner dot is passed over at depth 1, and the result is "B<C.D>".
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
    // By the address of the compiler's record (cheap), then by the class it names (one class
    // may have a record per library; this table compares their names).
    std::unordered_map<const std::type_info*, TypeDescriptor*> byAddress;
    std::unordered_map<std::type_index, TypeDescriptor*> byInfo;
    // Names a fuller record replaced: kept, since their texts may still be referred to.
    std::vector<const TypeNames*> replacedNames;
};
Registry& TheRegistry() {
    static Registry* r = new Registry();  // never destroyed: descriptors outlive static objects
    return *r;
}

const TypeNames* MakeNames(std::string_view raw) {
    std::string dotted = DottedName(raw);
    std::string simple = SimpleName(dotted);
    return new TypeNames{std::move(dotted), std::move(simple)};  // kept for the process
}

// Under the registry's lock.
TypeDescriptor* FindLocked(Registry& r, const std::type_info& info) {
    if (auto it = r.byAddress.find(&info); it != r.byAddress.end()) return it->second;
    auto it = r.byInfo.find(std::type_index(info));
    if (it == r.byInfo.end()) return nullptr;
    r.byAddress.emplace(&info, it->second);
    return it->second;
}

// Casts asked for beyond a record's own slots.
struct OverflowCasts {
    std::mutex mutex;
    std::unordered_map<const TypeDescriptor*,
                       std::unordered_map<const void*, std::unique_ptr<CastSlot>>>
        slots;
};
OverflowCasts& TheOverflowCasts() {
    static OverflowCasts* c = new OverflowCasts();
    return *c;
}
std::mutex& CastWriteMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}
const CastSlot& EmptyCastSlot() {
    static const CastSlot* slot = new CastSlot();
    return *slot;
}
}  // namespace

const TypeDescriptor& Register(const std::type_info& info, std::string_view rawName,
                               std::shared_ptr<void> (*create)(), void (*throwAs)(void*)) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (TypeDescriptor* d = FindLocked(r, info)) {
        if (throwAs && !d->throwAs.load(std::memory_order_relaxed)) {
            // Met through an object first: this record of the class brings the factory, the
            // cast and the names of its source form.
            r.replacedNames.push_back(d->names.load(std::memory_order_relaxed));
            d->names.store(MakeNames(rawName), std::memory_order_release);
            d->create.store(create, std::memory_order_release);
            d->throwAs.store(throwAs, std::memory_order_release);
        }
        return *d;
    }
    auto* d = new TypeDescriptor();  // never freed: Type values may be held anywhere
    d->info = &info;
    d->hash = info.hash_code();
    d->names.store(MakeNames(rawName), std::memory_order_relaxed);
    d->create.store(create, std::memory_order_relaxed);
    d->throwAs.store(throwAs, std::memory_order_relaxed);
    r.byAddress.emplace(&info, d);
    r.byInfo.emplace(std::type_index(info), d);
    return *d;
}

const CastSlot& FindCast(const TypeDescriptor& exact, const TypeDescriptor& base) {
    for (const CastSlot& slot : exact.casts) {
        const void* b = slot.base.load(std::memory_order_acquire);
        if (b == &base) return slot;
        if (!b) return EmptyCastSlot();
    }
    OverflowCasts& c = TheOverflowCasts();
    std::lock_guard lock(c.mutex);
    auto& forExact = c.slots[&exact];
    auto it = forExact.find(&base);
    return it == forExact.end() ? EmptyCastSlot() : *it->second;
}

namespace {
void StoreCast(const TypeDescriptor& exact, const TypeDescriptor& base, bool is,
               const std::ptrdiff_t* offset) {
    std::lock_guard writeLock(CastWriteMutex());
    CastSlot* slot = nullptr;
    bool fresh = false;
    auto& slots = const_cast<TypeDescriptor&>(exact).casts;
    for (CastSlot& s : slots) {
        const void* b = s.base.load(std::memory_order_relaxed);
        if (b == &base || !b) {
            slot = &s;
            fresh = !b;
            break;
        }
    }
    if (!slot) {
        OverflowCasts& c = TheOverflowCasts();
        std::lock_guard lock(c.mutex);
        auto& entry = c.slots[&exact][&base];
        if (!entry) {
            entry = std::make_unique<CastSlot>();
            entry->base.store(&base, std::memory_order_relaxed);
        }
        slot = entry.get();
    }
    if (offset) slot->offset.store(*offset, std::memory_order_relaxed);
    const CastState state = !is ? CastState::NotBase
                                : (offset ? CastState::BaseWithOffset : CastState::Base);
    // An offset once known stays known.
    if (slot->state.load(std::memory_order_relaxed) != CastState::BaseWithOffset)
        slot->state.store(state, std::memory_order_release);
    if (fresh) slot->base.store(&base, std::memory_order_release);
}

// The catch-clause test: can a thrown object of class `exact` be caught as `base`? On success
// `*object` is moved to the base sub-object (a null object stays null).
bool Upcast(const TypeDescriptor& exact, const TypeDescriptor& base, void** object) {
    return base.info->__do_catch(exact.info, object, 1);
}
}  // namespace

bool IsBase(const TypeDescriptor& exact, const TypeDescriptor& base) {
    void* none = nullptr;
    const bool is = Upcast(exact, base, &none);
    StoreCast(exact, base, is, nullptr);
    return is;
}

void* FindUpcast(const TypeDescriptor& exact, const TypeDescriptor& base, void* object) {
    void* adjusted = object;
    const bool is = Upcast(exact, base, &adjusted);
    const std::ptrdiff_t offset = static_cast<char*>(adjusted) - static_cast<char*>(object);
    StoreCast(exact, base, is, is ? &offset : nullptr);
    return is ? adjusted : nullptr;
}

}  // namespace internal

const std::string& Type::FullName() const {
    static const std::string empty;
    return m_Desc ? m_Desc->names.load(std::memory_order_acquire)->fullName : empty;
}

const std::string& Type::Name() const {
    static const std::string empty;
    return m_Desc ? m_Desc->names.load(std::memory_order_acquire)->name : empty;
}

namespace {
// Per thread, the records last found for compiler records: most lookups are a repeat and then
// take no lock. Records live for the whole process, so a cached one never goes stale.
struct InfoCacheEntry {
    const std::type_info* info;
    const internal::TypeDescriptor* desc;
};
constexpr std::size_t kInfoCacheSize = 64;
thread_local InfoCacheEntry t_InfoCache[kInfoCacheSize] __attribute__((tls_model("initial-exec")));
std::size_t InfoCacheIndex(const std::type_info& info) {
    auto v = reinterpret_cast<std::uintptr_t>(&info);
    return (v >> 3 ^ v >> 9) & (kInfoCacheSize - 1);
}
}  // namespace

Type TypeOfInfo(const std::type_info& info) {
    using namespace internal;
    InfoCacheEntry& cached = t_InfoCache[InfoCacheIndex(info)];
    if (cached.info == &info) return Type(cached.desc);
    Registry& r = TheRegistry();
    const TypeDescriptor* found = nullptr;
    {
        std::lock_guard lock(r.mutex);
        found = FindLocked(r, info);
    }
    if (!found) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
        std::string raw = (status == 0 && demangled) ? demangled : info.name();
        std::free(demangled);
        found = &Register(info, raw, nullptr, nullptr);
    }
    cached = InfoCacheEntry{&info, found};
    return Type(found);
}

}  // namespace Tarnwick::Core
