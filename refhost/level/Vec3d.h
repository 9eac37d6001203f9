#pragma once
// Double-precision 3-vectors for the host's geometry. The host keeps positions in doubles so
// that repeated cuts do not drift; the plug-in converts to single precision where it needs to.

#include <cmath>

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const Vec3d&, const Vec3d&) = default;
};

inline Vec3d operator+(const Vec3d& a, const Vec3d& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3d operator-(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3d operator-(const Vec3d& a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3d operator*(const Vec3d& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double LengthSquared(const Vec3d& a) {
    return Dot(a, a);
}
inline double Length(const Vec3d& a) {
    return std::sqrt(Dot(a, a));
}
inline double DistanceSquared(const Vec3d& a, const Vec3d& b) {
    return LengthSquared(a - b);
}
inline bool IsFinite(const Vec3d& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
// Lexicographic order; used to make interpolation independent of edge direction.
inline bool LexLess(const Vec3d& a, const Vec3d& b) {
    if (a.x != b.x) {
        return a.x < b.x;
    }
    if (a.y != b.y) {
        return a.y < b.y;
    }
    return a.z < b.z;
}
