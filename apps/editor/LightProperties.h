#pragma once
// The Properties panel of the selected light: every field the level file keeps of a light
// (position, intensity, range, colour, colour scale, the flags by name, the layer). A field's
// text is committed when the user presses Enter or leaves it; a value the level loader would
// refuse is refused in the field, with the loader's reason beside it, and the level is left as
// it was. The panel asks for changes (changeRequested); the window decides when they happen.

#include "apps/editor/EditorDocument.h"
#include "apps/editor/LightFields.h"

#include <QWidget>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace editor {

class LightProperties : public QWidget {
    Q_OBJECT

public:
    explicit LightProperties(EditorDocument& document, QWidget* parent = nullptr);

    // Shows the selected light's fields again (their reasons cleared).
    void Refresh();
    QLineEdit* Field(LightField field) const { return edits_.at(field); }
    QLabel* Reason(LightField field) const;

    // The colour, intensity and range last shown or set here, for a light the user adds.
    const RefLight& Template() const { return template_; }

signals:
    void changeRequested(int index, const RefLight& light, const QString& label);

private:
    QWidget* NumberRow(std::initializer_list<LightField> fields);
    void Commit(LightField field);
    void CommitFlags();
    void CommitLayer();
    void PickColor();
    void RememberTemplate(const RefLight& light);

    EditorDocument& document_;
    QLabel* title_ = nullptr;
    QWidget* fields_ = nullptr;
    std::map<LightField, QLineEdit*> edits_;
    std::map<LightField, QLabel*> reasons_; // one per row, under the row's first field
    std::map<std::uint32_t, QCheckBox*> flags_;
    QComboBox* layer_ = nullptr;
    QToolButton* swatch_ = nullptr;
    RefLight template_;
};

} // namespace editor
