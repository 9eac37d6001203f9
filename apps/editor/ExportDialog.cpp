/*
 * Turns the user's choices into one glTF export of the document's level. The constructor fills the
 * fields from the saved settings and the level's path; the Export button calls Export and closes
 * the dialog only when that succeeds. Export tests the file name, scale, options and output path
 * in turn and leaves through Refuse at the first problem, before it asks about replacing a file or
 * writes one. The settings are stored only after a successful export, and what the export reports
 * goes out through the message signal.
 */
#include "apps/editor/ExportDialog.h"

#include "apps/editor/EditorDocument.h"
#include "refhost/files/AtomicFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace editor {
namespace {

constexpr const char* kLevelSuffix = ".level.json";

// The level's name without its suffix: demo.level.json exports as demo.glb.
QString BaseName(const std::filesystem::path& level) {
    QString name = QString::fromStdString(level.filename().string());
    if (name.endsWith(kLevelSuffix)) {
        name.chop(static_cast<int>(std::char_traits<char>::length(kLevelSuffix)));
    } else {
        // A name without the level suffix loses only what follows its last dot, so demo.v2.json
        // gives demo.v2.
        name = QFileInfo(name).completeBaseName();
    }
    return name;
}

// The whole text as a number, as the command line reads --scale; nullopt otherwise.
std::optional<double> ReadNumber(const QString& text) {
    const std::string bytes = text.trimmed().toStdString();
    if (bytes.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const double value = std::strtod(bytes.c_str(), &end);
    // 1.5x stops at the x and 1e999 overflows with ERANGE; both give nullopt. The words inf and
    // nan do parse, so the caller still has to test the range.
    if (end != bytes.c_str() + bytes.size() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

} // namespace

ExportDialog::ExportDialog(EditorDocument& document, bool interactive, QWidget* parent)
    : QDialog(parent), document_(document), interactive_(interactive) {
    setWindowTitle(tr("Export glTF"));
    setObjectName("exportDialog");
    const QSettings settings;
    const QString suffix = settings.value("export/suffix", ".glb").toString();
    const std::filesystem::path level = document_.Path();
    // A level path without a folder falls back to the current directory, so the proposed file
    // still names one.
    const QString folder = QString::fromStdString(
        (level.parent_path().empty() ? std::filesystem::current_path() : level.parent_path())
            .string());

    file_ = new QLineEdit(QDir(folder).filePath(BaseName(level) + suffix));
    file_->setObjectName("exportFile");
    file_->setMinimumWidth(360);
    auto* browse = new QPushButton(tr("&Browse..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);

    scale_ = new QLineEdit(settings.value("export/scale", "1").toString());
    scale_->setObjectName("exportScale");
    scale_->setToolTip(tr("How many level units make one metre; glTF files are in metres."));
    smooth_ = new QCheckBox(tr("&Smoothed normals, as the bake used them"));
    smooth_->setObjectName("exportSmooth");
    srgb_ = new QCheckBox(tr("Vertex colours as &stored (sRGB), not decoded to linear"));
    srgb_->setObjectName("exportSrgb");
    lights_ = new QCheckBox(tr("Point &lights and the sun as glTF lights"));
    lights_->setObjectName("exportLights");
    embed_ = new QCheckBox(tr("&Embed the buffer in the .gltf file"));
    embed_->setObjectName("exportEmbed");
    smooth_->setChecked(settings.value("export/smooth", false).toBool());
    srgb_->setChecked(settings.value("export/srgb", false).toBool());
    lights_->setChecked(settings.value("export/lights", false).toBool());
    embed_->setChecked(settings.value("export/embed", false).toBool());

    auto* form = new QFormLayout;
    form->addRow(tr("&File:"), fileRow);
    form->addRow(tr("S&cale (level units per metre):"), scale_);
    form->addRow(smooth_);
    form->addRow(srgb_);
    form->addRow(lights_);
    form->addRow(embed_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    export_ = buttons->addButton(tr("&Export"), QDialogButtonBox::AcceptRole);
    export_->setObjectName("exportButton");
    export_->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &ExportDialog::Browse);
    connect(file_, &QLineEdit::textChanged, this, &ExportDialog::FollowKind);
    // The accepted signal is not joined to accept directly: a refused or declined export leaves
    // the dialog open with its fields as they were.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Export()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The file text was set before textChanged was connected, so the Embed box needs this first
    // call to match the proposed suffix.
    FollowKind();
}

// The tick stays when the box is disabled, so going from .gltf to .glb and back keeps the choice.
void ExportDialog::FollowKind() {
    // Only a .gltf has a buffer to put inside or beside it.
    embed_->setEnabled(file_->text().trimmed().endsWith(".gltf", Qt::CaseInsensitive));
}

void ExportDialog::Browse() {
    QString chosen =
        QFileDialog::getSaveFileName(this, tr("Export glTF"), file_->text(),
                                     tr("glTF binary (*.glb);;glTF with its buffer (*.gltf)"));
    if (!chosen.isEmpty()) {
        // Kept apart from the field: Export compares the two, and typing another name afterwards
        // makes them differ, which brings the question back.
        confirmed_ = chosen; // the dialog asked before naming an existing file
        file_->setText(chosen);
    }
}

std::filesystem::path ExportDialog::Target() const {
    // With the level in /maps, out.glb becomes /maps/out.glb and sub/out.glb becomes
    // /maps/sub/out.glb; an absolute path is kept. When the level's own path has no folder, a
    // relative target stays relative to the current directory.
    std::filesystem::path target = file_->text().trimmed().toStdString();
    // A bare name lands beside the level, not wherever the editor happened to be started.
    if (target.is_relative() && !document_.Path().parent_path().empty()) {
        target = document_.Path().parent_path() / target;
    }
    return target;
}

// The text is stored before the box is shown, so a run without message boxes can still read it
// through Refusal. The result is always false, which lets a failed check in Export return this
// call directly.
bool ExportDialog::Refuse(const QString& text) {
    refusal_ = text;
    if (interactive_) {
        QMessageBox::critical(this, tr("Cannot export the level"), text);
    }
    return false;
}

// The keys have to match those the constructor reads. Of the file only the suffix is stored, since
// the folder and name come from the level next time.
void ExportDialog::Remember() const {
    QSettings settings;
    settings.setValue("export/suffix", QFileInfo(file_->text().trimmed()).suffix() == "gltf"
                                           ? QStringLiteral(".gltf")
                                           : QStringLiteral(".glb"));
    settings.setValue("export/scale", scale_->text().trimmed());
    settings.setValue("export/smooth", smooth_->isChecked());
    settings.setValue("export/srgb", srgb_->isChecked());
    settings.setValue("export/lights", lights_->isChecked());
    settings.setValue("export/embed", embed_->isChecked());
}

bool ExportDialog::Export() {
    // Cleared first, so that a false result with an empty refusal means the user declined to
    // replace the file.
    refusal_.clear();
    if (file_->text().trimmed().isEmpty()) {
        return Refuse(tr("Choose the file to export to."));
    }
    const std::filesystem::path out = Target();
    const QString outText = QString::fromStdString(out.string());
    // The command line's words for the same refusals.
    if (!GltfFileKindFor(out, false)) {
        return Refuse(tr("%1: the output must end in .glb or .gltf").arg(outText));
    }
    const std::optional<double> scale = ReadNumber(scale_->text());
    // The missing number is tested first, because *scale may not be read without one.
    if (!scale || !IsUsableScale(*scale)) {
        return Refuse(tr("Scale: expects a number from about 1.2e-38 to 3.4e38 (single "
                         "precision), got '%1'")
                          .arg(scale_->text().trimmed()));
    }
    ExportOptions options;
    options.unitsPerMetre = *scale;
    options.smoothNormals = smooth_->isChecked();
    options.lightAsStored = srgb_->isChecked();
    options.lights = lights_->isChecked();
    // A .glb can still carry a tick left from a .gltf, so a disabled box counts as off.
    options.embedBuffer = embed_->isEnabled() && embed_->isChecked();
    if (const std::string problem = CheckExportOptions(options, out); !problem.empty()) {
        return Refuse(outText + ": " + QString::fromStdString(problem));
    }
    // The level and every file it reads, as for every other output.
    const std::vector<std::filesystem::path> inputs = document_.Inputs();
    // Refused before anyone is asked whether to replace it.
    if (const std::string problem = CheckOutputPath(out, inputs); !problem.empty()) {
        return Refuse(outText + ": " + QString::fromStdString(problem));
    }
    // Asked only when the field differs from the name the save dialog already confirmed. A run
    // that is not interactive goes on to the export without a question.
    if (interactive_ && std::filesystem::exists(out) && confirmed_ != file_->text()) {
        const auto answer =
            QMessageBox::question(this, tr("Export glTF"),
                                  tr("%1 already exists. Replace it?")
                                      .arg(QString::fromStdString(out.filename().string())),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return false;
        }
    }
    const ExportResult result = ExportLevel(document_.Host(), options, out, inputs);
    // Notes and warnings are sent before the result is looked at, so a failed export still
    // delivers them ahead of its error.
    for (const std::string& note : result.notes) {
        emit message(kHostMessage_Info, QString::fromStdString(note));
    }
    for (const std::string& warning : result.warnings) {
        emit message(kHostMessage_Warning, QString::fromStdString(warning));
    }
    if (!result.ok) {
        return Refuse(outText + ": " + QString::fromStdString(result.error));
    }
    Remember();
    emit message(kHostMessage_Info,
                 tr("Exported %1: %2 sectors (%3 with surfaces), %4 triangles, %5 materials, %6 "
                    "lights")
                     .arg(outText)
                     .arg(result.sectors)
                     .arg(result.stats.meshes)
                     .arg(result.stats.triangles)
                     .arg(result.stats.materials)
                     .arg(result.stats.lights));
    return true;
}

} // namespace editor
