#pragma once
// Sine, cosine and power with the same bits on every build and every x86 CPU. The C library's
// versions pick instruction-set variants at run time (FMA or not) and the 32-bit library uses
// other algorithms, so their last bits vary with the machine. These use only additions,
// multiplications, divisions and exact bit operations, in a fixed order, in double precision;
// the build keeps contraction into FMA off. Accuracy: within about 1e-16 relative of the true
// value, so results rounded to single precision are correctly rounded in all but the rarest
// cases.

namespace vmath {

// sin and cos of x radians. Accurate for |x| up to 2^26 (about 6.7e7); larger arguments still
// give the same bits everywhere but lose accuracy. NaN and infinities give NaN.
void SinCos(double x, double* sine, double* cosine);
double Sin(double x);
double Cos(double x);

// x raised to y, with the C library's results for zeros, infinities, NaN and negative bases
// (a negative base with a non-integer exponent gives NaN).
double Pow(double x, double y);

} // namespace vmath
