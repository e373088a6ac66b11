#pragma once

#include <QString>

namespace kv {

// Who opens files of one extension when the user double-clicks them.
enum TAssociationState : int {
    asNone = 0,         // no handler is set
    asThisProgram = 1,  // this executable
    asOtherCopy = 2,    // a korvex or KVPortable at another path
    asOtherProgram = 3, // some other program
};

// A file type the program registers: the extension with its dot, the type name and the
// description shown by file managers, and the MIME type that stands for it on the desktop.
struct TFileType {
    QString Extension;
    QString TypeName;
    QString Description;
    QString MimeType;
};

// Account files (".pwd") and record templates (".tmpl").
inline TFileType AccountFileType() {
    return {QStringLiteral(".pwd"), QStringLiteral("Korvane.AccountFile"), QStringLiteral("Korvane Account File"),
            QStringLiteral("application/x-korvane-account")};
}
inline TFileType TemplateFileType() {
    return {QStringLiteral(".tmpl"), QStringLiteral("Korvane.TemplateFile"), QStringLiteral("Korvane Template File"),
            QStringLiteral("application/x-korvane-template")};
}
// The type of an extension (with or without the dot, any case); an empty type when it is neither.
inline TFileType FileTypeOfExtension(const QString& extension) {
    const QString dotted = extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension;
    for (const TFileType& type : {AccountFileType(), TemplateFileType()})
        if (dotted.compare(type.Extension, Qt::CaseInsensitive) == 0)
            return type;
    return {};
}

// The file associations and the entry that starts the program with the desktop session. The
// Linux implementation keeps them as freedesktop.org files (shared-mime-info, desktop entries,
// mimeapps.list, autostart); a fake records them for tests.
class TDesktopIntegration {
public:
    virtual ~TDesktopIntegration() = default;

    // Who opens files with this extension now.
    virtual TAssociationState AssociationState(const QString& extension) = 0;
    // Makes this executable the handler of the extension's files and tells the desktop.
    // Failures are ignored; false when something could not be written.
    virtual bool RegisterAssociation(const QString& extension, const QString& typeName, const QString& description) = 0;
    // Drops this program's association of the extension; a handler the user chose for
    // another program stays.
    virtual bool RemoveAssociation(const QString& extension) = 0;

    // True when the start-with-session entry exists and names a command (never in portable mode).
    virtual bool AutostartPresent() = 0;
    // Replaces the entry: the program starts with "-autostart", and with "-AutoLogin" and the
    // account when `autoLogonAccount` is not empty.
    virtual bool WriteAutostartEntry(const QString& autoLogonAccount) = 0;
    // Deletes the entry; true when none is left.
    virtual bool RemoveAutostartEntry() = 0;

    // Writes a launcher named after the account into the user's desktop folder that opens
    // `accountFile` with this program, replacing one of the same name. Gives the launcher's
    // path; empty when it could not be written.
    virtual QString WriteAccountLauncher(const QString& accountName, const QString& accountFile) = 0;
};

} // namespace kv
