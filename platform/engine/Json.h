// JSON reader that fills plain records by field name (over nlohmann-json).
//
// A record type R becomes readable by declaring, where argument-dependent lookup finds it
// (a hidden friend inside R is the usual place):
//   template <class V> friend void JsonFields(R& r, V&& field) {
//       field("Id", r.Id);
//       field("Name", r.Name);
//   }
// Reading rules:
//   - a key that is absent, or whose value is null, leaves its field at its initial value;
//   - keys the record does not name are ignored;
//   - field types: 32- and 64-bit integers (integral JSON numbers within range), bool,
//     float and double, std::string, std::optional<std::string> (absent stays absent),
//     nested records, and std::vector of any of these (a null element is a default one);
//   - a value of the wrong kind, or an integer out of range, is a JsonError naming the key;
//   - text that is empty or only white space yields no record (std::nullopt);
//   - text that is not JSON, or whose top-level value is not an object, is a JsonError.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Platform::Engine {

// The reader's error: text that is not JSON, or a value that does not fit its field.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& message) : std::runtime_error(message) {}
};

namespace internal {

// Stands in for the visitor when testing whether a type is a record.
struct JsonFieldProbe {
    template <class T>
    void operator()(const char*, T&) const {}
};

template <class R>
concept JsonRecord = std::is_class_v<R> && requires(R& r, JsonFieldProbe p) {
    JsonFields(r, p);
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

[[noreturn]] inline void Mismatch(const std::string& path, const char* expected,
                                  const nlohmann::json& j) {
    throw JsonError("JSON value of '" + path + "' is " + j.type_name() + ", expected " + expected);
}

template <class T>
void ReadValue(const nlohmann::json& j, T& out, const std::string& path);

struct JsonFieldReader {
    const nlohmann::json& object;
    const std::string& path;

    template <class T>
    void operator()(const char* key, T& member) const {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) return;
        ReadValue(*it, member, path.empty() ? std::string(key) : path + "." + key);
    }
};

template <class T>
void ReadValue(const nlohmann::json& j, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Mismatch(path, "a boolean", j);
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) Mismatch(path, "an integer", j);
        bool fits = j.is_number_unsigned()
                        ? j.get<std::uint64_t>() <=
                              static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                        : j.get<std::int64_t>() >= std::numeric_limits<T>::min() &&
                              j.get<std::int64_t>() <= std::numeric_limits<T>::max();
        if (!fits) throw JsonError("JSON value of '" + path + "' is out of range");
        out = j.is_number_unsigned() ? static_cast<T>(j.get<std::uint64_t>())
                                     : static_cast<T>(j.get<std::int64_t>());
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) Mismatch(path, "a number", j);
        out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Mismatch(path, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (!j.is_string()) Mismatch(path, "a string", j);
        out = j.get<std::string>();
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Mismatch(path, "an array", j);
        T items;
        items.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            items.emplace_back();
            if (!j[i].is_null())
                ReadValue(j[i], items.back(), path + "[" + std::to_string(i) + "]");
        }
        out = std::move(items);
    } else if constexpr (JsonRecord<T>) {
        if (!j.is_object()) Mismatch(path, "an object", j);
        JsonFields(out, JsonFieldReader{j, path});
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be read from JSON");
    }
}

}  // namespace internal

class Json {
public:
    // Reads `text` as one JSON object into a new R (see the rules above). Returns no record
    // for empty text; throws JsonError for anything that is not a JSON object of fitting
    // values. Never reads past `text`.
    template <class R>
    requires internal::JsonRecord<R>
    static std::optional<R> FromJson(std::string_view text) {
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(text.begin(), text.end());
        } catch (const nlohmann::json::exception& e) {
            throw JsonError(std::string("JSON text could not be read: ") + e.what());
        }
        if (!j.is_object()) internal::Mismatch("(top level)", "an object", j);
        R record{};
        internal::ReadValue(j, record, std::string());
        return record;
    }
};

}  // namespace Platform::Engine
