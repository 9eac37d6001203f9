/*
 * Gives each distinct UTF-16 string one integer id and turns ids back into text. The map finds the
 * id of known text, and the deque holds that text at the id as its index, so both must grow
 * together.
 */
#include "refhost/level/StringPool.h"

#include "host/Utf16.h"

int StringPool::Intern(std::u16string_view text) {
    const std::u16string key(text);
    const auto found = ids_.find(key);
    if (found != ids_.end()) {
        return found->second;
    }
    const int id = static_cast<int>(strings_.size());
    strings_.push_back(key);
    ids_.emplace(key, id);
    return id;
}

int StringPool::InternNullable(const char16_t* text) {
    if (text == nullptr) {
        return kNoString;
    }
    return Intern(std::u16string_view(text));
}

int StringPool::InternUtf8(std::string_view text) {
    return Intern(Utf8ToUtf16(text));
}

const char16_t* StringPool::Get(int id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= strings_.size()) {
        return nullptr;
    }
    return strings_[static_cast<std::size_t>(id)].c_str();
}

// A null id reads as empty text here, just like an interned empty string; only Get tells them
// apart.
std::u16string_view StringPool::View(int id) const {
    const char16_t* text = Get(id);
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

std::string StringPool::Utf8(int id) const {
    return Utf16ToUtf8(View(id));
}
