/*
 * Turns one button of the plug-in's tool window into a command for the runner: the button's id
 * alone decides the command's kind and whether Cancel is offered, and the press is kept as work to
 * be run later.
 */
#include "apps/editor/ToolCommands.h"

#include "ui/VeltraneControls.h"

#include <QCoreApplication>
#include <utility>

namespace editor {
namespace {

bool IsBakeButton(int id) {
    return id == IDC_BAKE_ALL || id == IDC_BAKE_SELECTED || id == IDC_BAKE_VISIBLE_LAYERS;
}

bool IsLightTool(int id) {
    return id == IDC_SELECT_SUN || id == IDC_SELECT_SKY || id == IDC_SELECT_ANCHOR;
}

QString Tr(const char* text) {
    return QCoreApplication::translate("ToolCommands", text);
}

} // namespace

CommandRunner::Command ToolButtonCommand(const dlg::Control& button, std::function<void()> press,
                                         bool followsEdits) {
    CommandRunner::Command command;
    // simplified() trims the caption and folds inner white space, so "Bake \n All" reads "Bake
    // All" in the label and in a note that quotes it.
    command.label = QString::fromStdString(button.text).simplified();
    command.kind = IsLightTool(button.id) ? EditorDocument::CommandKind::LightTool
                                          : EditorDocument::CommandKind::Plain;
    command.cancellable = IsBakeButton(button.id);
    command.followsEdits = followsEdits;
    // The general note quotes command.label, so the label has to be set first.
    command.cancelledNote =
        IsBakeButton(button.id)
            ? Tr("The bake was cancelled; the level is as it was.")
            : Tr("\"%1\" was cancelled; the level is as it was.").arg(command.label);
    // The plug-in hears the monitor through the host's side, attached by the runner.
    command.work = [press = std::move(press)](IHostBakeMonitor&) { press(); };
    return command;
}

} // namespace editor
