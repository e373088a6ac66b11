/*
 * A modal skin chooser. The combo box lists the default skin first, then the skins found in the
 * folder, and starts on the skin the options name now. OK writes the choice back to the options
 * and calls the save callback. The "Get more skins" label behaves as a link through the event
 * filter and opens a URL through the platform. ChooseSkin runs the dialog and reports whether OK
 * was pressed.
 */
#include "gui/skins/ChangeSkinDialog.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/skins/Skins.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

QString SkinText(const char* key) {
    return GetText(QStringLiteral("frmChangeSkin"), QLatin1String(key));
}

} // namespace

// The options are held by reference and are changed only in accept. The platform may be null; the
// link then does nothing.
TfrmChangeSkin::TfrmChangeSkin(TOptions& options, const QString& skinsFolder, TPlatform* platform,
                               std::function<void()> saveOptions, QWidget* parent)
    : QDialog(parent), FOptions(options), FPlatform(platform), FSaveOptions(std::move(saveOptions)),
      cbbSkins(new QComboBox(this)), lblGetMoreSkins(new QLabel(this)) {
    setObjectName(QStringLiteral("frmChangeSkin"));
    setWindowTitle(QStringLiteral("Change skin"));

    auto* label = new QLabel(QStringLiteral("&Skin:"), this);
    label->setObjectName(QStringLiteral("lblSkin"));
    label->setBuddy(cbbSkins);
    cbbSkins->setObjectName(QStringLiteral("cbbSkins"));
    cbbSkins->setMinimumWidth(240);

    lblGetMoreSkins->setObjectName(QStringLiteral("lblGetMoreSkins"));
    lblGetMoreSkins->setText(QStringLiteral("Get more skins"));
    lblGetMoreSkins->setCursor(Qt::PointingHandCursor);
    lblGetMoreSkins->setFocusPolicy(Qt::TabFocus);
    // The filter lets the label answer both a mouse click and the keyboard, since it can take
    // focus by Tab.
    lblGetMoreSkins->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbbSkins);
    layout->addWidget(lblGetMoreSkins);
    layout->addStretch(1);
    layout->addWidget(buttons);

    TranslateForm(this);
    // The link's text is underlined like a link; the translated caption is kept.
    QFont linkFont = lblGetMoreSkins->font();
    linkFont.setUnderline(true);
    lblGetMoreSkins->setFont(linkFont);
    lblGetMoreSkins->setForegroundRole(QPalette::Link);

    // The default skin first, then the valid skins of the folder.
    cbbSkins->addItem(SkinText("strDefaultSkinName"));
    cbbSkins->addItems(ListSkins(skinsFolder));
    // Index 0, the default skin, stays selected when the stored name is the default file or
    // matches no listed skin.
    int selected = 0;
    if (options.GraphicsFileName.compare(DefaultSkinFileName(), Qt::CaseInsensitive) != 0) {
        // The last four characters are dropped, so "Blue.zip" becomes "Blue". It is then compared,
        // ignoring case, with the entries from index 1 on, the same ".zip" that accept adds back.
        const QString current = options.GraphicsFileName.left(options.GraphicsFileName.size() - 4);
        for (int i = 1; i < cbbSkins->count(); ++i)
            if (cbbSkins->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
                selected = i;
                break;
            }
    }
    cbbSkins->setCurrentIndex(selected);
    ApplyFont();
    adjustSize();
}

bool TfrmChangeSkin::OpenGetMoreSkins() {
    // Without a platform no URL can be opened, and false is returned.
    if (!FPlatform)
        return false;
    const QUrl url(GetText(QStringLiteral("Global"), QStringLiteral("strSkinsUrl")).trimmed());
    return FPlatform->OpenUrl(url) || FPlatform->OpenUrl(url);
}

void TfrmChangeSkin::accept() {
    // Index 0 stores the default skin file name. Any other entry stores its text plus ".zip", the
    // inverse of the trimming in the constructor.
    FOptions.GraphicsFileName =
        cbbSkins->currentIndex() <= 0 ? DefaultSkinFileName() : cbbSkins->currentText() + QStringLiteral(".zip");
    // The callback may be empty; the options are then changed in memory only.
    if (FSaveOptions)
        FSaveOptions();
    QDialog::accept();
}

bool TfrmChangeSkin::event(QEvent* event) {
    // The captions are translated again so that they follow a language switch while the dialog is
    // open.
    if (event->type() == QEvent::LanguageChange)
        TranslateForm(this);
    return QDialog::event(event);
}

bool TfrmChangeSkin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblGetMoreSkins) {
        // A mouse release counts as a click, and Space or Return counts as a key press. Returning
        // true consumes the event, so the label does nothing else with it.
        const bool clicked = event->type() == QEvent::MouseButtonRelease;
        const bool pressed =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return);
        if (clicked || pressed) {
            OpenGetMoreSkins();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChangeSkin::ApplyFont() {
    QFont font = QApplication::font();
    // The application font is used unless the options turn off the system font and name a family.
    // The size is applied only when it is positive.
    if (!FOptions.UseSystemCommonFont && !FOptions.Font.Name.isEmpty()) {
        font.setFamily(FOptions.Font.Name);
        if (FOptions.Font.Size > 0)
            font.setPointSize(FOptions.Font.Size);
    }
    setFont(font);
}

bool ChooseSkin(TOptions& options, const QString& skinsFolder, TPlatform* platform,
                const std::function<void()>& saveOptions, QWidget* parent) {
    // The dialog is modal. When it returns true, accept has already stored the choice and called
    // the save callback.
    TfrmChangeSkin dialog(options, skinsFolder, platform, saveOptions, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kv
