#pragma once

#include "core/secureinput/KeyboardLayout.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QWidget;

namespace kv {

class TGlobalOptions;
class TOptions;
class TStealthEdit;

// The on-screen keyboard: a small tool window of clickable keys that types into a protected
// field without any keystroke passing through the keyboard driver. Keys and captions come
// from the layout files of the layouts folder (see KeyboardLayout.h); the Shift key acts for
// one key, Caps Lock until pressed again. Its menu closes the window and chooses the layout;
// when the window closes, the file name of the layout in use is handed to the store callback,
// which puts it into the global options (opened before any account is open) or the account's
// options and saves them.
class TVirtualKeyboard : public QObject {
    Q_OBJECT
public:
    using TStoreLayout = std::function<void(const QString& fileName)>;

    // `owner` must be a window (else std::invalid_argument "AOwner not a TForm"); the keyboard
    // window is its child. `storedLayoutFileName` is the layout chosen last ("english.ini").
    TVirtualKeyboard(QWidget* owner, bool global, const QString& layoutsFolder, const QString& storedLayoutFileName,
                     TStoreLayout storeLayout = {});
    ~TVirtualKeyboard() override;

    // Types into `target` (nullptr: std::invalid_argument "Control not a TCustomEdit"): places
    // the window right below it, centred on it, shows it modally and returns the result,
    // QDialog::Accepted when the Enter key (on screen or physical) closed it.
    int Execute(TStealthEdit* target);

    // The field the keys type into; Execute sets it. For showing the window without Execute.
    void SetTarget(TStealthEdit* target);
    QDialog* Window() const { return FWindow; }

    bool Global() const { return FGlobal; }
    bool ShiftOn() const { return FShift; }
    bool CapsOn() const { return FCaps; }
    // The layout in use and its file name as on disk.
    const TKeyboardLayout& Layout() const { return FLayout; }
    const QString& LayoutFileName() const { return FLayoutFileName; }
    const QList<TLayoutFile>& LayoutFiles() const { return FLayoutFiles; }
    // Loads a layout of the folder as its menu entry does: Shift and Caps go off.
    void SelectLayout(const QString& fileName);

    // Store callbacks: the account's options (saved at once to `settingsFile`) or the global
    // options (saved to their file).
    static TStoreLayout StoreInOptions(TOptions& options, const QString& settingsFile);
    static TStoreLayout StoreInGlobalOptions(TGlobalOptions& options);

private:
    void BuildWindow(QWidget* owner);
    void BuildMenu(QMenu* languageMenu);
    void RefreshCaptions();
    void PressCharacter(int index);
    void PressSpace();
    void TypeCharacter(const QString& character);
    void ToggleShift();
    void ToggleCaps();

    bool FGlobal;
    QString FFolder;
    QString FLayoutFileName;
    TKeyboardLayout FLayout;
    QList<TLayoutFile> FLayoutFiles;
    TStoreLayout FStore;
    QPointer<TStealthEdit> FTarget; // cleared when the field goes away
    bool FShift = false;
    bool FCaps = false;

    // Also a child of the owner, which may delete it first.
    QPointer<QDialog> FWindow;
    std::array<QPushButton*, kLayoutKeyCount> FKeys{};
    std::array<QPushButton*, lfkCount> FFunctionKeys{};
    QActionGroup* FLanguageGroup = nullptr;
    QList<QAction*> FLanguageActions;
};

} // namespace kv
