// Rendering a level to a PNG, for `render`, `--png` and the demo.
#include "applib/render/LevelRender.h"
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/LevelSession.h"

#include <iostream>

// Translates the command-line settings into render options and prints a failure with the PNG's
// path. `inputs` goes on to the renderer together with the output path.
bool RenderTo(IHostEditor& host, const std::filesystem::path& png, const RenderSettings& settings,
              const std::vector<std::filesystem::path>& inputs) {
    RenderOptions options;
    options.view = settings.top ? RenderOptions::View::Top : RenderOptions::View::Iso;
    options.width = settings.width;
    options.height = settings.height;
    std::string error;
    if (!RenderLevelToPng(host, options, png, &error, inputs)) {
        ErrorLine() << png.string() << ": " << error << std::endl;
        return false;
    }
    return true;
}

int RunRender(const LevelOptions& options, const RenderSettings& render) {
    LevelSession session;
    // `options.output` is dereferenced without a test, so it must hold a path; the `render`
    // command makes -o required for this. The level is opened before the output is checked, and
    // nothing is drawn unless both succeed.
    if (!session.OpenToRead(options) || !session.CheckOutputs({*options.output})) {
        return exitcode::kFileError;
    }
    return RenderTo(session.Host(), *options.output, render, session.Inputs())
               ? exitcode::kOk
               : exitcode::kFileError;
}
