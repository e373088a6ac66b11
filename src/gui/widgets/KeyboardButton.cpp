/*
 * Builds the button that opens the on-screen keyboard for a protected field, and the three ways to
 * tell that keyboard where layouts live and where the chosen layout is kept. The setup comes from
 * the source at every click, so the keyboard starts from the current stored choice. Without a
 * source, the program's default is used and nothing is saved.
 */
#include "gui/widgets/KeyboardButton.h"

#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/StealthEdit.h"

#include <QDir>
#include <QPointer>
#include <QToolButton>

namespace kv {
namespace {

// Both option sets and the default look for layouts in "Layouts" under the resource folder.
QString LayoutsOf(const TFolders& folders) {
    return QDir(folders.Resources).filePath(QStringLiteral("Layouts"));
}

} // namespace

TKeyboardSetup TKeyboardSetup::ForAccount(TOptions& options, const QString& settingsFile) {
    return {LayoutsOf(options.Folders()), options.VirtualKeyboardLayoutFileName, false,
            TVirtualKeyboard::StoreInOptions(options, settingsFile)};
}

TKeyboardSetup TKeyboardSetup::ForGlobal(TGlobalOptions& options) {
    return {LayoutsOf(options.Folders()), options.VirtualKeyboardLayoutFileName, true,
            TVirtualKeyboard::StoreInGlobalOptions(options)};
}

TKeyboardSetup TKeyboardSetup::ProgramDefault() {
    // An empty store: a layout picked from here is not remembered.
    return {LayoutsOf(TFolders::Detect()), QStringLiteral("english.ini"), true, {}};
}

QToolButton* NewKeyboardButton(QWidget* parent, TStealthEdit* target, TKeyboardSource source) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btnShowVirtualKB"));
    button->setText(QStringLiteral("\u2328"));
    button->setToolTip(GetText(QStringLiteral("Global"), QStringLiteral("strbtnShowVirtualKBHint")));
    button->setAutoRaise(true);
    // Reached with Tab after the field, as the field's own helper; a click does not take the
    // focus from the field.
    button->setFocusPolicy(Qt::TabFocus);
    SetSkinPicture(button, QStringLiteral("frmLogin_VirtualKeyboard"));
    // The field may be destroyed while the button lives; the guarded pointer then turns null and
    // the click does nothing.
    const QPointer<TStealthEdit> field = target;
    QObject::connect(button, &QToolButton::clicked, button, [button, field, source = std::move(source)] {
        if (!field)
            return;
        const TKeyboardSetup setup = source ? source() : TKeyboardSetup::ProgramDefault();
        TVirtualKeyboard keyboard(button->window(), setup.Global, setup.LayoutsFolder, setup.StoredLayout, setup.Store);
        keyboard.Execute(field);
        // Focus goes back to the field after the keyboard closes, so typing can go on there.
        field->setFocus();
    });
    return button;
}

} // namespace kv
