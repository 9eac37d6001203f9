/*
 * Copies the template's fields into a new control; check state, selection, range and buddy keep
 * their defaults.
 */
#include "platform/dialog/Control.h"

namespace dlg {

Control MakeControl(const ControlTemplate& source) {
    Control control;
    control.id = source.id;
    control.kind = source.kind;
    control.text = source.text;
    control.rect = source.rect;
    control.styles = source.styles;
    return control;
}

} // namespace dlg
