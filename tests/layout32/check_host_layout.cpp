// Compiled with g++ -m32 by the test command: the static_asserts in the headers check the
// host records' 32-bit layout (160, 52, 52 and 72 bytes and the field offsets).
#include "host/HostEditor.h"
#include "host/HostRecords.h"
#include "scene/SceneRecords.h"

static_assert(sizeof(void*) == 4, "compile this file with -m32");

int main() { return 0; } // linking is not needed; the compile is the check
