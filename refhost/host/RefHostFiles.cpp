// File access of the reference host: names resolve inside the project folder only.
#include "host/Utf16.h"
#include "refhost/host/RefHost.h"

int RefHost::OpenFile(const char16_t* name) {
    if (name == nullptr) {
        return -1;
    }
    const auto path = ResolveProjectFile(projectFolder_, Utf16ToUtf8(name));
    if (!path) {
        return -1;
    }
    return files_.Open(*path);
}

int RefHost::ReadFile(int handle, void* buffer, int size) {
    return files_.Read(handle, buffer, size);
}

void RefHost::CloseFile(int handle) {
    files_.Close(handle);
}
