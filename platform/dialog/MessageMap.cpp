/*
 * Finds a notification's handler by walking from a class's map to its bases, so a derived entry
 * hides a base entry for the same pair.
 */
#include "platform/dialog/MessageMap.h"

namespace dlg {

const CommandEntry* FindCommandEntry(const MessageMap& map, int id, Notify code) {
    for (const MessageMap* current = &map; current != nullptr; current = current->base) {
        for (const CommandEntry& entry : current->entries) {
            // The closing entry has id 0 and Clicked like a real one; only its null invoke keeps
            // it from matching.
            if (entry.invoke != nullptr && entry.id == id && entry.code == code) {
                return &entry;
            }
        }
    }
    return nullptr;
}

} // namespace dlg
