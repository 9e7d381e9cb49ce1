// Properties from typed texts: every keyword, culture casing, pieces, missing values.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/core/Culture.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Property.h"
#include "tarnwick/core/PropertyConvert.h"

using namespace Tarnwick::Core;

namespace {

// Turns pairs of keyword and text into typed properties and checks both the resulting type and the
// value. ValueOf opens a property at an expected type, so a wrong type fails the test, and
// kMissing stands for an absent text, which differs from an empty one. The cases move from single
// values to arrays, unknown keywords and the current culture, which affects both keyword matching
// and number reading.
const std::optional<std::string_view> kMissing;

template <class T>
const typename Property<T>::Stored& ValueOf(const std::shared_ptr<IProperty>& p) {
    // The checked cast returns null when the property holds another type; throwing then names the
    // actual type instead of dereferencing null. The returned reference belongs to the property,
    // so with a temporary property it must be used within the same expression.
    auto* typed = dynamic_cast<Property<T>*>(p.get());
    if (!typed) throw std::runtime_error("property of type " + p->Type().FullName());
    return typed->GetValue();
}

TEST(PropertyConvert, ScalarKeywords) {
    auto hp = PropertyConvert::From("hp", "int", "12");
    EXPECT_EQ(*hp->Name(), "hp");
    EXPECT_EQ(hp->Type(), Type::Of<std::int32_t>());
    EXPECT_EQ(ValueOf<std::int32_t>(hp), 12);
    // 2147483648 is one more than the largest 32-bit signed value, so it would not survive a
    // 32-bit conversion.
    EXPECT_EQ(ValueOf<std::int64_t>(PropertyConvert::From("xp", "LONG", "2147483648")),
              2147483648LL);
    EXPECT_EQ(ValueOf<float>(PropertyConvert::From("f", "Float", "0.5")), 0.5f);
    EXPECT_EQ(ValueOf<double>(PropertyConvert::From("d", "double", "1e3")), 1000.0);
    EXPECT_TRUE(ValueOf<bool>(PropertyConvert::From("b", "bool", " True ")));
    // The separator has no meaning for a single text, which is kept whole.
    EXPECT_EQ(*ValueOf<std::string>(PropertyConvert::From("s", "Str", "a;b")), "a;b");
}

TEST(PropertyConvert, TextsThatDoNotConvertGiveZero) {
    // A fraction is not cut to 12: the whole text fails to convert and gives 0.
    EXPECT_EQ(ValueOf<std::int32_t>(PropertyConvert::From("hp", "INT", "12.5")), 0);
    EXPECT_FALSE(ValueOf<bool>(PropertyConvert::From("b", "BOOL", "1")));
    EXPECT_EQ(ValueOf<std::int32_t>(PropertyConvert::From("hp", "INT", kMissing)), 0);
    EXPECT_EQ(ValueOf<double>(PropertyConvert::From("d", "DOUBLE", kMissing)), 0.0);
    auto s = PropertyConvert::From("s", "STR", kMissing);
    EXPECT_EQ(s->Type(), Type::Of<std::string>());
    // A missing text stays missing for STR, while the empty text below is kept as a present, empty
    // value.
    EXPECT_FALSE(ValueOf<std::string>(s).has_value());
    EXPECT_EQ(*ValueOf<std::string>(PropertyConvert::From("s", "STR", "")), "");
}

TEST(PropertyConvert, ArrayKeywordsCutAtTheSeparator) {
    // The empty piece between the two separators is kept and converts to 0, so positions are
    // preserved.
    EXPECT_EQ(*ValueOf<std::vector<std::int32_t>>(PropertyConvert::From("a", "INTARR", "1;;3")),
              (std::vector<std::int32_t>{1, 0, 3}));
    // Cutting an empty text gives one empty piece, hence one zero and not an empty array.
    EXPECT_EQ(*ValueOf<std::vector<std::int32_t>>(PropertyConvert::From("a", "intarr", "")),
              (std::vector<std::int32_t>{0}));
    EXPECT_EQ(*ValueOf<std::vector<std::string>>(PropertyConvert::From("a", "STRARR", "a;b;")),
              (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(*ValueOf<std::vector<std::int32_t>>(PropertyConvert::From("a", "INTARR", "1,2", ',')),
              (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(
        *ValueOf<std::vector<std::string>>(PropertyConvert::From("a", "STRARR", "x;y, z", ',')),
        (std::vector<std::string>{"x;y", " z"}))
        << "pieces are not trimmed";
    EXPECT_EQ(*ValueOf<std::vector<std::int64_t>>(PropertyConvert::From("a", "LONGARR", "5;x")),
              (std::vector<std::int64_t>{5, 0}));
    EXPECT_EQ(*ValueOf<std::vector<float>>(PropertyConvert::From("a", "FLOATARR", "0.5;1")),
              (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(*ValueOf<std::vector<double>>(PropertyConvert::From("a", "DOUBLEARR", "2.5")),
              (std::vector<double>{2.5}));
    EXPECT_EQ(*ValueOf<std::vector<bool>>(PropertyConvert::From("a", "BOOLARR", "true;no;TRUE")),
              (std::vector<bool>{true, false, true}));
    for (const char* keyword :
         {"INTARR", "LONGARR", "FLOATARR", "DOUBLEARR", "BOOLARR", "STRARR"}) {
        // Unlike the scalar keywords, which fall back to zero or a missing value, array keywords
        // need a text to cut.
        EXPECT_THROW(PropertyConvert::From("a", keyword, kMissing), NullReferenceError) << keyword;
    }
}

TEST(PropertyConvert, OtherKeywordsKeepTheRawText) {
    // Keywords are not trimmed, so "INT " does not match INT and falls through to the raw form, a
    // std::any holding the text.
    for (const char* keyword : {"INT ", "", "VECTOR", "int[]"}) {
        auto p = PropertyConvert::From("raw", keyword, "Mixed Case;1");
        EXPECT_EQ(p->Type(), Type::Of<std::any>()) << "'" << keyword << "'";
        EXPECT_EQ(std::any_cast<std::string>(p->Value()), "Mixed Case;1") << "'" << keyword << "'";
    }
    EXPECT_FALSE(PropertyConvert::From("raw", "OTHER", kMissing)->Value().has_value());
    EXPECT_THROW(PropertyConvert::From("x", kMissing, "1"), NullReferenceError);
}

TEST(PropertyConvert, KeywordIsUpperCasedByTheCurrentCulture) {
    // Under Turkic rules a small i becomes a dotted capital, so "int" no longer equals INT. The
    // scope object must stay alive for as long as the culture is needed.
    Culture::Scope scope(std::make_shared<Culture>("turkic", NumberFormat{}, CasingRules::Turkic));
    for (const char* keyword : {"int", "intarr"}) {
        auto p = PropertyConvert::From("hp", keyword, "12");
        EXPECT_EQ(p->Type(), Type::Of<std::any>())
            << keyword << ": small i is not the capital I here";
    }
    EXPECT_EQ(ValueOf<std::int32_t>(PropertyConvert::From("hp", "INT", "12")), 12);
    EXPECT_EQ(ValueOf<bool>(PropertyConvert::From("b", "bool", "true")), true) << "no small i";
}

TEST(PropertyConvert, NumbersReadWithTheCurrentCulture) {
    NumberFormat nf;
    nf.DecimalSeparator = ",";
    nf.GroupSeparator = ".";
    Culture::Scope scope(std::make_shared<Culture>("comma", nf));
    EXPECT_EQ(ValueOf<double>(PropertyConvert::From("d", "DOUBLE", "1,5")), 1.5);
    // The array is cut at the semicolon first, then each piece is read by the culture: "1,5" is
    // 1.5 and "2.000" is two thousand.
    EXPECT_EQ(*ValueOf<std::vector<double>>(PropertyConvert::From("d", "DOUBLEARR", "1,5;2.000")),
              (std::vector<double>{1.5, 2000}));
}

TEST(PropertyConvert, MadePropertiesHaveNoCallbacksAndAreUsable) {
    auto p = PropertyConvert::From(std::nullopt, "INT", "1");
    EXPECT_FALSE(p->Name().has_value());
    int calls = 0;
    p->RegisterCallback(PropertyChangeCallback::From(
        [&](IProperty&, const std::any&, const std::any&) { ++calls; }));
    p->SetValue(2);
    EXPECT_EQ(calls, 1);
    // A missing name prints as nothing, but the equals sign stays.
    EXPECT_EQ(p->ToString(), "=2");
}

}  // namespace
