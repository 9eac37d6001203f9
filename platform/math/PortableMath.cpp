#include "platform/math/PortableMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vmath {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// pi / 2 in four parts; the first three have at most 27 significant bits, so their products
// with a quadrant number below 2^26 are exact.
constexpr double kHalfPi1 = 0x1.921fb54p+0;
constexpr double kHalfPi2 = 0x1.10b461p-30;
constexpr double kHalfPi3 = 0x1.a62633p-58;
constexpr double kHalfPi4 = 0x1.45c06e0e68948p-86;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
// Beyond this the quadrant number no longer fits the exact products above.
constexpr double kLargestReduced = 0x1p26;

// ln 2 in two parts; the first has 42 significant bits, so its products with exponents below
// 2^11 are exact.
constexpr double kLn2Hi = 0x1.62e42fefa38p-1;
constexpr double kLn2Lo = 0x1.ef35793c7673p-45;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

bool IsNan(double x) {
    return x != x;
}

bool IsInf(double x) {
    return x == kInfinity || x == -kInfinity;
}

bool SignBit(double x) {
    return (std::bit_cast<std::uint64_t>(x) >> 63) != 0;
}

double Abs(double x) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63));
}

// x rounded to the nearest integer, ties to even: adding and taking away 1.5 * 2^52 leaves no
// bits below the units place. Only for |x| < 2^51.
double RoundToInteger(double x) {
    constexpr double kShifter = 0x1.8p52;
    return (x + kShifter) - kShifter;
}

bool IsInteger(double x) {
    const double a = Abs(x);
    return a >= 0x1p52 || RoundToInteger(a) == a; // from 2^52 on every double is an integer
}

bool IsOddInteger(double x) {
    const double a = Abs(x);
    return a < 0x1p53 && IsInteger(a) && !IsInteger(a * 0.5);
}

// 2^k for a normal exponent, -1022 <= k <= 1023.
double TwoPow(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// v * 2^k for v in [0.5, 2) and -1075 <= k <= 1024, rounded once: the first step of the
// out-of-range cases is exact.
double Scale(double v, int k) {
    if (k > 1023) {
        return (v * 2.0) * TwoPow(k - 1);
    }
    if (k < -1022) {
        return (v * TwoPow(-600)) * TwoPow(k + 600);
    }
    return v * TwoPow(k);
}

// Horner's rule over coefficients listed from the highest power down.
template <int N>
double Polynomial(double z, const double (&coefficients)[N]) {
    double sum = coefficients[0];
    for (int i = 1; i < N; ++i) {
        sum = sum * z + coefficients[i];
    }
    return sum;
}

// a + b = sum + error exactly.
void TwoSum(double a, double b, double* sum, double* error) {
    const double s = a + b;
    const double bb = s - a;
    *error = (a - (s - bb)) + (b - bb);
    *sum = s;
}

// Halves of a double with at most 26 significant bits each (Veltkamp), for exact products.
void Split(double a, double* hi, double* lo) {
    const double c = 134217729.0 * a; // 2^27 + 1
    *hi = c - (c - a);
    *lo = a - *hi;
}

// a * b = product + error exactly (Dekker), for |a|, |b| far from overflow.
void TwoProduct(double a, double b, double* product, double* error) {
    const double p = a * b;
    double ah, al, bh, bl;
    Split(a, &ah, &al);
    Split(b, &bh, &bl);
    *error = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    *product = p;
}

// ln x as hi + lo, for positive finite x: x = m * 2^e with m in [sqrt(1/2), sqrt(2)], and
// ln m = 2 atanh(s) with s = (m - 1) / (m + 1), a series in s^2 <= 0.0295.
void LogParts(double x, double* hi, double* lo) {
    int bias = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54; // subnormal: make it normal first
        bias = 54;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int e = static_cast<int>(bits >> 52) - 1023 - bias;
    double m = std::bit_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) |
                                     (std::uint64_t{1023} << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++e;
    }
    const double f = m - 1.0; // exact
    const double s = f / (2.0 + f);
    const double z = s * s;
    // 1/21, 1/19, ..., 1/3: the series 2s (1 + z/3 + z^2/5 + ...) after its first term.
    static constexpr double kOdd[] = {
        0x1.8618618618618p-5, 0x1.af286bca1af28p-5, 0x1.e1e1e1e1e1e1ep-5, 0x1.1111111111111p-4,
        0x1.3b13b13b13b14p-4, 0x1.745d1745d1746p-4, 0x1.c71c71c71c71cp-4, 0x1.2492492492492p-3,
        0x1.999999999999ap-3, 0x1.5555555555555p-2};
    const double twoS = 2.0 * s;
    const double lnM = twoS + twoS * (z * Polynomial(z, kOdd));
    const double de = static_cast<double>(e);
    double sum, error;
    TwoSum(de * kLn2Hi, lnM, &sum, &error);
    error += de * kLn2Lo;
    *hi = sum + error;
    *lo = error - (*hi - sum);
}

// e^(hi + lo) for -745.2 <= hi <= 709.8 and |lo| tiny beside hi: e^r * 2^k with
// r = hi + lo - k ln 2 in [-0.35, 0.35], e^r from its Taylor series.
double ExpParts(double hi, double lo) {
    const double k = RoundToInteger(hi * kInvLn2);
    double r = hi - k * kLn2Hi;
    r = r - k * kLn2Lo;
    r = r + lo;
    // 1/14!, 1/13!, ..., 1/2!
    static constexpr double kInverseFactorials[] = {0x1.93974a8c07c9dp-37,
                                                    0x1.6124613a86d09p-33,
                                                    0x1.1eed8eff8d898p-29,
                                                    0x1.ae64567f544e4p-26,
                                                    0x1.27e4fb7789f5cp-22,
                                                    0x1.71de3a556c734p-19,
                                                    0x1.a01a01a01a01ap-16,
                                                    0x1.a01a01a01a01ap-13,
                                                    0x1.6c16c16c16c17p-10,
                                                    0x1.1111111111111p-7,
                                                    0x1.5555555555555p-5,
                                                    0x1.5555555555555p-3,
                                                    0x1p-1};
    const double er = 1.0 + (r + (r * r) * Polynomial(r, kInverseFactorials));
    return Scale(er, static_cast<int>(k));
}

// |x|^y for y finite, non-zero and x positive finite, not 1.
double PowPositive(double x, double y) {
    double lnHi, lnLo;
    LogParts(x, &lnHi, &lnLo);
    const double estimate = y * lnHi;
    if (estimate > 709.8) {
        return kInfinity; // above the largest double (e^709.78)
    }
    if (estimate < -745.2) {
        return 0.0; // below half the smallest subnormal (e^-745.13)
    }
    double product, error;
    TwoProduct(y, lnHi, &product, &error);
    error += y * lnLo;
    const double hi = product + error;
    return ExpParts(hi, error - (hi - product));
}

} // namespace

void SinCos(double x, double* sine, double* cosine) {
    if (IsNan(x) || IsInf(x)) {
        *sine = kNaN;
        *cosine = kNaN;
        return;
    }
    if (Abs(x) >= kLargestReduced) {
        x = std::fmod(x, kTwoPi); // exact, so the same everywhere; the accuracy is gone already
    }
    const double q = RoundToInteger(x * kTwoOverPi);
    double r = x - q * kHalfPi1; // exact
    r = r - q * kHalfPi2;
    r = r - q * kHalfPi3;
    r = r - q * kHalfPi4;
    const double z = r * r;
    // Taylor series on |r| <= pi/4: sin to r^17, cos to r^18.
    static constexpr double kSin[] = {0x1.952c77030ad4ap-49, -0x1.ae7f3e733b81fp-41,
                                      0x1.6124613a86d09p-33, -0x1.ae64567f544e4p-26,
                                      0x1.71de3a556c734p-19, -0x1.a01a01a01a01ap-13,
                                      0x1.1111111111111p-7,  -0x1.5555555555555p-3};
    static constexpr double kCos[] = {-0x1.6827863b97d97p-53, 0x1.ae7f3e733b81fp-45,
                                      -0x1.93974a8c07c9dp-37, 0x1.1eed8eff8d898p-29,
                                      -0x1.27e4fb7789f5cp-22, 0x1.a01a01a01a01ap-16,
                                      -0x1.6c16c16c16c17p-10, 0x1.5555555555555p-5};
    const double s = r + (r * z) * Polynomial(z, kSin);
    const double c = (1.0 - 0.5 * z) + (z * z) * Polynomial(z, kCos);
    switch (static_cast<std::int32_t>(q) & 3) {
    case 0:
        *sine = s;
        *cosine = c;
        break;
    case 1:
        *sine = c;
        *cosine = -s;
        break;
    case 2:
        *sine = -s;
        *cosine = -c;
        break;
    default:
        *sine = -c;
        *cosine = s;
        break;
    }
}

double Sin(double x) {
    double s, c;
    SinCos(x, &s, &c);
    return s;
}

double Cos(double x) {
    double s, c;
    SinCos(x, &s, &c);
    return c;
}

double Pow(double x, double y) {
    if (y == 0.0 || x == 1.0) {
        return 1.0; // even for a NaN in the other argument
    }
    if (IsNan(x) || IsNan(y)) {
        return kNaN;
    }
    const double a = Abs(x);
    const bool negative = SignBit(x);
    if (negative && a != 0.0 && !IsInf(a) && !IsInteger(y)) {
        return kNaN;
    }
    double result;
    if (IsInf(y)) {
        result = a == 1.0 ? 1.0 : ((a < 1.0) == (y > 0.0) ? 0.0 : kInfinity);
    } else if (a == 0.0) {
        result = y > 0.0 ? 0.0 : kInfinity;
    } else if (IsInf(a)) {
        result = y > 0.0 ? kInfinity : 0.0;
    } else {
        result = PowPositive(a, y);
    }
    return negative && IsOddInteger(y) ? -result : result;
}

} // namespace vmath
