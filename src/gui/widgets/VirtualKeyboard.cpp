/*
 * Builds and runs the on-screen keyboard window: the constructor loads the layout in use, lists
 * the layout files, builds the menu and a fixed grid of push buttons, then checks the stored
 * layout's menu entry. Each click goes to PressCharacter, PressSpace, Backspace, ToggleShift or
 * ToggleCaps, which change the target field or the Shift and Caps state; every state change ends
 * in RefreshCaptions, which rewrites all key captions from the layout. Execute places the window
 * under a target field and runs it modally. The window's finished signal hands the layout file
 * name to the store callback, however the window was closed.
 */
#include "gui/widgets/VirtualKeyboard.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/widgets/StealthEdit.h"

#include <QActionGroup>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

namespace kv {
namespace {

const QString kSection = QStringLiteral("VirtualKeyboard");

// Key geometry: 30-pixel keys on a 31-pixel pitch. The character keys of each row start half
// a key further right than the row above (counted in pitches), which leaves room for Tab,
// Caps Lock and Shift; Backspace, the widened last key of the second row, Enter and the right
// Shift all end at the same edge, 15 pitches from the left.
constexpr int kKeySize = 30;
// Worked numbers: kRightEdge = 15 * 31 - 1 = 464, so the key panel is 6 + 464 + 6 = 476 pixels
// wide.
constexpr int kPitch = 31;
constexpr int kMargin = 6;
constexpr std::array<double, 4> kRowStart = {0.0, 1.5, 2.0, 2.5};
constexpr int kRightEdge = 15 * kPitch - 1;

// qRound rounds halves away from zero: the second row's offset of 1.5 pitches becomes qRound(46.5)
// = 47 pixels.
int PitchToPixels(double pitches) {
    return qRound(pitches * kPitch);
}

// The window: the physical Enter key closes it with OK, Escape without; other keys of the
// physical keyboard do nothing here.
class TKeyboardWindow : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // Enter and Escape end the modal loop through accept and reject, so Execute returns Accepted
    // or Rejected; every other key is accepted here so it goes no further.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        event->accept();
    }
};

// The name follows the language files' key names, so TranslateForm can find each key.
QPushButton* MakeKey(QWidget* parent, const char* name, const QRect& geometry) {
    auto* key = new QPushButton(parent);
    key->setObjectName(QLatin1String(name));
    key->setGeometry(geometry);
    // Clicking a key must not take the focus or become the default button that Enter presses.
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    return key;
}

// Sets the key's font, smaller where a layout's caption would not fit the key otherwise.
void FitCaption(QPushButton* key, bool bold) {
    constexpr int kPadding = 8;
    // The font starts from the panel's font each time, so a caption that fits again after a layout
    // change gets the full size back.
    QFont font = key->parentWidget()->font();
    font.setBold(bold);
    // A doubled ampersand shows as one character, so the caption is measured as it appears.
    const QString caption = QString(key->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    // With a 30-pixel key the caption has 22 pixels of room.
    const int room = key->width() - kPadding;
    while (QFontMetrics(font).horizontalAdvance(caption) > room) {
        // Point-sized fonts shrink in steps of 0.5 down to 6 points; a pixel-sized font
        // (pointSizeF below zero) shrinks a pixel at a time down to 8 pixels; below both floors
        // the loop gives up and the caption may overflow.
        if (font.pointSizeF() > 6.0)
            font.setPointSizeF(font.pointSizeF() - 0.5);
        else if (font.pixelSize() > 8)
            font.setPixelSize(font.pixelSize() - 1);
        else
            break;
    }
    key->setFont(font);
}

} // namespace

// Throws before anything is built when `owner` is null or not a window. The layout actually loaded
// may carry a different file name than `storedLayoutFileName`; FLayoutFileName keeps the loaded
// one, and that is what the store callback later saves.
TVirtualKeyboard::TVirtualKeyboard(QWidget* owner, bool global, const QString& layoutsFolder,
                                   const QString& storedLayoutFileName, TStoreLayout storeLayout)
    : QObject(owner), FGlobal(global), FFolder(layoutsFolder), FStore(std::move(storeLayout)) {
    if (owner == nullptr || !owner->isWindow())
        throw std::invalid_argument("AOwner not a TForm");
    const TLayoutInUse inUse = LoadLayoutInUse(FFolder, storedLayoutFileName);
    FLayout = inUse.Layout;
    FLayoutFileName = inUse.FileName;
    // FLayoutFiles must be filled before BuildWindow, because BuildMenu makes one action per file
    // and FLanguageActions[i] stays paired with FLayoutFiles[i] by position.
    FLayoutFiles = ListKeyboardLayouts(FFolder);
    BuildWindow(owner);

    // The entry whose language name with ".ini" is the stored name carries the check mark.
    for (int i = 0; i < FLayoutFiles.size(); ++i)
        FLanguageActions[i]->setChecked(IsStoredLayout(FLayoutFiles[i].Language, storedLayoutFileName));
    RefreshCaptions();
}

// FWindow is a QPointer: if the owner has already deleted the window it reads null here and the
// delete does nothing.
TVirtualKeyboard::~TVirtualKeyboard() {
    delete FWindow;
}

void TVirtualKeyboard::SetTarget(TStealthEdit* target) {
    FTarget = target;
}

void TVirtualKeyboard::BuildWindow(QWidget* owner) {
    // Qt::Tool keeps the window as a small tool window of the owner.
    FWindow = new TKeyboardWindow(owner, Qt::Tool);
    FWindow->setObjectName(QStringLiteral("frmVirtualKeyboard"));
    FWindow->setWindowTitle(GetText(kSection, QStringLiteral("strFormCaption")));

    auto* menuBar = new QMenuBar(FWindow);
    QMenu* fileMenu = menuBar->addMenu(GetText(kSection, QStringLiteral("strFile")));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction* close = fileMenu->addAction(GetText(kSection, QStringLiteral("strClose")));
    close->setObjectName(QStringLiteral("actClose"));
    // Close rejects, so Execute returns Rejected, but the finished signal still stores the layout.
    connect(close, &QAction::triggered, FWindow, &QDialog::reject);
    QMenu* languageMenu = menuBar->addMenu(GetText(kSection, QStringLiteral("strLanguage")));
    languageMenu->setObjectName(QStringLiteral("mnuLanguage"));
    BuildMenu(languageMenu);

    auto* panel = new QWidget(FWindow);
    panel->setObjectName(QStringLiteral("pnlKeys"));
    // Five rows high: 6 + 5 * 31 - 1 + 6 = 166 pixels.
    panel->setFixedSize(2 * kMargin + kRightEdge, 2 * kMargin + 5 * kPitch - 1);

    // `index` runs on across rows, so the keys are numbered btnKey1, btnKey2, … in reading order;
    // RefreshCaptions then sets all kLayoutKeyCount of them, so the row sizes are expected to add
    // up to that count.
    int index = 0;
    for (int row = 0; row < int(kLayoutRowSizes.size()); ++row) {
        const int y = kMargin + row * kPitch;
        for (int column = 0; column < kLayoutRowSizes[row]; ++column, ++index) {
            // Example: second row, first column: 6 + qRound(1.5 * 31) = 53.
            const int x = kMargin + PitchToPixels(kRowStart[row] + column);
            int width = kKeySize;
            if (row == 1 && column == kLayoutRowSizes[row] - 1)
                width = kMargin + kRightEdge - x; // ends where Backspace ends
            const QByteArray name = "btnKey" + QByteArray::number(index + 1);
            FKeys[index] = MakeKey(panel, name.constData(), QRect(x, y, width, kKeySize));
            // `index` is captured by value, so each key keeps its own number after the loop moves
            // on.
            connect(FKeys[index], &QPushButton::clicked, this, [this, index] { PressCharacter(index); });
        }
    }

    // The function keys fill each row from the edge to its character keys.
    auto rowStart = [](int row) { return kMargin + PitchToPixels(kRowStart[row]); };
    // rowEnd is the left edge of the pitch after the row's last character key; the function key to
    // the right starts there.
    auto rowEnd = [](int row) { return kMargin + PitchToPixels(kRowStart[row] + kLayoutRowSizes[row]); };
    const int right = kMargin + kRightEdge;
    // The entries follow the function-key indices, because the loop below pairs them with
    // kLayoutFunctionKeyNames by position. Worked Tab: rowStart(1) = 53, so its width is 53 - 1 -
    // 6 = 46 and it ends one pixel before the first key of its row.
    const std::array<QRect, lfkCount> geometry = {
        QRect(rowEnd(0), kMargin, right - rowEnd(0), kKeySize),                    // Backspace
        QRect(kMargin, kMargin + kPitch, rowStart(1) - 1 - kMargin, kKeySize),     // Tab
        QRect(rowEnd(2), kMargin + 2 * kPitch, right - rowEnd(2), kKeySize),       // Enter
        QRect(kMargin, kMargin + 2 * kPitch, rowStart(2) - 1 - kMargin, kKeySize), // Caps Lock
        QRect(kMargin, kMargin + 3 * kPitch, rowStart(3) - 1 - kMargin, kKeySize), // left Shift
        QRect(rowEnd(3), kMargin + 3 * kPitch, right - rowEnd(3), kKeySize),       // right Shift
    };
    for (int i = 0; i < lfkCount; ++i)
        FFunctionKeys[i] = MakeKey(panel, kLayoutFunctionKeyNames[i], geometry[i]);
    connect(FFunctionKeys[lfkBackSpace], &QPushButton::clicked, this, [this] {
        if (FTarget != nullptr)
            FTarget->RemoveLastCharacter();
    });
    connect(FFunctionKeys[lfkEnter], &QPushButton::clicked, FWindow, &QDialog::accept);
    connect(FFunctionKeys[lfkCapsLock], &QPushButton::clicked, this, &TVirtualKeyboard::ToggleCaps);
    connect(FFunctionKeys[lfkLShift], &QPushButton::clicked, this, &TVirtualKeyboard::ToggleShift);
    connect(FFunctionKeys[lfkRShift], &QPushButton::clicked, this, &TVirtualKeyboard::ToggleShift);
    // Tab types nothing into a one-line password.

    const int spaceWidth = 6 * kPitch + kKeySize;
    // Space width 6 * 31 + 30 = 216, centred: x = 6 + (464 - 216) / 2 = 130 on the fifth row.
    QPushButton* space = MakeKey(
        panel, "btnSpace", QRect(kMargin + (kRightEdge - spaceWidth) / 2, kMargin + 4 * kPitch, spaceWidth, kKeySize));
    connect(space, &QPushButton::clicked, this, &TVirtualKeyboard::PressSpace);

    auto* layout = new QVBoxLayout(FWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(panel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The callback is optional: with an empty TStoreLayout nothing is stored.
    connect(FWindow, &QDialog::finished, this, [this] {
        if (FStore)
            FStore(FLayoutFileName);
    });
}

void TVirtualKeyboard::BuildMenu(QMenu* languageMenu) {
    // The exclusive group makes checking one layout uncheck the previous one.
    FLanguageGroup = new QActionGroup(languageMenu);
    FLanguageGroup->setExclusive(true);
    for (const TLayoutFile& file : FLayoutFiles) {
        QAction* action = languageMenu->addAction(file.MenuCaption);
        action->setCheckable(true);
        // A refused file is listed so the user sees it is there, but cannot be chosen.
        action->setEnabled(file.Status == TLayoutStatus::lsOk);
        FLanguageGroup->addAction(action);
        const QString fileName = file.FileName;
        // The file name is captured by value, so each action keeps its own file.
        connect(action, &QAction::triggered, this, [this, fileName] { SelectLayout(fileName); });
        FLanguageActions.append(action);
    }
}

// If the loaded file name matches no listed file, no entry is checked here and the previous check
// mark stays.
void TVirtualKeyboard::SelectLayout(const QString& fileName) {
    const TLayoutInUse inUse = LoadLayoutInUse(FFolder, fileName);
    FLayout = inUse.Layout;
    FLayoutFileName = inUse.FileName;
    // Shift and Caps are reset because the new layout's captions are drawn in their plain state.
    FShift = false;
    FCaps = false;
    for (int i = 0; i < FLayoutFiles.size(); ++i) {
        if (FLayoutFiles[i].FileName == FLayoutFileName)
            FLanguageActions[i]->setChecked(true);
    }
    RefreshCaptions();
}

void TVirtualKeyboard::RefreshCaptions() {
    for (int i = 0; i < kLayoutKeyCount; ++i)
        FKeys[i]->setText(EscapeMnemonic(ShownCharacter(FLayout.Keys[i], FShift, FCaps)));
    for (int i = 0; i < lfkCount; ++i)
        FFunctionKeys[i]->setText(EscapeMnemonic(FLayout.Captions[i]));

    // A key whose state is on shows its caption in the highlight colour.
    const QPalette normal = FWindow->palette();
    // The highlighted palette is a copy of the window's palette with only ButtonText changed.
    QPalette on = normal;
    on.setColor(QPalette::ButtonText, normal.color(QPalette::Highlight));
    FFunctionKeys[lfkCapsLock]->setPalette(FCaps ? on : normal);
    FFunctionKeys[lfkLShift]->setPalette(FShift ? on : normal);
    FFunctionKeys[lfkRShift]->setPalette(FShift ? on : normal);
    for (int i = 0; i < lfkCount; ++i)
        FitCaption(FFunctionKeys[i], (i == lfkCapsLock && FCaps) || ((i == lfkLShift || i == lfkRShift) && FShift));
}

// Without a target the character goes nowhere, but Shift still goes off and the captions are still
// refreshed.
void TVirtualKeyboard::TypeCharacter(const QString& character) {
    if (FTarget != nullptr)
        FTarget->AppendCharacter(character);
    // Shift acts for one key.
    FShift = false;
    RefreshCaptions();
}

void TVirtualKeyboard::PressCharacter(int index) {
    // The character is taken at the moment of the click, from the same call that made the caption.
    TypeCharacter(ShownCharacter(FLayout.Keys[index], FShift, FCaps));
}

void TVirtualKeyboard::PressSpace() {
    TypeCharacter(QStringLiteral(" "));
}

void TVirtualKeyboard::ToggleShift() {
    FShift = !FShift;
    RefreshCaptions();
}

void TVirtualKeyboard::ToggleCaps() {
    FCaps = !FCaps;
    RefreshCaptions();
}

// Throws for a null target before the window is touched.
int TVirtualKeyboard::Execute(TStealthEdit* target) {
    if (target == nullptr)
        throw std::invalid_argument("Control not a TCustomEdit");
    FTarget = target;
    // adjustSize first, so the size used for placing reflects the menu bar and the fixed panel.
    FWindow->adjustSize();
    const QSize size = FWindow->sizeHint().expandedTo(FWindow->size());
    // Worked placing: the point is the middle of the field's bottom edge, and half the window
    // width is subtracted, so the window hangs centred under the field.
    QPoint position = target->mapToGlobal(QPoint(target->width() / 2, target->height()));
    position.rx() -= size.width() / 2;
    // Keep the window on the target's screen.
    if (const QScreen* screen = target->screen()) {
        const QRect area = screen->availableGeometry();
        // The qMax guard keeps the bounds ordered when the window is wider than the screen; the
        // window then starts at the left edge. Example: an area from 0 to 1919 and a width of 476
        // allow x from 0 to 1443.
        position.setX(qBound(area.left(), position.x(), qMax(area.left(), area.right() - size.width())));
        position.setY(qBound(area.top(), position.y(), qMax(area.top(), area.bottom() - size.height())));
    }
    FWindow->move(position);
    return FWindow->exec();
}

TVirtualKeyboard::TStoreLayout TVirtualKeyboard::StoreInOptions(TOptions& options, const QString& settingsFile) {
    // `options` is captured by reference and must outlive the keyboard; `settingsFile` is copied.
    // The file name is stored and saved at once, on each close of the window.
    return [&options, settingsFile](const QString& fileName) {
        options.VirtualKeyboardLayoutFileName = fileName;
        options.Save(settingsFile);
    };
}

TVirtualKeyboard::TStoreLayout TVirtualKeyboard::StoreInGlobalOptions(TGlobalOptions& options) {
    return [&options](const QString& fileName) {
        options.VirtualKeyboardLayoutFileName = fileName;
        // Saves to the global settings file named by the options' own folders.
        options.Save(options.Folders().GlobalSettingsFile());
    };
}

} // namespace kv
