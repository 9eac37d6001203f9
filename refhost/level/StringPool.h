#pragma once
// Interned UTF-16 strings of a level. The host hands out pointers into the pool; entries are
// never removed or moved, so those pointers stay valid for as long as the level lives, through
// any later edit of the item that named them. Items refer to strings by id (-1 = null), which
// keeps copies of sectors (undo snapshots) valid.

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

inline constexpr int kNoString = -1;

class StringPool {
public:
    int Intern(std::u16string_view text);
    // A null pointer interns to kNoString.
    int InternNullable(const char16_t* text);
    int InternUtf8(std::string_view text);
    // Null for kNoString or an unknown id.
    const char16_t* Get(int id) const;
    std::u16string_view View(int id) const;
    std::string Utf8(int id) const;

private:
    std::deque<std::u16string> strings_;
    std::unordered_map<std::u16string, int> ids_;
};
