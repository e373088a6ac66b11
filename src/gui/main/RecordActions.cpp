/*
 * Carries out actions on the records of the current tree: copying field values and comments
 * through the clipboard guard, opening URLs and mail addresses, running command lines and saving
 * attachments. SetTree must provide the tree and the store key first, since every entry point
 * returns early without a tree. Each copy or open first passes AskToCopy, which asks for the
 * master password only when the tree requires it for copying fields. Most field values go through
 * UsedFieldValue on the record's macro record. The first-of-type copies, the numbered field
 * actions and ActivateRow's default case copy the stored value directly.
 */
#include "gui/main/RecordActions.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/autofill/ClipboardGuard.h"
#include "core/autofill/ClipboardValues.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/tree/AttachmentStore.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace kv {

namespace {

QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

} // namespace

TRecordActions::TRecordActions(TKVClipboard& clipboard, const TOptions& options, TPlatform& platform, QWidget* window)
    : QObject(window), FClipboard(clipboard), FOptions(options), FPlatform(platform), FWindow(window) {
    // Starting a process is a replaceable member. By default it starts the program detached with
    // the arguments as given, and no shell is involved.
    StartProcess = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

void TRecordActions::SetTree(TKVTree* tree, const TStoreKey* storeKey) {
    FTree = tree;
    FStoreKey = storeKey;
}

bool TRecordActions::AskToCopy() {
    if (!FTree || !FTree->AsksMasterPassword(ampCopyFieldsExtractFiles))
        return true;
    // When the tree requires the password but no question is provided, copying goes ahead.
    return !MasterPasswordQuestion || MasterPasswordQuestion();
}

void TRecordActions::PutOnClipboard(const QString& value) {
    if (value.isEmpty())
        return;
    // The interval is clamped to 0..65535 to fit the guard's 16-bit seconds; 70000 becomes 65535
    // and -5 becomes 0.
    const int seconds = std::clamp(FOptions.ClipBoardClearInterval, 0, 0xFFFF);
    FClipboard.PutText(value, std::uint16_t(seconds));
}

void TRecordActions::CopyFirstOfType(TNodeId record, std::uint8_t type) {
    if (!FTree || !FTree->IsValid(record) || FTree->Kind(record) != nkRecord)
        return;
    const int index = FTree->GroupFields(record).IndexOfType(type);
    if (index < 0 || !FTree->HasFieldValue(record, index))
        return;
    if (AskToCopy())
        PutOnClipboard(QString::fromUtf8(FTree->FieldValue(record, index)));
}

void TRecordActions::CopyField(TNodeId record, int field) {
    if (!FTree || !FTree->IsValid(record) || FTree->Kind(record) != nkRecord || !FTree->HasFieldValue(record, field))
        return;
    if (AskToCopy())
        PutOnClipboard(UsedFieldValue(MacroRecordOf(*FTree, record), field));
}

void TRecordActions::CopyComment(const QString& comment) {
    if (!comment.isEmpty() && AskToCopy())
        PutOnClipboard(comment);
}

void TRecordActions::PerformRecordAction(TNodeId record, int action) {
    if (!FTree || !FTree->IsValid(record) || FTree->Kind(record) != nkRecord)
        return;
    switch (action) {
    // Action numbers: 0 does nothing, 1 and 2 copy the first login or password, 3 copies the
    // comment, 4 auto-fills, 5 opens URLs, and 6 through 25 copy fields 0 through 19, so 8 copies
    // field 2.
    case 0:
        return;
    case 1:
        CopyFirstOfType(record, ftLogin);
        return;
    case 2:
        CopyFirstOfType(record, ftPassword);
        return;
    case 3:
        CopyComment(QString::fromUtf8(FTree->Comment(record)));
        return;
    case 4:
        // After the double click's own mouse messages are over.
        QTimer::singleShot(120, this, [this, record] {
            if (OnAutoFill)
                OnAutoFill(record);
        });
        return;
    case 5:
        OpenUrls(record);
        return;
    default:
        if (action >= 6 && action <= 25 && FTree->HasFieldValue(record, action - 6) && AskToCopy())
            PutOnClipboard(QString::fromUtf8(FTree->FieldValue(record, action - 6)));
        return;
    }
}

bool TRecordActions::OpenUrlOrHttp(const QString& value) {
    if (value.isEmpty())
        return false;
    const QUrl url(value);
    if (url.isValid() && !url.scheme().isEmpty() && FPlatform.OpenUrl(url))
        return true;
    return FPlatform.OpenUrl(QUrl(QStringLiteral("http://") + value));
}

void TRecordActions::OpenUrls(TNodeId record) {
    if (!FTree || !FTree->IsValid(record) || FTree->IsInTrash(record) || FTree->Kind(record) != nkRecord)
        return;
    const TMacroRecord values = MacroRecordOf(*FTree, record);
    // Every URL field that has a value is opened, not only the first one.
    for (int i = 0; i < kMaxFields; ++i)
        if (values.Fields[i].Type == ftURL && !values.Fields[i].Value.isEmpty())
            OpenUrlOrHttp(UsedFieldValue(values, i));
}

void TRecordActions::ActivateRow(TNodeId record, const TFieldRow& row) {
    if (!FTree || !FTree->IsValid(record))
        return;
    // A negative field marks a row that has no field behind it.
    if (row.Field < 0) {
        // The expiry rows copy what they show.
        if (AskToCopy())
            PutOnClipboard(row.Shown);
        return;
    }
    if (!AskToCopy())
        return;
    switch (row.Type) {
    case ftURL:
        OpenUrlOrHttp(UsedFieldValue(MacroRecordOf(*FTree, record), row.Field));
        return;
    case ftEmail: {
        const QString address = UsedFieldValue(MacroRecordOf(*FTree, record), row.Field);
        // The mailto text is taken as already encoded and parsed in strict mode.
        FPlatform.OpenUrl(QUrl::fromEncoded(MailtoUrl(address).toLatin1(), QUrl::StrictMode));
        return;
    }
    case ftCommandLine:
        RunCommandLine(record, row.Field);
        return;
    case ftFile:
        SaveAttachment(record, row.Field);
        return;
    default:
        PutOnClipboard(QString::fromUtf8(FTree->FieldValue(record, row.Field)));
        return;
    }
}

void TRecordActions::CopyRow(TNodeId record, const TFieldRow& row) {
    if (!FTree || !FTree->IsValid(record) || !AskToCopy())
        return;
    if (row.Field < 0)
        PutOnClipboard(row.Shown);
    else
        PutOnClipboard(UsedFieldValue(MacroRecordOf(*FTree, record), row.Field));
}

void TRecordActions::RunCommandLine(TNodeId record, int field) {
    const TMacroRecord values = MacroRecordOf(*FTree, record);
    const QString whole = UsedFieldValue(values, field);
    // A value that names an existing folder is opened in the file browser instead of being run.
    if (QFileInfo(whole).isDir()) {
        if (!FPlatform.OpenPath(whole))
            QXDialogs::Error(MainText("msgErrorExploreFolder"), FWindow);
        return;
    }
    // Split first, then expand inside each word: a substituted value stays one argument and
    // no shell ever sees the line.
    const std::optional<TCommandLine> command = CommandLineOf(values, field);
    if (command && StartProcess(command->Program, command->Arguments))
        return;
    // When starting fails, a command without arguments is opened as a path by its program name;
    // otherwise the whole value is opened.
    const QString target = command && command->Arguments.isEmpty() ? command->Program : whole;
    if (!FPlatform.OpenPath(target))
        QXDialogs::Error(MainText("msgErrorExecutingFile"), FWindow);
}

void TRecordActions::SaveAttachment(TNodeId record, int field) {
    const TAttachmentRef ref = SplitAttachmentValue(FTree->FieldValue(record, field));
    // Only the last path component of the stored name is offered, so a record cannot choose
    // where its file lands.
    const QString name = ref.Valid ? AttachmentSaveName(ref.FileName) : QString();
    if (name.isEmpty() || !FStoreKey) {
        QXDialogs::Error(MainText("msgErrorExtractingAttachedFile"), FWindow);
        return;
    }
    const QString path =
        QXFileDialogs::SaveFile(FWindow, QString(), name, MainText("strAllFiles") + QStringLiteral(" (*)"));
    if (path.isEmpty())
        return;
    try {
        bool found = false;
        const QByteArray content = FindAttachment(FTree->Attachments(), *FStoreKey, ref.FileName, ref.Id, found);
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
        // as it was. The file is made readable and writable by the owner only, and every failed
        // step shows the same error.
        if (!found || !file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(content) != content.size() || !file.commit())
            QXDialogs::Error(MainText("msgErrorExtractingAttachedFile"), FWindow);
    } catch (const std::exception&) {
        QXDialogs::Error(MainText("msgErrorExtractingAttachedFile"), FWindow);
    }
}

} // namespace kv
