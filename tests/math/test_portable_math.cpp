// The portable sine, cosine and power against the x87 unit's long double results: correctly
// rounded where the callers round to single precision, within a few units in the last place of a
// double elsewhere, and with the C library's answers for the special cases.
#include "platform/math/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// |value - reference| in units of the double epsilon times |reference| (or times 1 near zero,
// where a relative error says little).
double ErrorInEpsilons(double value, long double reference) {
    const long double scale = std::fabs(reference) > 1.0L / 16 ? std::fabs(reference) : 1.0L;
    return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) / scale) /
           std::numeric_limits<double>::epsilon();
}

// Every azimuth the ray sets use (the bit-reversed ray number takes every 16-bit fraction), in
// single precision as GenRay computes it.
TEST(PortableSinCos, EveryRaySetAzimuthRoundsToTheCorrectlyRoundedFloat) {
    int wrong = 0;
    double worst = 0.0;
    for (std::uint32_t k = 0; k < (1u << 16); ++k) {
        const float v = static_cast<float>(k) * (1.0f / 65536.0f);
        const float phi = v * 2.0f * 3.141592f;
        double s = 0.0;
        double c = 0.0;
        vmath::SinCos(phi, &s, &c);
        const long double rs = std::sin(static_cast<long double>(phi));
        const long double rc = std::cos(static_cast<long double>(phi));
        wrong += static_cast<float>(s) != static_cast<float>(rs);
        wrong += static_cast<float>(c) != static_cast<float>(rc);
        worst = std::max({worst, ErrorInEpsilons(s, rs), ErrorInEpsilons(c, rc)});
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(worst, 2.0);
}

TEST(PortableSinCos, WideRangeAndSpecialValues) {
    double worst = 0.0;
    for (double x = -3.0e7; x < 3.0e7; x += 2999.123) {
        worst =
            std::max({worst, ErrorInEpsilons(vmath::Sin(x), std::sin(static_cast<long double>(x))),
                      ErrorInEpsilons(vmath::Cos(x), std::cos(static_cast<long double>(x)))});
    }
    for (double x = -7.0; x < 7.0; x += 0.000731) {
        worst =
            std::max({worst, ErrorInEpsilons(vmath::Sin(x), std::sin(static_cast<long double>(x))),
                      ErrorInEpsilons(vmath::Cos(x), std::cos(static_cast<long double>(x)))});
    }
    EXPECT_LT(worst, 4.0);

    EXPECT_EQ(vmath::Sin(0.0), 0.0);
    EXPECT_EQ(vmath::Cos(0.0), 1.0);
    EXPECT_EQ(vmath::Sin(1e-300), 1e-300);
    for (const double bad : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(vmath::Sin(bad))) << bad;
        EXPECT_TRUE(std::isnan(vmath::Cos(bad))) << bad;
    }
    // Beyond the accurate range the results lose accuracy but stay sines and cosines.
    for (const double huge : {1e9, -3.5e15, 1e300}) {
        EXPECT_LE(std::fabs(vmath::Sin(huge)), 1.0) << huge;
        EXPECT_LE(std::fabs(vmath::Cos(huge)), 1.0) << huge;
    }
}

// The two gamma curves of the bake: decoding with 2.4 and encoding with 1/2.4 in single
// precision, both rounded to single precision.
TEST(PortablePow, GammaCurvesRoundToTheCorrectlyRoundedFloat) {
    const double decode = static_cast<double>(2.4f);
    const double encode = static_cast<double>(1.0f / 2.4f);
    int wrong = 0;
    double worst = 0.0;
    const auto check = [&](double x, double y) {
        const double p = vmath::Pow(x, y);
        const long double r = std::pow(static_cast<long double>(x), static_cast<long double>(y));
        wrong += static_cast<float>(p) != static_cast<float>(r);
        worst = std::max(worst, ErrorInEpsilons(p, r));
    };
    for (int b = 11; b < 256; ++b) { // every colour byte above the linear part
        check(static_cast<double>((static_cast<float>(b) / 255.0f + 0.055f) / 1.055f), decode);
    }
    // Light values from the linear part's end to well above 1.
    for (float c = 0.0031309f; c < 1.0e6f; c *= 1.001f) {
        check(static_cast<double>(c), encode);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(worst, 4.0);
}

struct PowCase {
    double x, y, expected;
};

class PortablePowSpecial : public ::testing::TestWithParam<PowCase> {};

TEST_P(PortablePowSpecial, AnswersAsTheCLibrary) {
    const PowCase c = GetParam();
    const double p = vmath::Pow(c.x, c.y);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(p)) << p;
    } else {
        EXPECT_EQ(p, c.expected);
        EXPECT_EQ(std::signbit(p), std::signbit(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortablePowSpecial,
    ::testing::Values(PowCase{2.0, 10.0, 1024.0}, PowCase{4.0, 0.5, 2.0}, PowCase{-2.0, 3.0, -8.0},
                      PowCase{-2.0, 2.0, 4.0}, PowCase{-2.0, 0.5, kNaN}, PowCase{kNaN, 0.0, 1.0},
                      PowCase{1.0, kNaN, 1.0}, PowCase{kNaN, 2.0, kNaN}, PowCase{2.0, kNaN, kNaN},
                      PowCase{0.0, 2.0, 0.0}, PowCase{0.0, -1.0, kInf}, PowCase{-0.0, 3.0, -0.0},
                      PowCase{-0.0, -1.0, -kInf}, PowCase{kInf, 0.5, kInf},
                      PowCase{kInf, -2.0, 0.0}, PowCase{-kInf, 3.0, -kInf}, PowCase{0.5, kInf, 0.0},
                      PowCase{0.5, -kInf, kInf}, PowCase{2.0, kInf, kInf}, PowCase{-1.0, kInf, 1.0},
                      PowCase{10.0, 400.0, kInf}, PowCase{10.0, -400.0, 0.0},
                      PowCase{2.0, -1074.0, 0x1p-1074}, PowCase{2.0, -1075.0, 0.0},
                      PowCase{0x1p-1074, 0.5, 0x1p-537}));

} // namespace
