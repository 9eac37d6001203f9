/*
 * Converts dialog units to pixels in integer arithmetic, widening each product to 64 bits so it
 * cannot overflow before the division.
 */
#include "platform/dialog/DialogUnits.h"

#include <cstdint>

namespace dlg {
namespace {

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator) {
    const std::int64_t product = std::int64_t{value} * numerator;
    // Adding half makes the truncating division round: 7 * 6 / 4 gives (42 + 2) / 4 = 11, and -7
    // gives -11.
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

} // namespace

DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int height) {
    // A width of 338 gives 13, then 14 / 2 = 7.
    return {(widthOf52Letters / 26 + 1) / 2, height};
}

Rect MapDialogRect(const Rect& units, DialogBaseUnits base) {
    return {Scale(units.x, base.x, 4), Scale(units.y, base.y, 8), Scale(units.width, base.x, 4),
            Scale(units.height, base.y, 8)};
}

} // namespace dlg
