/*
 * Lets the user choose a key combination for a command. THotKeyEdit is a read-only line edit that
 * turns key presses into a TShortCut and shows its text. TfrmChangeHotKey places that edit beside
 * a "WIN +" check box, which is enabled only for global keys, together with OK and Cancel buttons.
 * On OK, HotKey combines the two into a TGlobalHotKey. That value then passes the setup's
 * TestHotKey check, a single-character rule and the HeldByOtherCommand check, in that order,
 * before the dialog accepts.
 */
#include "gui/autofill/ChangeHotKeyDialog.h"

#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmChangeHotKey");

QString Text(const char* key) {
    return GetText(kSection, QLatin1String(key));
}

// Keys that are themselves modifiers are never stored as the key of a combination; pressing Ctrl
// alone leaves the shown shortcut unchanged.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

} // namespace

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    SetShortCut(TShortCut());
}

// An empty shortcut shows the translated "none" text, or "None" when that translation is missing
// too.
void THotKeyEdit::SetShortCut(TShortCut shortCut) {
    FShortCut = shortCut;
    QString text = shortCut.ToText();
    if (text.isEmpty())
        text = GetText(kSection, QStringLiteral("strNone"));
    setText(text.isEmpty() ? QStringLiteral("None") : text);
}

bool THotKeyEdit::event(QEvent* event) {
    // Tab with a modifier is a combination like any other; plain Tab still moves the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Tab with Ctrl or Alt is sent straight to keyPressEvent and consumed here, because
            // QWidget::event would otherwise use Tab to move the focus before keyPressEvent ever
            // sees it.
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Only Shift, Ctrl, Alt and Keypad bits are kept; Meta is dropped here, and the Win part comes
    // from the check box instead.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // With Shift, Ctrl or Alt held, Return, Enter and Escape are recorded like any other key.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        event->ignore(); // OK and Cancel
        return;
    }
    event->accept();
    // Only plain Backspace or Delete clears the shortcut; with a modifier they can be recorded as
    // a combination.
    if (plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        SetShortCut(TShortCut());
        return;
    }
    if (IsModifierKey(key) || key == Qt::Key_unknown)
        return;
    // Any combination holding both Ctrl and Alt is refused, and the shown shortcut stays as it
    // was.
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier))
        return;
    // Key code and modifier bits are combined into one Qt key value, for example Qt::Key_F5 |
    // ControlModifier for Ctrl+F5; when FromQtKey yields nothing, the shortcut is left unchanged.
    if (const std::optional<TShortCut> shortCut = TShortCut::FromQtKey(key | int(modifiers)))
        SetShortCut(*shortCut);
}

// Releases are accepted, so they do not propagate to the parent widgets.
void THotKeyEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

TfrmChangeHotKey::TfrmChangeHotKey(const TChangeHotKeySetup& setup, QWidget* parent) : QDialog(parent), FSetup(setup) {
    setObjectName(QStringLiteral("frmChangeHotKey"));
    setWindowTitle(QStringLiteral("Change hot key"));

    lblCommand = new QLabel(setup.CommandName, this);
    lblCommand->setObjectName(QStringLiteral("lblCommandName"));
    QFont bold = lblCommand->font();
    bold.setBold(true);
    lblCommand->setFont(bold);
    auto* label = new QLabel(QStringLiteral("&Hot key:"), this);
    label->setObjectName(QStringLiteral("lblHotKey"));
    hkHotKey = new THotKeyEdit(this);
    hkHotKey->setObjectName(QStringLiteral("hkHotKey"));
    hkHotKey->setMinimumWidth(200);
    hkHotKey->SetShortCut(setup.Current.ShortCut);
    label->setBuddy(hkHotKey);
    chkWin = new QCheckBox(QStringLiteral("WIN +"), this);
    chkWin->setObjectName(QStringLiteral("chkWin"));
    // The box is checked only for a global hot key that has Win, and it is disabled otherwise.
    chkWin->setChecked(setup.Global && setup.Current.Win);
    chkWin->setEnabled(setup.Global);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmChangeHotKey::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(chkWin, 0, 1);
    grid->addWidget(hkHotKey, 0, 2);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCommand);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    TranslateForm(this);
    // The command name and the shortcut are set again after TranslateForm, so any text it placed
    // on these widgets is replaced by the setup's values.
    lblCommand->setText(setup.CommandName);
    hkHotKey->SetShortCut(setup.Current.ShortCut);
    hkHotKey->setFocus();
    adjustSize();
}

TGlobalHotKey TfrmChangeHotKey::HotKey() const {
    // Win counts only when the box is enabled, checked and a key is chosen, so an empty shortcut
    // never yields a hot key made of Win alone.
    return {hkHotKey->ShortCut(), chkWin->isEnabled() && chkWin->isChecked() && !hkHotKey->ShortCut().IsEmpty()};
}

void TfrmChangeHotKey::OkClicked() {
    const TGlobalHotKey hotKey = HotKey();
    // A combination any program holds, this one included, cannot be a shortcut here either.
    if (!hotKey.IsEmpty() && FSetup.TestHotKey && !FSetup.TestHotKey(hotKey)) {
        QXDialogs::Warning(Text("msgHotKeyNotAvailable"), this);
        return;
    }
    const QString text = hotKey.ShortCut.ToText();
    // A shortcut whose text is a single character is refused unless Win is added; the warning
    // shows that text.
    if (text.size() == 1 && !hotKey.Win) {
        QXDialogs::Warning(Text("msgInvalidHotkey").arg(text), this);
        return;
    }
    // An empty hot key means none, so it is accepted without the held-by-other check; TestHotKey
    // was already skipped for it above.
    if (hotKey.IsEmpty()) {
        accept();
        return;
    }
    if (FSetup.HeldByOtherCommand && FSetup.HeldByOtherCommand(hotKey)) {
        QXDialogs::Warning(Text("msgHotKeyIsAllreadyExist"), this);
        return;
    }
    accept();
}

} // namespace kv
