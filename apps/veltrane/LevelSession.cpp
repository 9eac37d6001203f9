/*
 * Loads a level file into a host, keeps it there while a command works on it and writes it back.
 * Open creates the host only after a successful load, and the other methods use it or the stored
 * paths, so they may be called only once Open has returned true. Inputs is computed from the level
 * as it stands, and both CheckOutputs and Save use it to keep a command from overwriting a file it
 * read.
 */
#include "apps/veltrane/LevelSession.h"

#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/OutputChecks.h"
#include "host/Utf16.h"
#include "refhost/files/AtomicFile.h"
#include "refhost/host/LevelInputs.h"
#include "refhost/levelfile/LevelFile.h"

#include <iostream>
#include <sys/stat.h>

void PrintHostMessage(int level, std::u16string_view text) {
    // Errors go to standard error; other messages go to standard output, where a level that is
    // neither error nor warning is shown as info.
    if (level == kHostMessage_Error) {
        ErrorLine() << Utf16ToUtf8(text) << std::endl;
        return;
    }
    std::cout << (level == kHostMessage_Warning ? "warning: " : "info: ") << Utf16ToUtf8(text)
              << std::endl;
}

bool LevelSession::Open(const LevelOptions& options) {
    levelPath_ = options.level;
    LevelLoadResult loaded = LoadLevelFile(options.level);
    if (!loaded.ok) {
        ErrorLine() << options.level.string() << ": " << loaded.error << std::endl;
        return false;
    }
    for (const std::string& warning : loaded.warnings) {
        std::cout << "warning: " << options.level.string() << ": " << warning << std::endl;
    }
    std::filesystem::path project = options.project.value_or(options.level.parent_path());
    // A level given as a bare file name has an empty parent path, which here means the current
    // folder. An empty project option is treated the same way.
    if (project.empty()) {
        project = ".";
    }
    project_ = project;
    // The loaded level is moved into the host, so `loaded` holds nothing of use after this line.
    host_ = std::make_unique<RefHost>(std::move(loaded.level), project);
    host_->SetMessageCallback(&PrintHostMessage);
    return true;
}

std::vector<std::filesystem::path> LevelSession::Inputs() const {
    return LevelInputs(host_->Level(), levelPath_, project_);
}

bool LevelSession::IsTheLevel(const std::filesystem::path& output) const {
    struct stat out {};
    struct stat level {};
    // stat follows links and compares what they lead to, so a symbolic or hard link to the level
    // counts as the level. If either call fails, as for an output that does not exist yet, the
    // answer is false and the output is treated as a separate file.
    return ::stat(output.c_str(), &out) == 0 && ::stat(levelPath_.c_str(), &level) == 0 &&
           out.st_dev == level.st_dev && out.st_ino == level.st_ino;
}

bool LevelSession::CheckLevelWritable() const {
    // An empty string from CheckOutputPath means there is no objection.
    if (const std::string problem = CheckOutputPath(levelPath_); !problem.empty()) {
        ErrorLine() << levelPath_.string() << ": " << problem << std::endl;
        return false;
    }
    return true;
}

bool LevelSession::CheckOutputs(const std::vector<std::filesystem::path>& outputs) const {
    return CheckCommandOutputs(outputs, Inputs());
}

bool LevelSession::Save(const LevelOptions& options) {
    // Saving over the level is what a command without -o does, and what an -o naming the level
    // (by any name) asks for; any other target must be none of the inputs.
    const bool overItself = !options.output || IsTheLevel(*options.output);
    const std::filesystem::path target = overItself ? options.level : *options.output;
    std::vector<std::filesystem::path> inputs = Inputs();
    if (overItself) {
        // Takes the level itself off the forbidden list, or saving over it would be refused. This
        // relies on LevelInputs putting the level file first; a change to that order would free
        // another input for overwriting.
        inputs.erase(inputs.begin());
    }
    std::string error;
    if (!SaveLevelFile(host_->Level(), target, &error, inputs)) {
        ErrorLine() << target.string() << ": " << error << std::endl;
        return false;
    }
    return true;
}

void LevelSession::PrintStoredSettings() const {
    for (const RefCog& cog : host_->Level().cogs) {
        // The settings cog is recognised by its script name, and the first match ends the search,
        // so a second such cog would not be printed.
        if (host_->Level().strings.View(cog.script) != u"veltrane_settings.cog") {
            continue;
        }
        std::cout << "settings:\n";
        for (const RefCogSymbol& symbol : cog.symbols) {
            const char16_t* value = host_->Level().strings.Get(symbol.value);
            // A symbol without a stored value gives a null pointer, printed as `(none)` to tell it
            // from an empty text.
            std::cout << "  " << symbol.name << " = " << (value ? Utf16ToUtf8(value) : "(none)")
                      << "\n";
        }
        std::cout << std::flush;
        return;
    }
    std::cout << "settings: none stored in the level" << std::endl;
}
