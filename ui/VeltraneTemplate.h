#pragma once
// The tool window's dialog template.

#include "platform/dialog/DialogTemplate.h"

const dlg::DialogTemplate& VeltraneDialogTemplate();
