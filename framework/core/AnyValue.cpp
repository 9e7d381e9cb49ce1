// The process-wide registry of untyped value shapes.
#include "tarnwick/core/AnyValue.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace Tarnwick::Core {

namespace {

// Keeps one record per registered C++ type, so that an untyped value can later be read as an
// enumeration number or as a shared object. The two Add functions write records and the two
// readers fetch them through Find, all under the registry's mutex. A reader works on its own copy
// of the record, so the stored conversion function runs after the lock is released.
struct Shape {
    const std::type_info* underlying = nullptr;  // enumerations
    std::int64_t (*readEnum)(const std::any&) = nullptr;
    Type pointee;  // shared objects
    std::shared_ptr<void> (*readShared)(const std::any&) = nullptr;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::type_index, Shape> shapes;
};

Registry& TheRegistry() {
    static Registry* r = new Registry();  // never destroyed: used until the process ends
    return *r;
}

bool Find(const std::type_info& type, Shape& out) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.shapes.find(std::type_index(type));
    if (it == r.shapes.end()) return false;
    out = it->second;
    return true;
}

}  // namespace

void AnyValue::AddEnum(const std::type_info& type, const std::type_info& underlying,
                       EnumReader read) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The subscript creates an empty record or returns the existing one, so registering a type
    // again just rewrites the same fields.
    Shape& s = r.shapes[std::type_index(type)];
    s.underlying = &underlying;
    s.readEnum = read;
}

void AnyValue::AddShared(const std::type_info& type, Type pointee, SharedReader read) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Shape& s = r.shapes[std::type_index(type)];
    s.pointee = pointee;
    s.readShared = read;
}

std::optional<std::int64_t> AnyValue::EnumNumber(const std::any& value,
                                                 const std::type_info& underlying) {
    Shape shape;
    if (!value.has_value() || !Find(value.type(), shape) || !shape.readEnum) return std::nullopt;
    // The match is exact: an enumeration over int asked for as std::int64_t gives nothing,
    // although its number would fit.
    if (*shape.underlying != underlying) return std::nullopt;
    return shape.readEnum(value);
}

std::shared_ptr<void> AnyValue::ReadSharedObject(const std::any& value, Type& pointee,
                                                 bool& known) {
    Shape shape;
    // A registered enumeration is found here too, but its readShared is null, so it counts as
    // unknown and `pointee` stays untouched.
    known = value.has_value() && Find(value.type(), shape) && shape.readShared;
    if (!known) return nullptr;
    pointee = shape.pointee;
    return shape.readShared(value);
}

}  // namespace Tarnwick::Core
