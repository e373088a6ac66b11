#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <array>

class QDialog;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kv {

// Small pieces the editor dialogs share.

// Gives `object` its language key as object name and returns it.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// Keeps a box to `maxCharacters` characters (code points, not UTF-16 units): longer input is
// cut, the caret kept.
void LimitCharacters(QLineEdit* edit, int maxCharacters);
void LimitCharacters(QPlainTextEdit* edit, int maxCharacters);
// Characters (code points) of a text.
int CodePointCount(const QString& text);

// Ctrl+Enter (either Enter key) anywhere in `dialog` presses `ok`.
void InstallCtrlEnter(QDialog* dialog, QPushButton* ok);

// Inserts `text` at the caret of `edit` as typing would (respecting the character limit):
// false, with a beep, when the box is already full.
bool InsertAtCaret(QLineEdit* edit, const QString& text, int maxCharacters);

// The four-octet address box: four small boxes of up to three digits.
class TIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit TIpAddressEdit(QWidget* parent = nullptr);
    // "a.b.c.d" or empty.
    void SetAddress(const QString& address);
    QStringList Octets() const;
    QLineEdit* Octet(int index) const { return FOctets[index]; }

private:
    std::array<QLineEdit*, 4> FOctets{};
};

} // namespace kv
