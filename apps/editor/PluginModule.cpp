/*
 * Forwards the call to the loader and writes its message to *error for NotLoaded only; otherwise
 * *error keeps its value.
 */
#include "apps/editor/PluginModule.h"

namespace editor {

PluginModule::Result PluginModule::Invoke(IHostEditor& host, QString* error) {
    std::string text;
    const Result result = loader_.Invoke(host, &text);
    if (result == Result::NotLoaded) {
        *error = QString::fromStdString(text);
    }
    return result;
}

} // namespace editor
