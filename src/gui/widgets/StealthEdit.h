#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

#include <functional>

class QMenu;

namespace kv {

// A one-line edit for master and pass-card passwords whose text never holds the secret while
// it is hidden: the secret lives in a private string and the visible text is one "*" per
// character of it, so whatever reads the widget's text, copies from it, drags from it or asks
// it through accessibility gets only asterisks. Every edit goes through this class (keys,
// input methods, paste, the context menu); the plain QLineEdit editing paths that would put
// text into the widget are closed. The secret is wiped when it changes and when the widget
// dies, and there is no undo history.
//
// Callers read Pass() and set SetPass(); they never read or set text().
//
// A shown secret never leaves through the desktop's own paths: a selection made with the mouse
// or the keys does not become the X11 primary selection, selected text cannot be dragged out, and a copy (Ctrl+C,
// the context menu) goes to CopySecret, which the caller points at the clipboard guard.
class TStealthEdit : public QLineEdit {
    Q_OBJECT
public:
    // Never more than this many UTF-16 units, the most a QLineEdit holds.
    static constexpr int HardLimit = 32767;

    explicit TStealthEdit(QWidget* parent = nullptr);
    ~TStealthEdit() override;

    const QString& Pass() const { return FPass; }
    // Stores `value` as the secret (cut at HardLimit) and refreshes the visible text.
    void SetPass(const QString& value);
    // Wipes the secret and empties the field.
    void Clear();

    bool ShowPass() const { return FShowPass; }
    // True: the visible text is the secret itself; false: asterisks.
    void SetShowPass(bool show);

    // When false every typed character is discarded.
    bool InputAllowed() const { return FInputAllowed; }
    void SetInputAllowed(bool allowed) { FInputAllowed = allowed; }

    // The most characters (code points) the secret takes from typing, pasting and the on-screen
    // keyboard; 0 means no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length) { FMaxLength = qMax(0, length); }

    // For the on-screen keyboard: appends `character` unless the secret has reached MaxLength,
    // puts the caret at the end; true when appended.
    bool AppendCharacter(const QString& character);
    // Removes the last character of the secret.
    void RemoveLastCharacter();

    // Pastes the text of the clipboard (or the X11 selection) as typed text: the selection is
    // removed from the secret first, the text is cut at its first line break and to MaxLength,
    // inserted at the caret, and the caret goes after it. Nothing in a read-only field.
    void PasteFrom(QClipboard::Mode mode = QClipboard::Clipboard);

    // Copies the selection: while the secret is hidden its asterisks go to the clipboard; while
    // it is shown the selected part of the secret goes to CopySecret (nothing without one).
    void CopySelection();
    // Where a copy of the shown secret goes.
    std::function<void(const QString& secret)> CopySecret = {};

Q_SIGNALS:
    // The secret changed. Carries no text so that the secret does not travel through signals.
    void PassChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The secret's characters (code points) and their positions in it.
    int CharacterCount() const;
    qsizetype OffsetOfCharacter(int index) const;
    // The caret or selection start of the visible text, in characters of the secret.
    int CharacterAt(int visiblePosition) const;
    int VisiblePosition(int characterIndex) const;
    int CaretCharacter() const;

    // Replaces the secret by `value`, wiping the old buffer, and shows it with the caret on the
    // character index `caret`.
    void Replace(const QString& value, int caret);
    // Removes the selected characters from the secret; the caret goes to the selection start.
    void RemoveSelection();
    // Inserts the printable characters of `text` at the caret as far as MaxLength allows.
    void InsertTyped(const QString& text);
    void RemoveCharacters(int first, int count, int caret);
    // Selections made with the keys (Shift with a move, select all): made here, because the edit
    // control would also offer them as the X11 primary selection. True when `event` was one.
    bool SelectWithKeys(QKeyEvent* event);
    // Copies the characters first..last-1 as CopySelection does.
    void CopyCharacters(int first, int last);
    void Refresh(int caret);
    int RoomLeft() const;

    QString FPass;
    bool FShowPass = false;
    bool FInputAllowed = true;
    int FMaxLength = 0;
};

} // namespace kv
