/*
 * A five-page statistics wizard on a QStackedWidget whose page index equals the TStatWizardPage
 * value. Next validates the user data, builds the report when the options page is left, and
 * delivers it on the last page before accepting. Back steps one page without rebuilding. The
 * report text is held in FReport. Send writes it into the private folder and hands it to the
 * platform's mail call, with deletion deferred to program exit. Save writes it to a file the user
 * chooses.
 */
#include "gui/stats/StatManager.h"

#include "core/settings/Language.h"
#include "core/stats/StatDelivery.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

// Used both as the dialog's object name and as the text section that Text() reads.
const QString kSection = QStringLiteral("frmStatManager");

// The label gets no text here; its object name is the key used to fill it in.
QLabel* WrappedLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// A label above the control it names, so that its "&" key moves the focus there.
void AddLabelled(QVBoxLayout* layout, const QString& labelName, QWidget* control) {
    auto* label = new QLabel(control->parentWidget());
    label->setObjectName(labelName);
    label->setBuddy(control);
    layout->addWidget(label);
    layout->addWidget(control);
}

// A mail program may read its attachment only when the user sends the mail, long after the
// wizard closed: a report it took stays in the private folder until the program ends.
void RemoveAtExit(const QString& path) {
    // Without an application instance nothing is scheduled and the file stays. Each call adds one
    // more connection.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [path] { QFile::remove(path); });
}

} // namespace

TfrmStatManager::TfrmStatManager(TStatWizardContext& context, QWidget* parent) : QDialog(parent), FContext(context) {
    setObjectName(kSection);
    FTitle = new QLabel(this);
    FTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = FTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    FTitle->setFont(bold);
    FPages = new QStackedWidget(this);

    // Pages must be added in TStatWizardPage order, because ShowPage, Next and Back treat the
    // stack index as that enum.
    auto* welcome = new QWidget(FPages);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->addWidget(WrappedLabel(QStringLiteral("lblWelcome"), welcome));
    welcomeLayout->addStretch(1);
    FPages->addWidget(welcome);

    auto* user = new QWidget(FPages);
    auto* userLayout = new QVBoxLayout(user);
    userLayout->addWidget(WrappedLabel(QStringLiteral("lblUserData"), user));
    edtUserName = new QLineEdit(user);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    AddLabelled(userLayout, QStringLiteral("lblUserName"), edtUserName);
    edtEMail = new QLineEdit(user);
    edtEMail->setObjectName(QStringLiteral("edtEMail"));
    AddLabelled(userLayout, QStringLiteral("lblEMail"), edtEMail);
    memAdditionalInfo = new QPlainTextEdit(user);
    memAdditionalInfo->setObjectName(QStringLiteral("memAdditionalInfo"));
    // Makes Tab move the focus onward instead of inserting a tab character.
    memAdditionalInfo->setTabChangesFocus(true);
    AddLabelled(userLayout, QStringLiteral("lblAdditionalInfo"), memAdditionalInfo);
    FPages->addWidget(user);

    auto* options = new QWidget(FPages);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(WrappedLabel(QStringLiteral("lblOptions"), options));
    chkUseRealNames = new QCheckBox(options);
    chkUseRealNames->setObjectName(QStringLiteral("chkUseRealNames"));
    chkUseRealNames->setChecked(true);
    optionsLayout->addWidget(chkUseRealNames);
    optionsLayout->addStretch(1);
    FPages->addWidget(options);

    auto* report = new QWidget(FPages);
    auto* reportLayout = new QVBoxLayout(report);
    reportLayout->addWidget(WrappedLabel(QStringLiteral("lblReport"), report));
    pbProgress = new QProgressBar(report);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, kStatProgressMax);
    reportLayout->addWidget(pbProgress);
    memReport = new QPlainTextEdit(report);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setReadOnly(true);
    // No wrapping and a fixed-pitch font keep the column layout of the report lines.
    memReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    memReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    reportLayout->addWidget(memReport, 1);
    FPages->addWidget(report);

    auto* delivery = new QWidget(FPages);
    auto* deliveryLayout = new QVBoxLayout(delivery);
    deliveryLayout->addWidget(WrappedLabel(QStringLiteral("lblDelivery"), delivery));
    rbtSendMail = new QRadioButton(delivery);
    rbtSendMail->setObjectName(QStringLiteral("rbtSendMail"));
    // Mail is the delivery chosen by default.
    rbtSendMail->setChecked(true);
    rbtSaveToFile = new QRadioButton(delivery);
    rbtSaveToFile->setObjectName(QStringLiteral("rbtSaveToFile"));
    deliveryLayout->addWidget(rbtSendMail);
    deliveryLayout->addWidget(rbtSaveToFile);
    deliveryLayout->addStretch(1);
    FPages->addWidget(delivery);

    // Writes the new button into the member pointer passed by reference.
    const auto button = [this](QPushButton*& target, const char* name) {
        target = new QPushButton(this);
        target->setObjectName(QLatin1String(name));
    };
    button(btnBack, "btnBack");
    button(btnNext, "btnNext");
    button(btnCancel, "btnCancel");
    // Makes Enter act as "Next".
    btnNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnBack, btnNext, btnCancel})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTitle);
    layout->addWidget(FPages, 1);
    layout->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(btnBack, &QPushButton::clicked, this, &TfrmStatManager::Back);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Translation runs once every named child exists. ShowPage comes after it, since it overwrites
    // the title and the Next button's text for the current page.
    TranslateForm(this);
    resize(640, 480);
    ShowPage(swWelcome);
}

TfrmStatManager::~TfrmStatManager() {
    // Deletes any report still recorded as mailed when the wizard goes.
    RemoveMailedReport();
}

QString TfrmStatManager::Text(const char* key) const {
    return GetText(kSection, QLatin1String(key));
}

int TfrmStatManager::CurrentPage() const {
    return FPages->currentIndex();
}

QString TfrmStatManager::ReportText() const {
    return FReport;
}

void TfrmStatManager::SetUserData(const QString& name, const QString& eMail, const QString& info) {
    edtUserName->setText(name);
    edtEMail->setText(eMail);
    memAdditionalInfo->setPlainText(info);
}

void TfrmStatManager::SetUseRealNames(bool use) {
    chkUseRealNames->setChecked(use);
}

void TfrmStatManager::SetSendByMail(bool send) {
    (send ? rbtSendMail : rbtSaveToFile)->setChecked(true);
}

void TfrmStatManager::ShowPage(int page) {
    // Indexed by page, so `page` must lie in swWelcome..swDelivery.
    static const char* const kTitles[] = {"strWelcomeTitle", "strUserDataTitle", "strOptionsTitle", "strReportTitle",
                                          "strDeliveryTitle"};
    FPages->setCurrentIndex(page);
    FTitle->setText(Text(kTitles[page]));
    btnBack->setEnabled(page != swWelcome);
    btnNext->setText(Text(page == swDelivery ? "strFinish" : "btnNext"));
    // The delivery page focuses whichever radio button is checked; the welcome and report pages
    // focus Next.
    QWidget* focus = page == swUserData  ? static_cast<QWidget*>(edtUserName)
                     : page == swOptions ? static_cast<QWidget*>(chkUseRealNames)
                     : page == swDelivery
                         ? static_cast<QWidget*>(rbtSendMail->isChecked() ? rbtSendMail : rbtSaveToFile)
                         : static_cast<QWidget*>(btnNext);
    focus->setFocus();
}

bool TfrmStatManager::Next() {
    switch (CurrentPage()) {
    case swWelcome:
        ShowPage(swUserData);
        return true;
    case swUserData:
        if (!CheckUserData())
            return false;
        ShowPage(swOptions);
        return true;
    case swOptions:
        // The report page is shown before BuildReport runs, so its progress bar is visible during
        // the build.
        ShowPage(swReport);
        BuildReport();
        return true;
    case swReport:
        ShowPage(swDelivery);
        return true;
    case swDelivery:
        if (!Deliver())
            return false;
        accept();
        return true;
    default:
        return false;
    }
}

void TfrmStatManager::Back() {
    // Going back does not rebuild the report: the report page shows the old text, and only leaving
    // the options page again rebuilds it.
    if (CurrentPage() > swWelcome)
        ShowPage(CurrentPage() - 1);
}

bool TfrmStatManager::CheckUserData() {
    // Warns, puts the focus on the offending field, and keeps the wizard on this page.
    const auto refuse = [this](const char* key, QLineEdit* edit) {
        QXDialogs::Warning(Text(key), this);
        edit->setFocus();
        return false;
    };
    // A name of only spaces counts as empty. The format check below receives the untrimmed e-mail
    // text.
    if (edtUserName->text().trimmed().isEmpty())
        return refuse("strUserNameFieldEmpty", edtUserName);
    if (edtEMail->text().trimmed().isEmpty())
        return refuse("strEMailFieldEmpty", edtEMail);
    if (!IsEMailCorrect(edtEMail->text()))
        return refuse("strEMailNotCorrect", edtEMail);
    return true;
}

void TfrmStatManager::BuildReport() {
    memReport->clear();
    pbProgress->setValue(0);
    // Back and Next are disabled during the build, and processEvents excludes user input, so only
    // painting, such as the progress bar, is handled meanwhile.
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Without a Facts function a default TStatFacts is used; a missing date becomes today.
    TStatFacts facts = FContext.Facts ? FContext.Facts() : TStatFacts();
    facts.DestAddress = Text("strDestMail");
    facts.UserName = edtUserName->text();
    if (!facts.Today.isValid())
        facts.Today = QDate::currentDate();
    // The callback's values go straight into the progress bar, whose range is 0..kStatProgressMax.
    FReport = BuildStatReport(FContext.Tree, FContext.Options, facts, chkUseRealNames->isChecked(), FContext.Locale,
                              [this](int value) {
                                  pbProgress->setValue(value);
                                  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                              });
    memReport->setPlainText(FReport);
    QApplication::restoreOverrideCursor();
    btnBack->setEnabled(true);
    btnNext->setEnabled(true);
    btnNext->setFocus();
}

bool TfrmStatManager::Deliver() {
    return rbtSendMail->isChecked() ? Send() : Save();
}

bool TfrmStatManager::Send() {
    // Deletes any report left from an earlier Send before the fixed-name file is written again.
    RemoveMailedReport();
    const QString folder = FContext.Platform.PrivateFolder();
    // An empty private folder gives an empty path, and Send fails without writing.
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kStatReportFileName));
    bool sent = !path.isEmpty() && WriteStatReport(path, FReport);
    if (sent) {
        FMailedReport = path;
        TMailRequest mail;
        mail.Address = Text("strDestMail");
        mail.Subject = Text("msgSubj");
        mail.Body = StatMailBody(edtUserName->text(), edtEMail->text(), memAdditionalInfo->toPlainText());
        mail.Attachment = path;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sent = FContext.Platform.SendMail(mail);
        QApplication::restoreOverrideCursor();
    }
    if (!sent) {
        // Nothing took the file: it goes at once.
        RemoveMailedReport();
        QXDialogs::Error(Text("msgCanNotSendFile"), this);
        return false;
    }
    // Once the mail call succeeded, deletion moves to program exit, and the member is cleared so
    // the destructor does not delete a file the mail program may still read.
    RemoveAtExit(FMailedReport);
    FMailedReport.clear();
    return true;
}

bool TfrmStatManager::Save() {
    // The dialog starts in the documents folder with the mail subject plus ".txt" as the name.
    const QString start = QDir(FContext.DocumentsFolder).filePath(Text("msgSubj") + QStringLiteral(".txt"));
    const QString chosen = QXFileDialogs::SaveFile(this, Text("strSelectSavePath"), start, Text("strSaveFilter"));
    // Cancelling the dialog returns false, so the wizard stays on the delivery page.
    if (chosen.isEmpty())
        return false;
    // StatSaveFileName may change the chosen name; only then is a separate overwrite question
    // asked.
    const QString path = StatSaveFileName(chosen);
    // The dialog asked about the chosen name only: another file is not replaced unasked.
    if (path != chosen && QFileInfo::exists(path) &&
        !QXDialogs::Question(GetText(QStringLiteral("Global"), QStringLiteral("msgFileExists")), this))
        return false;
    if (!WriteStatReport(path, FReport)) {
        QXDialogs::Error(Text("msgCanNotSaveFile"), this);
        return false;
    }
    QXDialogs::Information(Text("strFileSaveSuccessfully"), this);
    return true;
}

void TfrmStatManager::RemoveMailedReport() {
    // Also clears the path, so a second call deletes nothing.
    if (!FMailedReport.isEmpty())
        QFile::remove(FMailedReport);
    FMailedReport.clear();
}

void RunStatManager(TStatWizardContext& context, QWidget* parent) {
    TfrmStatManager wizard(context, parent);
    // Modal; the wizard is destroyed on return, which runs its destructor.
    wizard.exec();
}

} // namespace kv
