/*
 * Checks a command's output paths against its inputs and against each other, printing one error
 * line for each refused path.
 */
#include "apps/veltrane/OutputChecks.h"

#include "apps/veltrane/ErrorLine.h"
#include "refhost/files/AtomicFile.h"

#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

bool CheckCommandOutputs(const std::vector<fs::path>& outputs,
                         const std::vector<fs::path>& inputs) {
    bool ok = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::string problem = CheckOutputPath(outputs[i], inputs);
        // Comparing only with earlier outputs tests each pair once and blames the later one.
        // Canonical paths match `a/../x.png` with `x.png` even before the file exists;
        // equivalent() also finds two names of one existing file.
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
            ErrorLine() << outputs[i].string() << ": " << problem << std::endl;
            ok = false;
        }
    }
    return ok;
}
