#pragma once

#include "core/tree/GroupDefinition.h"

#include <QByteArray>
#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv {

// The field editor of the group editor: a name of at most 50 characters and one of the nine
// field types. OK (or Ctrl+Enter) runs the group's field check and stays open on a refusal.
class TfrmEditField : public QDialog {
    Q_OBJECT
public:
    using TCheck = std::function<TGroupMessage(const QByteArray& name, std::uint8_t type)>;

    TfrmEditField(const QByteArray& name, std::uint8_t type, bool adding, TCheck check, QWidget* parent = nullptr);

    QByteArray FieldName() const;
    std::uint8_t FieldType() const;

    QLineEdit* edtFieldName;
    QComboBox* cbbFieldType;
    QPushButton* btnBriefHelp;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void OkClicked();

    TCheck FCheck;
};

} // namespace kv
