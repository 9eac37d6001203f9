#pragma once
// The symbols section of a cog script: the part of the script a cog instance needs (each
// symbol's type and default value). The code section is not interpreted.
//
// Syntax: a line `symbols`, then one symbol per line up to a line `end`:
//     TYPE NAME[=DEFAULT] [desc=TEXT] [other words...]
// Words are separated by blanks; a double-quoted word may contain blanks; '#' outside quotes
// starts a comment. Keywords and type words are not case-sensitive.
//
// Type numbers the host reports for the type words:
//     int 1, float 2, flex 3, message 4, sector 5, thing 6, template 7, keyframe 8,
//     surface 9, sound 10, material 11, cog 12, model 13, vector 14, ai 15.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kCogType_Int = 1;
inline constexpr int kCogType_Float = 2;
inline constexpr int kCogType_Sector = 5;
inline constexpr int kCogType_Surface = 9;

// The type number of a type word, or 0 when the word is not a type.
int CogSymbolTypeNumber(std::string_view typeWord);

struct CogScriptSymbol {
    std::string typeWord; // lower case
    int type = 0;
    std::string name;
    std::optional<std::string> defaultValue;
    std::optional<std::string> desc; // without the quotes
    std::vector<std::string> otherWords;
};

struct CogScriptParse {
    bool ok = false;
    std::string error; // "line N: ..." when not ok
    std::vector<CogScriptSymbol> symbols;
};

// Largest script text and symbol count accepted.
inline constexpr std::size_t kMaxCogScriptBytes = 1u << 20;
inline constexpr std::size_t kMaxCogSymbols = 4096;

// Parses a script's text (any bytes); never throws.
CogScriptParse ParseCogScript(std::string_view text);
