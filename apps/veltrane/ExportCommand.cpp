// `veltrane export`: the vertex-lit level as a glTF 2.0 file, and the demo's demo.glb.
#include "applib/export/ExportLevel.h"
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/LevelSession.h"

#include <iostream>

bool ExportTo(IHostEditor& host, const std::filesystem::path& out, const ExportOptions& options,
              const std::vector<std::filesystem::path>& inputs) {
    const ExportResult result = ExportLevel(host, options, out, inputs);
    // Notes and warnings are printed before the result is tested, so they are seen even when the
    // export fails and may help to explain the fault.
    for (const std::string& note : result.notes) {
        std::cout << "info: " << note << std::endl;
    }
    for (const std::string& warning : result.warnings) {
        std::cout << "warning: " << warning << std::endl;
    }
    if (!result.ok) {
        ErrorLine() << out.string() << ": " << result.error << std::endl;
        return false;
    }
    const GltfStats& stats = result.stats;
    std::cout << "info: wrote " << out.string() << ": " << result.sectors << " sectors ("
              << stats.meshes << " with surfaces), " << stats.triangles << " triangles, "
              << stats.materials << " materials, " << stats.lights << " lights" << std::endl;
    return true;
}

int RunExport(const LevelOptions& options, const ExportOptions& exportOptions) {
    LevelSession session;
    // OpenToRead drops the output from its copy of the options, because here -o names the glTF
    // file. The checks need the opened level to know the inputs, so they come second. The output
    // is dereferenced without a test: the caller must have set it.
    if (!session.OpenToRead(options) || !session.CheckOutputs({*options.output})) {
        return exitcode::kFileError;
    }
    // The inputs are passed on again, so the writing step also knows which files it may not
    // replace.
    return ExportTo(session.Host(), *options.output, exportOptions, session.Inputs())
               ? exitcode::kOk
               : exitcode::kFileError;
}
