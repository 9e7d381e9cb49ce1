#include "tarnwick/launcher/services/PatchOperations.h"

namespace GameCode {

namespace {

// The table holds each number once and in ascending order; the hooks depend on both.
constexpr bool InOrderAndInRange() {
    // Starting at -1 admits 0 as the first number. Gaps pass, as from 93 to 97, but a repeated
    // number fails.
    int last = -1;
    for (const PatchOperation& op : PatchOperations::Table) {
        if (op.Number <= last || op.Number > PatchOperations::MaxNumber) return false;
        last = op.Number;
    }
    return true;
}
static_assert(InOrderAndInRange(), "operation numbers must ascend and stay within 0..MaxNumber");

// Lookups stop at the first match, so a repeated key would hide the later operation.
constexpr bool KeysUnique() {
    const auto& t = PatchOperations::Table;
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t j = i + 1; j < t.size(); ++j)
            if (t[i].Key == t[j].Key) return false;
    return true;
}
static_assert(KeysUnique(), "an operation key names one operation");

}  // namespace

std::optional<int> PatchOperations::Find(std::string_view key) {
    for (const PatchOperation& op : Table)
        if (op.Key == key) return op.Number;
    return std::nullopt;
}

// Free numbers such as 99 give none.
std::optional<std::string_view> PatchOperations::KeyOf(int number) {
    for (const PatchOperation& op : Table)
        if (op.Number == number) return op.Key;
    return std::nullopt;
}

std::map<std::string, int> PatchOperations::Keys() {
    std::map<std::string, int> keys;
    for (const PatchOperation& op : Table) keys.emplace(op.Key, op.Number);
    return keys;
}

}  // namespace GameCode
