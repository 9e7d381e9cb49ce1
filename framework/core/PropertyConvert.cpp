// The keyword table of typed property texts.
#include "tarnwick/core/PropertyConvert.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Property.h"

namespace Tarnwick::Core {

namespace {

// Makes a typed property from a type keyword and a value text. From upper-cases the keyword and
// compares it with each known word in turn; scalar texts go to a Utils converter, while array
// texts are first cut by Pieces and then converted as a list. Make and MakeArray wrap the result
// in the matching Property and return it as an IProperty.
std::vector<std::string> Pieces(Utils::TextArg value, char split) {
    // Array keywords therefore need a value, while STR accepts a missing one.
    if (!value) throw NullReferenceError();
    std::vector<std::string> out;
    std::string_view rest = *value;
    for (;;) {
        std::size_t cut = rest.find(split);
        // Empty pieces are kept: "1,,2" cut at a comma gives "1", "" and "2", and an empty text
        // gives one empty piece. When no separator is left, the count is npos and the piece is the
        // whole rest.
        out.emplace_back(rest.substr(0, cut));
        if (cut == std::string_view::npos) return out;
        rest.remove_prefix(cut + 1);
    }
}

template <class T>
std::shared_ptr<IProperty> Make(std::optional<std::string> name,
                                typename Property<T>::Stored value) {
    return std::make_shared<Property<T>>(std::move(name), std::move(value));
}

// Arrays are stored as shared objects, so the vector is moved into a shared pointer first.
template <class E>
std::shared_ptr<IProperty> MakeArray(std::optional<std::string> name, std::vector<E> values) {
    return Make<std::vector<E>>(std::move(name),
                                std::make_shared<std::vector<E>>(std::move(values)));
}

}  // namespace

std::shared_ptr<IProperty> PropertyConvert::From(std::optional<std::string> fieldName,
                                                 Utils::TextArg fieldType, Utils::TextArg value,
                                                 char split) {
    if (!fieldType) throw NullReferenceError();
    const std::string keyword = Culture::Current().ToUpper(*fieldType);
    // An alias, so the branches can move from it; each branch returns, so the name is moved at
    // most once.
    auto& name = fieldName;
    if (keyword == "INT") return Make<std::int32_t>(std::move(name), Utils::ToInt(value));
    if (keyword == "LONG") return Make<std::int64_t>(std::move(name), Utils::ToLong(value));
    if (keyword == "FLOAT") return Make<float>(std::move(name), Utils::ToFloat(value));
    if (keyword == "DOUBLE") return Make<double>(std::move(name), Utils::ToDouble(value));
    if (keyword == "BOOL") return Make<bool>(std::move(name), Utils::ToBool(value));
    if (keyword == "STR") {
        // A missing value stays missing instead of becoming an empty text.
        return Make<std::string>(std::move(name),
                                 value ? std::optional<std::string>(*value) : std::nullopt);
    }
    if (keyword == "INTARR")
        return MakeArray(std::move(name), Utils::ToIntArray(Pieces(value, split)));
    if (keyword == "LONGARR")
        return MakeArray(std::move(name), Utils::ToLongArray(Pieces(value, split)));
    if (keyword == "FLOATARR")
        return MakeArray(std::move(name), Utils::ToFloatArray(Pieces(value, split)));
    if (keyword == "DOUBLEARR")
        return MakeArray(std::move(name), Utils::ToDoubleArray(Pieces(value, split)));
    if (keyword == "BOOLARR")
        return MakeArray(std::move(name), Utils::ToBoolArray(Pieces(value, split)));
    if (keyword == "STRARR") return MakeArray(std::move(name), Pieces(value, split));
    // An unknown keyword is not an error: the property holds the raw text as an untyped value, or
    // an empty one when the value is missing.
    return Make<std::any>(std::move(name), value ? std::any(std::string(*value)) : std::any());
}

}  // namespace Tarnwick::Core
