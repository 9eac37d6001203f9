/*
 * Ties an application object to its module: attaching records the module's path before
 * InitInstance runs, so Name() can already use it there.
 */
#include "platform/dialog/Application.h"

#include <filesystem>

namespace dlg {

bool Application::InitInstance() {
    return true;
}

int Application::ExitInstance() {
    return 0;
}

std::string Application::Name() const {
    if (!name_.empty()) {
        return name_;
    }
    // Falls back to the file name without directory or last extension: "plugins/tool.dll" gives
    // "tool".
    return std::filesystem::path(modulePath_).stem().string();
}

bool Application::OnModuleAttach() {
    if (const vmod::ModuleState* state = vmod::CurrentModuleState()) {
        modulePath_ = state->path;
    }
    return InitInstance();
}

void Application::OnModuleDetach() {
    ExitInstance(); // a module's exit code goes nowhere
}

Application* CurrentApplication() {
    const vmod::ModuleState* state = vmod::CurrentModuleState();
    // Null without a current module or when its application is not an Application.
    return state != nullptr ? dynamic_cast<Application*>(state->application) : nullptr;
}

} // namespace dlg
