#include "tarnwick/launcher/services/HotfixBridge.h"

namespace GameCode {

namespace {

template <class... T>
std::vector<Tarnwick::Core::Type> TypesOf(TypeList<T...>) {
    return {Tarnwick::Core::Type::Of<T>()...};
}

}  // namespace

const std::vector<Tarnwick::Core::Type> HotfixBridge::bridge = TypesOf(HotfixBridge::Types{});

}  // namespace GameCode
