/*
 * Routes clicks on three controls and the combo's selection changes to ProbeDialog's handlers.
 */
#include "tests/dialog/ProbeDialog.h"

namespace probe {

DLG_BEGIN_MESSAGE_MAP(ProbeDialog, dlg::Dialog)
DLG_ON_CLICKED(kApply, OnApply)
DLG_ON_CLICKED(kEnable, OnEnableClicked)
DLG_ON_CLICKED(kWrapped, OnWrapped)
DLG_ON_SELCHANGE(kMode, OnModeChanged)
DLG_END_MESSAGE_MAP()

} // namespace probe
