#pragma once

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

namespace kv {

// Controls made with their object name, which is also their key in the language file; the
// text given is the design text shown until the form is translated.
template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* text) {
    return Named(new QCheckBox(QString::fromUtf8(text), parent), name);
}

inline QRadioButton* NamedRadio(QWidget* parent, const char* name, const char* text) {
    return Named(new QRadioButton(QString::fromUtf8(text), parent), name);
}

// A dialog's button row: Help (F1) on the left, OK (the default) and Cancel on the right.
struct TDialogButtons {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Help = nullptr;
    QHBoxLayout* Row = nullptr;
};

inline TDialogButtons MakeDialogButtons(QWidget* dialog, bool withHelp) {
    TDialogButtons buttons;
    buttons.Ok = Named(new QPushButton(QStringLiteral("OK"), dialog), "btnOK");
    buttons.Ok->setDefault(true);
    buttons.Cancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "btnCancel");
    buttons.Help = Named(new QPushButton(QStringLiteral("Help"), dialog), "btnHelp");
    buttons.Help->setShortcut(QKeySequence::HelpContents);
    buttons.Help->setEnabled(withHelp);
    buttons.Row = new QHBoxLayout;
    buttons.Row->addWidget(buttons.Help);
    buttons.Row->addStretch(1);
    buttons.Row->addWidget(buttons.Ok);
    buttons.Row->addWidget(buttons.Cancel);
    return buttons;
}

} // namespace kv
