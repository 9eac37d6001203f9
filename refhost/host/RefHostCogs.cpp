// Cog instances of the reference host: made from the script files in the project's cog/
// folder, each with its own symbol values.
#include "host/Utf16.h"
#include "refhost/host/RefHost.h"
#include "refhost/project/CogScript.h"

// Keeps the level's cogs in a list and addresses them by position. AddCog reads and parses a
// script from the project and gives the new cog its own copy of the declared symbols. The other
// calls reach cogs and symbols through FindCog and FindCogSymbol, whose null for an index out of
// range becomes -1, a null text or no change. Script names and values are held as entries of the
// level's string table.
RefCog* RefHost::FindCog(int cog) {
    if (cog < 0 || static_cast<std::size_t>(cog) >= level_.cogs.size()) {
        return nullptr;
    }
    return &level_.cogs[static_cast<std::size_t>(cog)];
}

RefCogSymbol* RefHost::FindCogSymbol(int cog, int symbol) {
    RefCog* owner = FindCog(cog);
    if (owner == nullptr || symbol < 0 ||
        static_cast<std::size_t>(symbol) >= owner->symbols.size()) {
        return nullptr;
    }
    return &owner->symbols[static_cast<std::size_t>(symbol)];
}

int RefHost::AddCog(const char16_t* scriptFileName) {
    // Counted before the checks, so a call that then fails with -1 still raises EditCount and
    // UntrackedEditCount. StateSerial stays put, because undo steps hold no cogs.
    NoteUntrackedEdit();
    if (scriptFileName == nullptr) {
        return -1;
    }
    const std::u16string name(scriptFileName);
    const auto path = ResolveCogScript(projectFolder_, Utf16ToUtf8(name));
    if (!path) {
        return -1;
    }
    const auto text = ReadSmallFile(*path, kMaxCogScriptBytes);
    if (!text) {
        return -1;
    }
    const CogScriptParse parsed = ParseCogScript(*text);
    if (!parsed.ok) {
        return -1;
    }
    // The cog is filled aside and appended last, so the failure returns above leave the cog list
    // as it was.
    RefCog cog;
    cog.script = level_.strings.Intern(name);
    for (const CogScriptSymbol& declared : parsed.symbols) {
        RefCogSymbol symbol;
        symbol.name = declared.name;
        symbol.typeWord = declared.typeWord;
        symbol.type = declared.type;
        if (declared.defaultValue) {
            symbol.value = level_.strings.InternUtf8(*declared.defaultValue);
        }
        cog.symbols.push_back(std::move(symbol));
    }
    level_.cogs.push_back(std::move(cog));
    return static_cast<int>(level_.cogs.size()) - 1;
}

void RefHost::RemoveCog(int cog) {
    NoteUntrackedEdit();
    if (FindCog(cog) != nullptr) {
        // Later cogs move down by one: after removing cog 1 of three, the former cog 2 answers to
        // index 1.
        level_.cogs.erase(level_.cogs.begin() + cog);
    }
}

const char16_t* RefHost::GetCogScriptName(int cog) {
    const RefCog* owner = FindCog(cog);
    return owner == nullptr ? nullptr : level_.strings.Get(owner->script);
}

int RefHost::GetCogSymbolCount(int cog) {
    const RefCog* owner = FindCog(cog);
    return owner == nullptr ? -1 : static_cast<int>(owner->symbols.size());
}

int RefHost::GetCogSymbolType(int cog, int symbol) {
    const RefCogSymbol* found = FindCogSymbol(cog, symbol);
    return found == nullptr ? -1 : found->type;
}

const char16_t* RefHost::GetCogSymbolValue(int cog, int symbol) {
    const RefCogSymbol* found = FindCogSymbol(cog, symbol);
    return found == nullptr ? nullptr : level_.strings.Get(found->value);
}

void RefHost::SetCogSymbolValue(int cog, int symbol, const char16_t* text) {
    NoteUntrackedEdit();
    if (RefCogSymbol* found = FindCogSymbol(cog, symbol)) {
        found->value = level_.strings.InternNullable(text);
    }
}
