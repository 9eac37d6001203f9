#pragma once
// Dialog units to pixels. A template measures in units of its font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of its height.

#include "platform/dialog/DialogTemplate.h"

namespace dlg {

// The font's average character width and its height, in pixels.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// The average character width the way dialogs measure it: the width of the 52 letters A to Z
// and a to z, divided by 26 and halved, rounded up.
DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int height);

// The rectangle in pixels (each coordinate rounded to the nearest pixel).
Rect MapDialogRect(const Rect& units, DialogBaseUnits base);

// The 52 letters whose width BaseUnitsFromFont takes.
inline constexpr const char* kBaseUnitLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace dlg
