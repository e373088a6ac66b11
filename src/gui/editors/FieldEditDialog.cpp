/*
 * Shows a small modal dialog for one field's name and type and checks the result on OK through the
 * check callback given by the caller. The type combo stores each type number from 0 to
 * kMaxFieldType as item data, so FieldType() reads that number rather than the row text. When the
 * check refuses, OK shows a warning and the dialog stays open; Cancel rejects.
 */
#include "gui/editors/FieldEditDialog.h"

#include "core/settings/Language.h"
#include "core/tree/RecordModel.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

TfrmEditField::TfrmEditField(const QByteArray& name, std::uint8_t type, bool adding, TCheck check, QWidget* parent)
    : QDialog(parent), FCheck(std::move(check)) {
    setObjectName(QStringLiteral("frmEditField"));
    setWindowTitle(adding ? QStringLiteral("New field") : QStringLiteral("Field"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtFieldName = Named(new QLineEdit(this), "edtFieldName");
    LimitCharacters(edtFieldName, kMaxFieldNameLength);
    edtFieldName->setText(QString::fromUtf8(name));
    cbbFieldType = Named(new QComboBox(this), "cbbFieldType");
    for (int t = 0; t <= kMaxFieldType; ++t)
        cbbFieldType->addItem(FieldTypeName(std::uint8_t(t)), t);
    // Rows are added in type order, so the row index equals the type; a type above kMaxFieldType
    // falls back to row 0.
    cbbFieldType->setCurrentIndex(type <= kMaxFieldType ? type : 0);
    auto* nameLabel = Named(new QLabel(QStringLiteral("Name:"), this), "lblFieldName");
    nameLabel->setBuddy(edtFieldName);
    auto* typeLabel = Named(new QLabel(QStringLiteral("Type:"), this), "lblFieldType");
    typeLabel->setBuddy(cbbFieldType);
    form->addRow(nameLabel, edtFieldName);
    form->addRow(typeLabel, cbbFieldType);
    layout->addLayout(form);
    btnBriefHelp = Named(new QPushButton(QStringLiteral("Brief help about types"), this), "btnBriefHelp");
    // Auto-default is off so that Enter in the name box still triggers OK rather than the help
    // button.
    btnBriefHelp->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(btnBriefHelp);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditField::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBriefHelp, &QPushButton::clicked, this, [this]() {
        QXDialogs::Information(GetText(QLatin1String(kGroupEditorSection), QStringLiteral("msgBriefTypesDecription")),
                               this);
    });
    InstallCtrlEnter(this, btnOK);
    TranslateForm(this);
    edtFieldName->setFocus();
}

QByteArray TfrmEditField::FieldName() const {
    return edtFieldName->text().toUtf8();
}

std::uint8_t TfrmEditField::FieldType() const {
    return std::uint8_t(cbbFieldType->currentData().toInt());
}

void TfrmEditField::OkClicked() {
    // Without a check callback every name and type is accepted; on a refusal focus goes back to
    // the name box so the user can correct it.
    const TGroupMessage message = FCheck ? FCheck(FieldName(), FieldType()) : TGroupMessage::Accepted();
    if (!message.Ok()) {
        QXDialogs::Warning(message.Text(), this);
        edtFieldName->setFocus();
        return;
    }
    accept();
}

} // namespace kv
