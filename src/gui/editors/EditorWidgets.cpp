/*
 * Shared editor helpers: code-point counting and limits for line and plain-text boxes, Ctrl+Enter
 * shortcuts for an OK button, insertion at the caret that respects a limit, and a four-box address
 * editor. The limits treat each surrogate pair as one character by skipping low surrogates. They
 * cut overflow in a textChanged handler and keep the caret where it was.
 */
#include "gui/editors/EditorWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace kv {

// Counts every UTF-16 unit except low surrogates. For example, "a" followed by an emoji outside
// the BMP is three units but two characters.
int CodePointCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

namespace {

// The UTF-16 length of the first `maxCharacters` code points.
qsizetype PrefixUnits(const QString& text, int maxCharacters) {
    // Returns the index where the code point after the first maxCharacters begins. For "ab", an
    // emoji and "c" with a limit of 3, it returns 4.
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate())
            continue;
        if (count == maxCharacters)
            return i;
        ++count;
    }
    return text.size();
}

} // namespace

void LimitCharacters(QLineEdit* edit, int maxCharacters) {
    // Two UTF-16 units per character at most; the exact count is kept below.
    edit->setMaxLength(maxCharacters * 2);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxCharacters](const QString& text) {
        const qsizetype units = PrefixUnits(text, maxCharacters);
        if (units < text.size()) {
            const int caret = edit->cursorPosition();
            // setText emits textChanged again, but the shortened text is within the limit, so that
            // second pass changes nothing.
            edit->setText(text.left(units));
            // The caret is clamped to the new end when it lay past the cut.
            edit->setCursorPosition(qMin<int>(caret, int(units)));
        }
    });
}

void LimitCharacters(QPlainTextEdit* edit, int maxCharacters) {
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxCharacters]() {
        const QString text = edit->toPlainText();
        const qsizetype units = PrefixUnits(text, maxCharacters);
        if (units < text.size()) {
            QTextCursor cursor = edit->textCursor();
            const int caret = cursor.position();
            edit->setPlainText(text.left(units));
            // The cursor is fetched again because setPlainText replaced the document.
            cursor = edit->textCursor();
            cursor.setPosition(qMin<int>(caret, int(units)));
            edit->setTextCursor(cursor);
        }
    });
}

void InstallCtrlEnter(QDialog* dialog, QPushButton* ok) {
    // Covers Ctrl+Return, Ctrl with the keypad Enter, and Ctrl+Enter without the keypad modifier.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)),
          QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, dialog);
        shortcut->setContext(Qt::WindowShortcut);
        // A disabled OK button ignores the shortcut.
        QObject::connect(shortcut, &QShortcut::activated, ok, [ok]() {
            if (ok->isEnabled())
                ok->click();
        });
    }
}

bool InsertAtCaret(QLineEdit* edit, const QString& text, int maxCharacters) {
    // The selected text counts as free space because insert replaces it. The box counts as full
    // when the remaining characters reach the limit.
    if (CodePointCount(edit->text()) - CodePointCount(edit->selectedText()) >= maxCharacters) {
        QApplication::beep();
        return false;
    }
    edit->insert(text);
    return true;
}

TIpAddressEdit::TIpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* octet = new QLineEdit(this);
        octet->setObjectName(QStringLiteral("edtOctet%1").arg(i + 1));
        octet->setMaxLength(3);
        // Three digits: values above 255 are taken and refused on OK with their message.
        octet->setValidator(new QIntValidator(0, 999, octet));
        octet->setAlignment(Qt::AlignCenter);
        octet->setFixedWidth(octet->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        FOctets[i] = octet;
        layout->addWidget(octet);
        if (i < 3)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        // Three digits or a dot move on to the next octet.
        if (i > 0) {
            QLineEdit* previous = FOctets[i - 1];
            connect(previous, &QLineEdit::textEdited, octet, [previous, octet](const QString& text) {
                // Advances only when the previous box holds three characters with the caret at its
                // end, then selects the next box's text so typing replaces it.
                if (text.size() == 3 && previous->cursorPosition() == 3) {
                    octet->setFocus();
                    octet->selectAll();
                }
            });
        }
    }
    layout->addStretch(1);
    // Focus given to the widget goes to the first octet.
    setFocusProxy(FOctets[0]);
}

void TIpAddressEdit::SetAddress(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        FOctets[i]->setText(!address.isEmpty() && i < parts.size() ? parts[i].trimmed().left(3) : QString());
}

QStringList TIpAddressEdit::Octets() const {
    QStringList octets;
    for (QLineEdit* octet : FOctets)
        octet->text().isEmpty() ? octets.append(QString()) : octets.append(octet->text());
    return octets;
}

} // namespace kv
