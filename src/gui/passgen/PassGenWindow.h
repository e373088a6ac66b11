#pragma once

#include "core/tools/PassGenCategories.h"
#include "core/tools/PassGenSettingsFile.h"
#include "core/tools/PasswordGenerator.h"
#include "core/tools/ProportionBalance.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidgetItem;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class TGeneratingListThread;

// What the generator needs from the session: the account settings file that holds the
// categories, whether the account is open read-only, the private per-user folder for the
// read-only copy of the categories, and the way its copies reach the clipboard.
struct TPassGenContext {
    QString SettingsFile;
    bool ReadOnly = false;
    QString PrivateFolder;
    // Puts copied passwords on the clipboard through the clipboard guard (secret hint, timed
    // clear, wiped and cleared at lock and log off). Unset: a hinted copy that nothing clears.
    std::function<void(const QString& secret)> CopySecret = {};
    // The account's option "FlatButtonsinPassGen": the window's command buttons are drawn flat.
    bool FlatButtons = true;
};

// Opens the generator. With `chosenPassword` it works for a field: OK hands back the shown
// password. True when OK was pressed.
bool ShowPasswordGenerator(TPassGenContext& context, QWidget* parent, QString* chosenPassword = nullptr);
// A password from stored category `number` of the account, without the window (the record
// editor's menu); empty when the category gives none.
QString GenerateForCategoryName(const TPassGenContext& context, int number);

// The password generator window: random, dictionary, template and keyword pages, the history
// box, the list run and the category tree.
class TfrmPassGen : public QDialog {
    Q_OBJECT
public:
    TfrmPassGen(TPassGenContext& context, bool forField, QWidget* parent = nullptr);
    ~TfrmPassGen() override;

    QString Password() const;
    // The current settings of every page.
    TPassGenSettings CurrentSettings() const;
    void ApplySettings(const TPassGenSettings& settings);
    bool ListRunning() const;

    void Generate();
    void StartStop();
    // The current password ("Copy to clipboard").
    void CopyPassword();
    void CopySelected();
    void CopyAll();
    void SaveList();
    void ClearList();
    void AddInclude();
    void AddExclude();
    void LoadDictionaryFile();
    void RemoveDictionary();
    void NewFolder();
    void SaveRecord();
    void CreateRecord(bool inFolder);
    void DeleteNode();
    void RenameNode();
    // The node shown in the tree at stored index `index`, selected.
    void SelectNode(int index);
    int SelectedNode() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildRandomPage(QWidget* page);
    void BuildDictionaryPage(QWidget* page);
    void BuildTemplatePage(QWidget* page);
    void BuildKeywordPage(QWidget* page);
    void BuildList(QWidget* box);
    void FillTree();
    // The category tree's and the tool buttons' pictures from the skin.
    void LoadPictures();
    // Flat or raised command buttons (not the dialog's own OK, Cancel, Close).
    void ApplyFlatButtons(bool flat);
    QIcon CategoryIcon(const QTreeWidgetItem* item) const;
    void StoreTree();
    void NodeSelected();
    void BarMoved(TProportionBalance::TBar bar, int value);
    void ShowBars();
    void UpdateCustomEnabled();
    void UpdateListMenu();
    void AddToList(QListWidget* list, QLineEdit* edit, QListWidget* other, const char* otherMessage);
    bool EnsureWords();
    int CurrentCategory() const;
    bool RefuseReadOnly();
    void ListBatch(const QStringList& passwords, int done, int count);
    void ListEnded(int done, bool stopped, bool failed);
    // Hands copied passwords to the context's clipboard guard and wipes this copy of them.
    void CopyOut(QString& text);
    QString Text(const char* key) const;

    TPassGenContext& FContext;
    std::unique_ptr<TPassGenSettingsFile> FFile;
    TPassGenTree FTree;
    TProportionBalance FBalance;
    TRandomUniform FRandom;
    TWordPool FWords;
    bool FWordsLoaded = false;
    bool FFilling = false;
    QPointer<TGeneratingListThread> FThread;

    QTreeWidget* tvwCategories;
    QTabWidget* pgcModes;
    // Random page.
    QSlider* tbrLetters;
    QSlider* tbrDigits;
    QSlider* tbrSpecial;
    QSlider* tbrLettersRegister;
    QSlider* tbrCustom;
    QLabel* lblLettersValue;
    QLabel* lblDigitsValue;
    QLabel* lblSpecialValue;
    QLabel* lblLettersRegisterValue;
    QLabel* lblCustomValue;
    QSpinBox* spnFromPassLength;
    QSpinBox* spnToPassLength;
    QCheckBox* chkRepeatSymbols;
    QCheckBox* chkSimilarSymbols;
    QCheckBox* chkCustom;
    QLineEdit* edtInclude;
    QLineEdit* edtExclude;
    QListWidget* lstInclude;
    QListWidget* lstExclude;
    QPushButton* btnAddInclude;
    QPushButton* btnAddExclude;
    QPushButton* btnClearInclude;
    QPushButton* btnClearExclude;
    // Dictionary page.
    QRadioButton* rbWordWord;
    QRadioButton* rbWordDelimiterWord;
    QRadioButton* rbWordMix;
    QLineEdit* edtDelimiter;
    QComboBox* cbbLettersCase;
    QSpinBox* spnFromWordLength;
    QSpinBox* spnToWordLength;
    QSpinBox* spnWordsCount;
    QTreeWidget* lvwDictionaries;
    // Template and keyword pages.
    QLineEdit* edtTemplate;
    QLineEdit* edtCustomSymbols;
    QLineEdit* edtWord;
    QLineEdit* edtKey;
    // One password and the list.
    QComboBox* cboPass;
    QPushButton* btnGenerate;
    QToolButton* spdCopy;
    QList<QIcon> FPictures; // record, folder, group
    QSpinBox* spnCount;
    QPushButton* btnStart;
    QProgressBar* pbProgress;
    QListWidget* lstPasswords;
    QMenu* mnuList;
    QAction* itmCopy;
    QAction* itmCopyAll;
    QAction* itmSaveToFile;
    QAction* itmClearList;
};

} // namespace kv
