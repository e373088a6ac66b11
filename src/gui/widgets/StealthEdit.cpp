#include "gui/widgets/StealthEdit.h"

#include "core/settings/Language.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include <climits>

#include <sodium.h>

namespace kv {
namespace {

const QString kSection = QStringLiteral("StealthEdit");

// Overwrites the characters of `text` when no other copy shares them, then empties it.
void WipeString(QString& text) {
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

bool IsPairAt(QStringView text, qsizetype i) {
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

int CountCharacters(QStringView text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (IsPairAt(text, i))
            ++i;
    }
    return count;
}

// Keys that move the caret or only change the modifier state; they never touch the secret.
bool IsPassThroughKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Menu:
        return true;
    default:
        return key >= Qt::Key_F1 && key <= Qt::Key_F24;
    }
}

bool IsTypable(char32_t code) {
    return code >= 0x20 && code != 0x7F;
}

} // namespace

TStealthEdit::TStealthEdit(QWidget* parent) : QLineEdit(parent) {
    // The visible text is plain asterisks; a password echo mode would keep the secret in text().
    setEchoMode(QLineEdit::Normal);
    setAcceptDrops(false);
    setDragEnabled(false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                        Qt::ImhPreferLatin);
}

TStealthEdit::~TStealthEdit() {
    WipeString(FPass);
}

int TStealthEdit::CharacterCount() const {
    return CountCharacters(FPass);
}

qsizetype TStealthEdit::OffsetOfCharacter(int index) const {
    qsizetype offset = 0;
    for (int n = 0; n < index && offset < FPass.size(); ++n)
        offset += IsPairAt(FPass, offset) ? 2 : 1;
    return offset;
}

int TStealthEdit::CharacterAt(int visiblePosition) const {
    if (!FShowPass)
        return qMin(visiblePosition, CharacterCount());
    return CountCharacters(QStringView(FPass).left(qBound(0, visiblePosition, int(FPass.size()))));
}

int TStealthEdit::VisiblePosition(int characterIndex) const {
    return FShowPass ? int(OffsetOfCharacter(characterIndex)) : characterIndex;
}

int TStealthEdit::CaretCharacter() const {
    return CharacterAt(cursorPosition());
}

int TStealthEdit::RoomLeft() const {
    const int byLength = FMaxLength == 0 ? INT_MAX : FMaxLength - CharacterCount();
    return qMax(0, qMin(byLength, HardLimit - int(FPass.size())));
}

void TStealthEdit::Refresh(int caret) {
    // setText also drops the edit control's undo history, so no earlier text can come back.
    // A shown secret goes in as a copy of its own, so that FPass never shares its buffer with
    // the control and can always be wiped.
    setText(FShowPass ? QString(FPass.constData(), FPass.size()) : QString(CharacterCount(), QLatin1Char('*')));
    setCursorPosition(VisiblePosition(caret));
}

void TStealthEdit::Replace(const QString& value, int caret) {
    const bool changed = value != FPass;
    WipeString(FPass);
    FPass = value;
    Refresh(caret);
    if (changed)
        Q_EMIT PassChanged();
}

void TStealthEdit::SetPass(const QString& value) {
    QString next;
    next.reserve(qMin(value.size(), qsizetype(HardLimit)));
    QStringView source(value);
    qsizetype length = qMin(source.size(), qsizetype(HardLimit));
    if (length > 0 && length < source.size() && source[length - 1].isHighSurrogate())
        --length;
    next.append(source.left(length));
    Replace(next, CountCharacters(next));
}

void TStealthEdit::Clear() {
    Replace(QString(), 0);
}

void TStealthEdit::SetShowPass(bool show) {
    if (show == FShowPass)
        return;
    const int caret = CaretCharacter();
    FShowPass = show;
    Refresh(caret);
}

void TStealthEdit::RemoveCharacters(int first, int count, int caret) {
    const qsizetype from = OffsetOfCharacter(first);
    const qsizetype to = OffsetOfCharacter(first + count);
    QString next;
    next.reserve(FPass.size());
    next.append(QStringView(FPass).left(from));
    next.append(QStringView(FPass).mid(to));
    Replace(next, caret);
}

void TStealthEdit::RemoveSelection() {
    if (!hasSelectedText())
        return;
    const int first = CharacterAt(selectionStart());
    const int last = CharacterAt(selectionEnd());
    RemoveCharacters(first, last - first, first);
}

void TStealthEdit::InsertTyped(const QString& text) {
    if (isReadOnly() || !FInputAllowed)
        return;
    QString accepted;
    int room = RoomLeft();
    for (qsizetype i = 0; i < text.size() && room > 0; ++i) {
        const bool pair = IsPairAt(text, i);
        const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
        if (IsTypable(code) && !(text[i].isSurrogate() && !pair)) {
            accepted.append(QStringView(text).mid(i, pair ? 2 : 1));
            --room;
        }
        if (pair)
            ++i;
    }
    if (accepted.isEmpty())
        return;
    const int caret = CaretCharacter();
    const qsizetype at = OffsetOfCharacter(caret);
    QString next;
    next.reserve(FPass.size() + accepted.size());
    next.append(QStringView(FPass).left(at));
    next.append(accepted);
    next.append(QStringView(FPass).mid(at));
    const int inserted = CountCharacters(accepted);
    WipeString(accepted);
    Replace(next, caret + inserted);
}

bool TStealthEdit::AppendCharacter(const QString& character) {
    if (character.isEmpty() || (FMaxLength != 0 && CharacterCount() >= FMaxLength) ||
        FPass.size() + character.size() > HardLimit)
        return false;
    QString next;
    next.reserve(FPass.size() + character.size());
    next.append(FPass);
    next.append(character);
    Replace(next, CountCharacters(next));
    return true;
}

void TStealthEdit::RemoveLastCharacter() {
    const int count = CharacterCount();
    if (count > 0)
        RemoveCharacters(count - 1, 1, count - 1);
}

void TStealthEdit::PasteFrom(QClipboard::Mode mode) {
    if (isReadOnly())
        return;
    QString clip = QApplication::clipboard()->text(mode);
    // A single-line field takes the first line only, as the desktop's edit fields do.
    const qsizetype lineEnd = clip.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    QString line;
    line.append(QStringView(clip).left(lineEnd < 0 ? clip.size() : lineEnd));
    WipeString(clip);
    RemoveSelection();
    int room = RoomLeft();
    QString cut;
    for (qsizetype i = 0; i < line.size() && room > 0; ++i, --room) {
        const bool pair = IsPairAt(line, i);
        cut.append(QStringView(line).mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    WipeString(line);
    if (!cut.isEmpty()) {
        const int caret = CaretCharacter();
        const qsizetype at = OffsetOfCharacter(caret);
        QString next;
        next.reserve(FPass.size() + cut.size());
        next.append(QStringView(FPass).left(at));
        next.append(cut);
        next.append(QStringView(FPass).mid(at));
        const int inserted = CountCharacters(cut);
        WipeString(cut);
        Replace(next, caret + inserted);
    }
}

void TStealthEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The clipboard keys first: some of them are function keys (F16 copy, F18 paste, F20 cut).
    // Cutting does nothing, and there is no undo history to walk.
    if (event == QKeySequence::Cut || event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event->accept();
        return;
    }
    if (event == QKeySequence::Paste) {
        PasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (event == QKeySequence::Copy) {
        CopySelection();
        event->accept();
        return;
    }
    if (SelectWithKeys(event)) {
        event->accept();
        return;
    }
    if (IsPassThroughKey(key)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (hasSelectedText()) {
        // Ctrl with a key is a command, never an edit of the selection.
        if (modifiers == Qt::ControlModifier) {
            event->accept();
            return;
        }
        RemoveSelection();
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            event->accept();
            return;
        }
    } else if (key == Qt::Key_Backspace) {
        const int caret = CaretCharacter();
        if (caret > 0)
            RemoveCharacters(caret - 1, 1, caret - 1);
        event->accept();
        return;
    } else if (key == Qt::Key_Delete) {
        const int caret = CaretCharacter();
        if (caret < CharacterCount())
            RemoveCharacters(caret, 1, caret);
        event->accept();
        return;
    }

    // Enter and Escape go on to the dialog; the edit control ignores them.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A character typed with Ctrl, Alt or the Super key is a shortcut, not text.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        InsertTyped(event->text());
    event->accept();
}

bool TStealthEdit::SelectWithKeys(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::SelectNextChar)
        cursorForward(true, 1);
    else if (event == QKeySequence::SelectPreviousChar)
        cursorBackward(true, 1);
    else if (event == QKeySequence::SelectNextWord)
        cursorWordForward(true);
    else if (event == QKeySequence::SelectPreviousWord)
        cursorWordBackward(true);
    else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock ||
             event == QKeySequence::SelectStartOfDocument || event == QKeySequence::SelectPreviousLine)
        home(true);
    else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock ||
             event == QKeySequence::SelectEndOfDocument || event == QKeySequence::SelectNextLine)
        end(true);
    else
        return false;
    return true;
}

void TStealthEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text counts, as typed characters; a composition in progress is never shown,
    // because it would put clear text into the widget.
    if (!isReadOnly() && !event->commitString().isEmpty()) {
        RemoveSelection();
        InsertTyped(event->commitString());
    }
    event->accept();
}

void TStealthEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The edit control's own menu would cut, paste and undo on the visible text.
    QMenu menu(this);
    // The selection as it was when the menu opened: closing a popup may clear it before the
    // chosen action runs.
    const int first = CharacterAt(selectionStart());
    const int last = hasSelectedText() ? CharacterAt(selectionEnd()) : first;
    QAction* actCopy = menu.addAction(GetText(kSection, QStringLiteral("strCopy")), this,
                                      [this, first, last] { CopyCharacters(first, last); });
    actCopy->setObjectName(QStringLiteral("actCopy"));
    actCopy->setEnabled(hasSelectedText());
    QAction* actPaste = menu.addAction(GetText(kSection, QStringLiteral("strPaste")), this, [this] { PasteFrom(); });
    actPaste->setObjectName(QStringLiteral("actPaste"));
    actPaste->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    QAction* actDelete = menu.addAction(GetText(kSection, QStringLiteral("strDelete")), this, [this, first, last] {
        if (last > first && last <= CharacterCount())
            RemoveCharacters(first, last - first, first);
    });
    actDelete->setObjectName(QStringLiteral("actDelete"));
    actDelete->setEnabled(!isReadOnly() && hasSelectedText());
    menu.addSeparator();
    QAction* actSelectAll =
        menu.addAction(GetText(kSection, QStringLiteral("strSelectAll")), this, [this] { selectAll(); });
    actSelectAll->setObjectName(QStringLiteral("actSelectAll"));
    actSelectAll->setEnabled(!FPass.isEmpty());
    menu.exec(event->globalPos());
    event->accept();
}

void TStealthEdit::CopySelection() {
    if (hasSelectedText())
        CopyCharacters(CharacterAt(selectionStart()), CharacterAt(selectionEnd()));
}

void TStealthEdit::CopyCharacters(int first, int last) {
    if (last <= first || last > CharacterCount())
        return;
    if (!FShowPass) {
        QApplication::clipboard()->setText(QString(last - first, QLatin1Char('*')));
        return;
    }
    const qsizetype from = OffsetOfCharacter(first);
    QString part;
    part.append(QStringView(FPass).mid(from, OffsetOfCharacter(last) - from));
    if (CopySecret)
        CopySecret(part);
    WipeString(part);
}

void TStealthEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the X11 selection: as a paste of this field, not into its text.
    if (event->button() == Qt::MiddleButton) {
        if (QApplication::clipboard()->supportsSelection())
            PasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    // The edit control would offer a left-button selection as the X11 primary selection, where
    // any program reads it without a hint and nothing clears it: the selection stays private.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TStealthEdit::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void TStealthEdit::dropEvent(QDropEvent* event) {
    event->ignore();
}

} // namespace kv
