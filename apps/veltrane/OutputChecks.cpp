#include "apps/veltrane/OutputChecks.h"

#include "refhost/files/AtomicFile.h"

#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

std::vector<fs::path> CommandInputs(const fs::path& level, const fs::path& project) {
    std::vector<fs::path> inputs = {level};
    for (const char* folder : {"cmp", "mat", "cog"}) {
        std::error_code fault;
        for (fs::directory_iterator it(project / folder, fault), end; !fault && it != end;
             it.increment(fault)) {
            inputs.push_back(it->path());
        }
    }
    return inputs;
}

bool CheckCommandOutputs(const std::vector<fs::path>& outputs,
                         const std::vector<fs::path>& inputs) {
    bool ok = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string problem = CheckOutputPath(outputs[i], inputs);
        for (std::size_t j = 0; j < i && problem.empty(); ++j) {
            std::error_code fault;
            const bool same =
                fs::weakly_canonical(outputs[i], fault) ==
                    fs::weakly_canonical(outputs[j], fault) ||
                (fs::exists(outputs[i], fault) && fs::equivalent(outputs[i], outputs[j], fault));
            if (same) {
                problem = "it is also the output '" + outputs[j].string() + "'";
            }
        }
        if (!problem.empty()) {
            std::cout << "error: " << outputs[i].string() << ": " << problem << std::endl;
            ok = false;
        }
    }
    return ok;
}
