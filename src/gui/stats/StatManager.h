#pragma once

#include "core/stats/StatReport.h"

#include <QDialog>
#include <QLocale>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kv {

class TKVTree;
class TOptions;
class TPlatform;

// What the wizard works with; the main window fills it in.
struct TStatWizardContext {
    const TKVTree& Tree;
    const TOptions& Options;
    TPlatform& Platform;
    // The facts about the account and the installation, read when the report is built.
    std::function<TStatFacts()> Facts;
    // Where the save dialog starts.
    QString DocumentsFolder;
    QLocale Locale = QLocale::system();
};

enum TStatWizardPage : int {
    swWelcome = 0,
    swUserData,
    swOptions,
    swReport,
    swDelivery,
};

// The statistics report wizard: welcome, the user's name, e-mail and a note, whether names are
// shown, the report itself, and its delivery by mail (through the desktop's mail program) or
// into a file. The report file handed to the mail program lives in the private per-user folder;
// it is deleted when the program ends, since the mail program may read it only when the mail
// goes out. Control names are the keys of "frmStatManager".
class TfrmStatManager : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatManager(TStatWizardContext& context, QWidget* parent = nullptr);
    ~TfrmStatManager() override;

    int CurrentPage() const;
    // "Next >" (on the last page: "Finish", which delivers the report). False when the page's
    // checks or the delivery failed and the wizard stays where it is.
    bool Next();
    void Back();
    QString ReportText() const;
    void SetUserData(const QString& name, const QString& eMail, const QString& info);
    void SetUseRealNames(bool use);
    void SetSendByMail(bool send);

private:
    QString Text(const char* key) const;
    void ShowPage(int page);
    bool CheckUserData();
    void BuildReport();
    bool Deliver();
    bool Send();
    bool Save();
    void RemoveMailedReport();

    TStatWizardContext& FContext;
    QString FReport;
    QString FMailedReport;

    QStackedWidget* FPages = nullptr;
    QLabel* FTitle = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLineEdit* edtEMail = nullptr;
    QPlainTextEdit* memAdditionalInfo = nullptr;
    QCheckBox* chkUseRealNames = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPlainTextEdit* memReport = nullptr;
    QRadioButton* rbtSendMail = nullptr;
    QRadioButton* rbtSaveToFile = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Opens the wizard over `parent`.
void RunStatManager(TStatWizardContext& context, QWidget* parent);

} // namespace kv
