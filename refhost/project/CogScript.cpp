/*
 * Turns the text of a cog script into the symbols its symbols section declares, or into a message
 * naming the line where parsing stopped. ParseCogScript walks the text line by line and skips
 * everything until it meets the symbols line. From there each line that holds words goes from
 * SplitWords to ParseSymbol, until the end line returns success; text after that line is not
 * looked at. Failures leave through Fail, which builds a fresh result, so a failed parse carries
 * no symbols.
 */
#include "refhost/project/CogScript.h"

#include <array>
#include <cctype>
#include <utility>

namespace {
// Numbers start at 1, which leaves 0 free to mean "not a type". Names must be lower case here,
// because the lookup lowers only the word it is given.
constexpr std::array<std::pair<std::string_view, int>, 15> kTypes = {{
    {"int", 1},
    {"float", 2},
    {"flex", 3},
    {"message", 4},
    {"sector", 5},
    {"thing", 6},
    {"template", 7},
    {"keyframe", 8},
    {"surface", 9},
    {"sound", 10},
    {"material", 11},
    {"cog", 12},
    {"model", 13},
    {"vector", 14},
    {"ai", 15},
}};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char above 127 may have.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsBlank(char c) {
    // Counting '\r' as a blank lets files with CRLF line ends parse, since the caller cuts lines
    // at '\n' only.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsIdentifier(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    const auto first = static_cast<unsigned char>(word[0]);
    if (!(std::isalpha(first) || first == '_')) {
        return false;
    }
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || u == '_')) {
            return false;
        }
    }
    return true;
}

struct Words {
    bool ok = true;
    std::vector<std::string> words;
};

// Splits a line into words; quotes group blanks and are removed; '#' outside quotes ends
// the line.
Words SplitWords(std::string_view line) {
    Words out;
    std::string current;
    bool inWord = false;
    bool inQuotes = false;
    for (const char c : line) {
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else {
                current.push_back(c);
            }
            continue;
        }
        // This holds in mid-word too: `abc#def` gives the word abc, which is stored after the
        // loop.
        if (c == '#') {
            break;
        }
        if (IsBlank(c)) {
            if (inWord) {
                out.words.push_back(current);
                current.clear();
                inWord = false;
            }
            continue;
        }
        // Set before the quote test, so `""` still counts as a word, an empty one. Quotes may also
        // open inside a word: `desc="a b"c` becomes the single word `desc=a bc`.
        inWord = true;
        if (c == '"') {
            inQuotes = true;
        } else {
            current.push_back(c);
        }
    }
    if (inQuotes) {
        out.ok = false;
        return out;
    }
    if (inWord) {
        out.words.push_back(current);
    }
    return out;
}

CogScriptParse Fail(std::size_t line, std::string what) {
    CogScriptParse result;
    result.error = "line " + std::to_string(line) + ": " + std::move(what);
    return result;
}
} // namespace

int CogSymbolTypeNumber(std::string_view typeWord) {
    const std::string word = Lower(typeWord);
    for (const auto& [name, number] : kTypes) {
        if (word == name) {
            return number;
        }
    }
    return 0;
}

namespace {

// One line of the symbols section, `TYPE NAME[=DEFAULT] [WORDS...]`, split into words; the
// fault in words, or nothing.
std::string ParseSymbol(const std::vector<std::string>& words, const std::string& keyword,
                        CogScriptSymbol& symbol) {
    symbol.typeWord = keyword;
    symbol.type = CogSymbolTypeNumber(keyword);
    if (symbol.type == 0) {
        return "unknown symbol type '" + words[0] + "'";
    }
    std::size_t next = 1;
    // The caller has already refused lines with fewer than two words, so this index exists.
    std::string nameWord = words[next++];
    std::string_view name = nameWord;
    const std::size_t equals = name.find('=');
    // `speed=2`, `speed= 2` and `speed = 2` all give the default 2. Only the first '=' separates,
    // so `a=b=c` names a with the default `b=c`.
    if (equals != std::string_view::npos) {
        symbol.defaultValue = std::string(name.substr(equals + 1));
        name = name.substr(0, equals);
        if (symbol.defaultValue->empty()) {
            if (next >= words.size()) {
                return "missing default value";
            }
            symbol.defaultValue = words[next++];
        }
    } else if (next < words.size() && words[next] == "=") {
        if (next + 1 >= words.size()) {
            return "missing default value";
        }
        symbol.defaultValue = words[next + 1];
        next += 2;
    }
    if (!IsIdentifier(name)) {
        return "bad symbol name '" + std::string(name) + "'";
    }
    symbol.name = std::string(name);
    for (; next < words.size(); ++next) {
        const std::string& word = words[next];
        // substr clamps on words shorter than five characters. Only the prefix is lowered, so the
        // description keeps its case; if desc= is repeated, the last one stays.
        if (Lower(word.substr(0, 5)) == "desc=") {
            symbol.desc = word.substr(5);
        } else {
            symbol.otherWords.push_back(word);
        }
    }
    return {};
}

} // namespace

CogScriptParse ParseCogScript(std::string_view text) {
    if (text.size() > kMaxCogScriptBytes) {
        return Fail(0, "script is larger than " + std::to_string(kMaxCogScriptBytes) + " bytes");
    }
    if (text.find('\0') != std::string_view::npos) {
        return Fail(0, "script contains a zero byte");
    }
    CogScriptParse result;
    bool inSymbols = false;
    bool sawSymbols = false;
    std::size_t lineNumber = 0;
    std::size_t position = 0;
    // The `<=` gives text that ends in '\n' one last empty line and gives empty text one line.
    // Setting position to end + 1 then moves it past the size and ends the loop.
    while (position <= text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;

        const Words split = SplitWords(line);
        if (!split.ok) {
            // Before the section a line may hold anything, so an odd quote there is skipped rather
            // than reported.
            if (inSymbols) {
                return Fail(lineNumber, "unterminated quote");
            }
            continue;
        }
        const std::vector<std::string>& words = split.words;
        if (words.empty()) {
            continue;
        }
        const std::string keyword = Lower(words[0]);
        if (!inSymbols) {
            // The word must stand alone. Likewise, `end` followed by other words does not close
            // the section but is parsed as a symbol line and fails as an unknown type.
            if (keyword == "symbols" && words.size() == 1) {
                inSymbols = true;
                sawSymbols = true;
            }
            continue;
        }
        if (keyword == "end" && words.size() == 1) {
            result.ok = true;
            return result;
        }
        if (words.size() < 2) {
            return Fail(lineNumber, "expected a type and a name");
        }
        CogScriptSymbol symbol;
        if (std::string fault = ParseSymbol(words, keyword, symbol); !fault.empty()) {
            return Fail(lineNumber, std::move(fault));
        }
        // Tested after parsing, so a faulty line past the limit reports its own fault first.
        if (result.symbols.size() >= kMaxCogSymbols) {
            return Fail(lineNumber, "more than " + std::to_string(kMaxCogSymbols) + " symbols");
        }
        result.symbols.push_back(std::move(symbol));
    }
    if (!sawSymbols) {
        // lineNumber is now the last line of the text, for this fault and the next.
        return Fail(lineNumber, "no symbols section");
    }
    return Fail(lineNumber, "symbols section has no end");
}
