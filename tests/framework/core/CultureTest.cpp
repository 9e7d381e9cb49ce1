// Culture casing and number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarnwick/core/Culture.h"

using namespace Tarnwick::Core;

// Checks upper-casing and number texts against exact strings, comparing the invariant culture with
// ones built in the tests from a casing rule or a NumberFormat.
TEST(Culture, UpperCasingFollowsTheCasingRules) {
    const Culture& inv = Culture::Invariant();
    Culture turkic("turkic", NumberFormat{}, CasingRules::Turkic);
    EXPECT_EQ(inv.ToUpper("intarr"), "INTARR");
    EXPECT_EQ(turkic.ToUpper("intarr"), "\u0130NTARR");
    EXPECT_EQ(inv.ToUpper("\u0131"), "I");
    EXPECT_EQ(turkic.ToUpper("\u0131"), "I");
    EXPECT_EQ(inv.ToUpper("Str 1_x"), "STR 1_X");
    EXPECT_EQ(inv.ToUpper("\u00e9\u00ff\u03c9\u0436"), "\u00c9\u0178\u03a9\u0416");
    EXPECT_EQ(inv.ToUpper("\xff\xfe"), "\xff\xfe");  // not UTF-8: copied
}

TEST(Culture, NumberTexts) {
    NumberFormat nf;
    nf.DecimalSeparator = ",";
    nf.NegativeSign = "~";
    Culture comma("comma", nf);
    const Culture& inv = Culture::Invariant();
    EXPECT_EQ(inv.FormatInteger(-42), "-42");
    // The magnitude of the smallest 64-bit value is one more than the largest positive one, so it
    // can't be had by negating within the signed type.
    EXPECT_EQ(comma.FormatInteger(std::numeric_limits<std::int64_t>::min()),
              "~9223372036854775808");
    // The cases sit on both sides of the switch to exponent form: 1e14 and 0.0001 stay plain,
    // while 1e15 and 1.25e-5 do not.
    struct Case {
        double value;
        const char* text;
    } doubles[] = {
        {1.5, "1.5"},        {0.1, "0.1"},          {100, "100"},       {1e14, "100000000000000"},
        {1e15, "1E+15"},     {1.25e-5, "1.25E-05"}, {0.0001, "0.0001"}, {-0.0, "-0"},
        {123.456, "123.456"}};
    for (const Case& c : doubles) EXPECT_EQ(inv.FormatDouble(c.value), c.text);
    EXPECT_EQ(comma.FormatDouble(-2.5), "~2,5");
    // The culture's negative sign is used in the exponent as well as in front of the number.
    EXPECT_EQ(comma.FormatDouble(1e-7), "1E~07");
    EXPECT_EQ(inv.FormatFloat(0.1f), "0.1");
    EXPECT_EQ(inv.FormatFloat(1e7f), "1E+07");
    EXPECT_EQ(inv.FormatFloat(3.0000002f), "3.0000002");
    EXPECT_EQ(inv.FormatDouble(INFINITY), "Infinity");
    EXPECT_EQ(inv.FormatDouble(-INFINITY), "-Infinity");
    EXPECT_EQ(inv.FormatFloat(NAN), "NaN");
}
