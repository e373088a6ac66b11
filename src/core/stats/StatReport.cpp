/*
 * Builds the text of the statistics report, with CR LF line ends, from the account tree, its
 * options and the collected facts. BuildStatReport makes one TReportWriter and calls Build, which
 * writes the sections in a fixed order into one string and reports progress. ElementDetails walks
 * each group's folders and records and lists them with their counts while adding up the totals
 * that ElementStatistics writes next, so the two must run in that order. Labels come from the
 * "Stat" texts. Element names are real only on request and numbered otherwise, and field values
 * pass through one scratch buffer.
 */
#include "core/stats/StatReport.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/tools/PasswordAnalyzer.h"
#include "core/tree/GroupDefinition.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"
#include "core/util/SecureMemory.h"

#include <QStringList>

#include <array>
#include <vector>

namespace kv {
namespace {

// Every report line ends in CR LF on every platform.
const QString kCrLf = QStringLiteral("\r\n");
const QString kOptionIndent = QStringLiteral("     - ");
// Widths of the "=" line that closes a section and of the "-" line between groups.
constexpr int kMainSeparator = 67;
constexpr int kDetailSeparator = 52;
// Below a group, each level of folders is indented by this many blanks.
constexpr int kLevelIndent = 4;

// Every label is looked up by its key in the "Stat" section of the language texts.
QString T(const char* key) {
    return GetText(QStringLiteral("Stat"), QLatin1String(key));
}

QString YesNo(bool value) {
    return T(value ? "strYes" : "strNo");
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Counts of the part of a tree below one container (trashes apart).
struct TCounts {
    // Folders counts nested folders at every depth, not only direct children.
    int Folders = 0;
    int Records = 0;
};

// What the field statistics add up: per group, and for the whole account.
struct TFieldStats {
    // Indexed by field type code, 0 to kMaxFieldType. A code above that still counts as a filled
    // field but lands in no slot.
    std::array<int, kMaxFieldType + 1> PerType{};
    // Sums of password lengths in characters and strength bits over Passwords passwords; the
    // averages are taken only when written.
    qint64 PasswordChars = 0;
    qint64 PasswordBits = 0;
    int Passwords = 0;

    // Merges one group's figures into the account totals kept in FAll.
    void Add(const TFieldStats& other) {
        for (std::size_t i = 0; i < PerType.size(); ++i)
            PerType[i] += other.PerType[i];
        PasswordChars += other.PasswordChars;
        PasswordBits += other.PasswordBits;
        Passwords += other.Passwords;
    }
};

const char* ScriptTypeKey(const TAutoFillItem& item) {
    // An unreadable item is written as a default script whatever its stored type, as is any type
    // other than window caption, URL or dummy.
    if (item.Unreadable)
        return "strDefScript";
    switch (item.AutoFillType) {
    case aftWindowCaption:
        return "strWinScript";
    case aftURL:
        return "strWebScript";
    case aftDummy:
        return "strDummyScript";
    default:
        return "strDefScript";
    }
}

class TReportWriter {
public:
    // Tree, options, facts and progress are kept by reference, so they must outlive the writer;
    // BuildStatReport uses the writer only within its one call.
    TReportWriter(const TKVTree& tree, const TOptions& options, const TStatFacts& facts, bool realNames,
                  const QLocale& locale, const std::function<void(int)>& progress)
        : FTree(tree), FOptions(options), FFacts(facts), FRealNames(realNames), FLocale(locale), FProgress(progress) {}

    // The scratch buffer last held a field value, possibly a password, so it is passed to
    // WipeBytes before it is freed.
    ~TReportWriter() { WipeBytes(FScratch); }

    QString Build() {
        // Progress runs 0, 3 and 5, then 5 to at most 45 while nodes are counted, then
        // kStatProgressMax.
        Progress(0);
        Head();
        CommonInfo();
        OptionsSection();
        Progress(3);
        TemplatesSection();
        HotKeysSection();
        Progress(5);
        ElementDetails();
        ElementStatistics();
        Progress(kStatProgressMax);
        return FOut;
    }

private:
    void Line(const QString& text) {
        FOut += text;
        FOut += kCrLf;
    }
    void Value(const QString& label, const QString& value) {
        // An empty value leaves the label alone, with no trailing blank.
        Line(value.isEmpty() ? label : label + QLatin1Char(' ') + value);
    }
    void Value(const char* key, const QString& value) { Value(T(key), value); }
    void Value(const char* key, qint64 value) { Value(T(key), QString::number(value)); }
    void Option(const QString& label, const QString& value = QString()) {
        Line(kOptionIndent + (value.isEmpty() ? label : label + QLatin1Char(' ') + value));
    }
    void Option(const char* key, bool value) { Option(T(key), YesNo(value)); }
    void Option(const char* key, const QString& value) { Option(T(key), value); }
    void Separator() { Line(QString(kMainSeparator, QLatin1Char('='))); }
    void DetailSeparator() { Line(QString(kDetailSeparator, QLatin1Char('-'))); }
    void Heading(const char* key) {
        Line(T(key));
        Separator();
    }
    QString Date(const QDate& date) const {
        // An invalid date is written as the "No" text.
        return date.isValid() ? FLocale.toString(date, QLocale::ShortFormat) : T("strNo");
    }
    void Progress(int value) {
        // The callback is optional; an empty std::function is skipped.
        if (FProgress)
            FProgress(value);
    }

    void Head() {
        Line(T("strReport"));
        Value("strReportCreateDay", Date(FFacts.Today));
        Value("strAttention", FFacts.DestAddress);
        Separator();
    }

    void CommonInfo() {
        Heading("strCommonInfo");
        if (!FFacts.UserName.isEmpty())
            Value("strUserName", Quoted(FFacts.UserName));
        // Any type other than auto log-on or biometric is reported as standard.
        const char* type = FFacts.AccountType == atAutoLogon   ? "strAccountAuto"
                           : FFacts.AccountType == atBiometric ? "strAccountBio"
                                                               : "strAccountStandart";
        Value("strAccountType", T(type));
        // The file keeps no creation date; when nothing hints at it, say so rather than "No".
        Value("strCreateAccDay",
              FFacts.AccountCreated.isValid() ? Date(FFacts.AccountCreated) : T("strCreateAccDayUnknown"));
        Value("strBackupCount", FFacts.BackupCount);
        Value("strSkinName", Quoted(FOptions.GraphicsFileName));
        // Groups are the top-level nodes, the children of kNoNode.
        Value("strGroupCount", FTree.ChildCount(kNoNode));
        Value("strBoomarkCount", qint64(FTree.Bookmarks().size()));
        Separator();
    }

    // The name of a record action as the report writes it: the bookmark keys of the main menu
    // ("strBookmark") or the tray ("strBookmarkTray").
    static QString ActionText(const char* prefix, int action) {
        static const char* const kNamed[] = {"None", "CopyLogin", "CopyPassword", "CopyComment", "AutoFill", "ExecURL"};
        constexpr int named = int(std::size(kNamed));
        QString suffix;
        // Actions 0 to 5 have their own names. Actions from 6 up to kRecordActionCount copy a
        // further field numbered from 0, so action 8 gives "CopyFieldN2", and anything out of
        // range reads as "None". With prefix "strBookmark" and action 2 the key is
        // "strBookmarkSelectActionCopyPassword".
        if (action >= 0 && action < named)
            suffix = QLatin1String(kNamed[action]);
        else if (action >= named && action < kRecordActionCount)
            suffix = QStringLiteral("CopyFieldN") + QString::number(action - named);
        else
            suffix = QLatin1String(kNamed[0]);
        return GetText(QStringLiteral("Stat"), QLatin1String(prefix) + QStringLiteral("SelectAction") + suffix);
    }

    void OptionsSection() {
        const TOptions& o = FOptions;
        Heading("strOptions");
        Option("strAutoRun", FFacts.AutoRun);
        Option("strAutoEnter", FFacts.AutoEnter);
        Option("strLanguage", o.Language);
        Option("strEncriptPlugin", FFacts.EncryptionMethod);
        Option("strEncriptCount", QString::number(FFacts.EncryptionPluginCount));
        // DummyMode 1 is the dummy work type; any other value reads as standard.
        Option(T(o.DummyMode == 1 ? "strWorkTypeDummy" : "strWorkTypeStandart"));
        Option("strSaveFormPosition", o.SaveFormPosition);
        Option("strRememberTreeViewState", o.RememberTreeViewState);
        Option("strShowExpireRecordsWarning", o.ShowExpireRecordsWarning);
        Option("strVirtualKeyboardLayoutFileName", o.VirtualKeyboardLayoutFileName);
        Option("strShowFloatingPanel", o.ShowPanel);
        Option("strFloatingPanelName", o.PanelName);
        Option("strUseSecureAutoFill", o.UseSecureAutoFill);
        Option("strBeforeAutoFillDelay", QString::number(o.BeforeAutoFillDelay));
        Option("strAutoFillDelay", QString::number(o.Delay));
        Option("strHidePasswordsInMainWnd", o.HidePasswordsInMainWindow);
        Option("strHidePasswordsInEditor", o.HidePasswordsInEditor);
        Option("strRandomAsterisksCount", o.RandomAsterisksCount);
        Option("strFlatButtonsinPassGen", o.FlatButtonsinPassGen);
        Option("strWebStyle", o.WebStyle);
        Option("strShowHintsToRecFields", o.ShowHintsToRecFields);
        Option("strToolbarEnabled", o.ToolbarEnabled);
        Option("strFlatToolbarButtons", o.FlatToolbarButtons);
        Option("strAutoExpandTreeView", o.AutoExpandTreeView);
        Option("strAutoExpandGroup", o.AutoExpandGroup);
        Option(ActionText("strBookmark", o.DefaultMainMenuClickAction));
        Option(ActionText("strBookmarkTray", o.DefaultTrayClickAction));
        // 1 means edit; any other value means the additional action.
        Option(T(o.DoubleClickTreeAction == 1 ? "strDoubleClickTreeActionEdit"
                                              : "strDoubleClickTreeActionExecuteAdditionalAction"));
        // Stored as 0 captions below, 1 at the right, 2 none.
        const char* captions = o.ToolbarCaptionsStyle == 1   ? "strToolbarCaptionsStyleRight"
                               : o.ToolbarCaptionsStyle == 2 ? "strToolbarCaptionsStyleNoCaptions"
                                                             : "strToolbarCaptionsStyleBottom";
        Option(T(captions));
        // A sub-heading line with no value, followed by one line per flag.
        Option(T("strAskingMasterPasswordOptions"));
        static const char* const kAsk[] = {"strAskWhenEditDeleteItems",   "strAskWhenChangeSettings",
                                           "strAskWhenResetReadOnlyFlag", "strAskWhenShowExPrWizard",
                                           "strAskWhenChangeHintToMP",    "strAskWhenCopyFieldsExtFiles",
                                           "strAskWhenAutoFill"};
        const TAmpFlags& flags = FTree.AmpFlags();
        // The flags match kAsk by position, and kAsk has seven keys, so TAmpFlags must hold no
        // more. A cleared flag reads as not requested rather than "No".
        for (std::size_t i = 0; i < flags.size(); ++i)
            Option(kAsk[i], flags[i] ? T("strYes") : T("strNotRequest"));
        Separator();
    }

    void TemplatesSection() {
        Heading("strTempates");
        // One block per loaded template: its name, its fields as "name : type" joined by commas,
        // whether it has auto-fill, its expiry period and its expiry date, where a day number of 0
        // or less reads as "No".
        for (const TStatTemplate& t : FFacts.Templates) {
            const TPasswordEntry& e = t.Entry;
            Value("strTemplateName", t.Name);
            QStringList fields;
            for (int i = 0; i < e.FieldCount(); ++i)
                fields << QString::fromUtf8(e.Fields[std::size_t(i)]) + QStringLiteral(" : ") +
                              FieldTypeName(e.FieldTypes[std::size_t(i)]);
            Value("strFields", fields.join(QStringLiteral(", ")));
            Value("strAutofillexists", YesNo(HasAutoFill(e.AutoFill)));
            Value("strExpiryPeriod", e.ExpirePeriod);
            Value("strExpiryDate", e.ExpireDate > 0 ? Date(FromDayNumber(e.ExpireDate).date()) : T("strNo"));
        }
        Separator();
    }

    void HotKeysSection() {
        Heading("strHotKeys");
        const auto& global = FOptions.GlobalHotKeys;
        // The order in which the options dialog lists them.
        for (TGlobalHotKeyId id : {ghkSmartAutoFill, ghkClearClipboard, ghkMinimizeRestore})
            Value(kGlobalHotKeys[std::size_t(id)].NameTextKey, global[std::size_t(id)].ToText());
        // Local hot keys follow in their table's order; the options array is indexed the same way.
        for (std::size_t i = 0; i < kLocalHotKeys.size(); ++i)
            Value(kLocalHotKeys[i].NameTextKey, FOptions.LocalHotKeys[i].ToText());
        Separator();
    }

    QString ElementName(const char* kindKey, int& counter, TNodeId id) {
        // The kind's counter advances even when real names are shown, so the anonymous numbers
        // count each kind across the whole report: the third record met is numbered 3.
        ++counter;
        const QString name = FRealNames ? QString::fromUtf8(FTree.NameView(id))
                                        : T(kindKey) + QLatin1Char(' ') + QString::number(counter);
        return T(kindKey) + QStringLiteral(": ") + name;
    }

    QString CountsText(const TCounts& counts) const {
        return T("strFolderCount") + QLatin1Char(' ') + QString::number(counts.Folders) + QStringLiteral(", ") +
               T("strRecordCount") + QLatin1Char(' ') + QString::number(counts.Records);
    }

    void CountComment(TNodeId id) {
        const QByteArrayView comment = FTree.CommentView(id);
        // An empty comment is only counted. Any other comment adds its length in characters,
        // decoded as UTF-8, and its line ends.
        if (comment.isEmpty()) {
            ++FEmptyComments;
            return;
        }
        FCommentChars += QUtf8StringView(comment).length();
        for (qsizetype i = 0; i < comment.size(); ++i) {
            const char c = comment[i];
            // CR LF, a lone CR and a lone LF each end one line.
            if (c == '\n' || (c == '\r' && (i + 1 == comment.size() || comment[i + 1] != '\n')))
                ++FCommentLineEnds;
        }
    }

    void CountNode(TNodeId id) {
        ++FElements;
        CountComment(id);
        // Progress is reported only every 1024 nodes, and FTotal 0 skips it. With 2048 of 4096
        // nodes done it sends 5 + 40 * 2048 / 4096 = 25.
        if (++FDone % 1024 == 0 && FTotal > 0)
            Progress(5 + int(qint64(40) * FDone / FTotal));
    }

    // The record's filled fields, by type, with the length and strength of its passwords.
    int CountRecord(TNodeId id, TFieldStats& stats) {
        // Field types come from the record's group definition, indexed like the values.
        const TFieldTypes& types = FTree.GroupFields(id).Types;
        int filled = 0;
        // The callback always returns false, so no field is picked and every field it is offered
        // is visited, each value read through FScratch. Each call counts as one filled field.
        FTree.FirstFieldWhere(id, 0, FScratch, [&](int index, const QByteArray& value) {
            const std::uint8_t type = types[std::size_t(index)];
            ++filled;
            if (type <= kMaxFieldType)
                ++stats.PerType[type];
            // File fields are counted across the whole account, not per group.
            if (type == ftFile)
                ++FFiles;
            if (type == ftPassword || type == ftAdditionalPassword) {
                ++stats.Passwords;
                // Length is in characters, not UTF-8 bytes, and strength comes from
                // PasswordStrengthBits.
                stats.PasswordChars += QUtf8StringView(value).length();
                stats.PasswordBits += PasswordStrengthBits(value);
            }
            return false;
        });
        FFilledFields += filled;
        const TAutoFillOptions& autoFill = FTree.AutoFill(id);
        if (HasAutoFill(autoFill)) {
            ++FAutoFillRecords;
            // Each item of a record with auto-fill is kept in tree order for the item list that
            // closes the report.
            for (const TAutoFillItem& item : UnpackAutoFillItems(autoFill))
                FAutoFillItems.push_back({ScriptTypeKey(item), item.UseWildcards});
        }
        return filled;
    }

    // Lists the folders and records below `container` into `out`, indented by `depth` levels.
    TCounts Walk(TNodeId container, int depth, QString& out, TFieldStats& stats) {
        TCounts counts;
        // Depth 1 below a group gives 4 blanks and depth 2 gives 8.
        const QString indent(depth * kLevelIndent, QLatin1Char(' '));
        for (TNodeId child : FTree.Children(container)) {
            const TNodeKind kind = FTree.Kind(child);
            if (kind == nkFolder) {
                const QString name = ElementName("strFolder", FFolderNumber, child);
                CountNode(child);
                QString below;
                // The inner lines are built first because the folder's own line shows their
                // counts; they are then appended after it.
                const TCounts inner = Walk(child, depth + 1, below, stats);
                out += indent + name + QStringLiteral(" (") + CountsText(inner) + QLatin1Char(')') + kCrLf + below;
                // A folder counts itself plus every folder beneath it.
                counts.Folders += 1 + inner.Folders;
                counts.Records += inner.Records;
            } else if (kind == nkRecord) {
                const QString name = ElementName("strRecord", FRecordNumber, child);
                CountNode(child);
                const int filled = CountRecord(child, stats);
                out += indent + name + QStringLiteral(" (") + T("strFieldCountData") + QLatin1Char(' ') +
                       QString::number(filled) + QLatin1Char(')') + kCrLf;
                ++counts.Records;
            } else if (kind == nkTrash) {
                // A trash is neither listed nor counted as folders or records; only the number of
                // its nodes is added. Other kinds are skipped.
                FTrashNodes += SubtreeSize(child);
            }
        }
        return counts;
    }

    int SubtreeSize(TNodeId id) const {
        int size = 0;
        // In pre-order the nodes below `id` directly follow it, so counting stops at the first
        // later node outside its subtree, and `id` itself is not counted.
        for (TNodeId node = FTree.NextPreOrder(id); node != kNoNode && FTree.IsInSubtree(node, id);
             node = FTree.NextPreOrder(node))
            ++size;
        return size;
    }

    void FieldStatistics(const TFieldStats& stats) {
        Line(T("strElemFieldsStr"));
        for (int type = 0; type <= kMaxFieldType; ++type)
            if (stats.PerType[std::size_t(type)] > 0)
                Option(FieldTypeName(std::uint8_t(type)), QString::number(stats.PerType[std::size_t(type)]));
        // Averages appear only when there is a password, so there is no division by zero. Lengths
        // 8 and 11 give 19 / 2 = 9.5.
        if (stats.Passwords > 0) {
            const auto average = [&](qint64 sum) { return QString::number(double(sum) / stats.Passwords, 'f', 1); };
            Option(T("strAVGPassLen"), average(stats.PasswordChars) + QLatin1Char(' ') + T("strSymbols"));
            Option(T("strAVGPassBit"), average(stats.PasswordBits) + QLatin1Char(' ') + T("strBits"));
        }
    }

    void ElementDetails() {
        Heading("strElemDetails");
        // Nodes of every kind, trash included, form the base of the progress share between 5 and
        // 45.
        FTotal = FTree.NodeCount();
        for (TNodeId group : FTree.Children(kNoNode)) {
            const QString name = ElementName("strGroup", FGroupNumber, group);
            CountNode(group);
            const TGroupFields& fields = FTree.GroupFields(group);
            // Field definitions and non-empty default values are counted per group and summed for
            // the account.
            FFieldDefinitions += fields.Count();
            for (int i = 0; i < fields.Count(); ++i)
                if (!fields.Defaults[std::size_t(i)].isEmpty())
                    ++FDefaultValues;
            (FTree.Flag(group) ? FSortedGroups : FUnsortedGroups)++;
            QString below;
            TFieldStats stats;
            // The group's trash nodes are the growth of the running total during its walk.
            const int trashBefore = FTrashNodes;
            const TCounts counts = Walk(group, 1, below, stats);
            FFolders += counts.Folders;
            FRecords += counts.Records;
            FAll.Add(stats);
            // The group line is written after its walk because it needs the counts; its listing
            // follows.
            Line(name + QStringLiteral(" (") + CountsText(counts) + QStringLiteral(", ") + T("strTrashNodeCount") +
                 QLatin1Char(' ') + QString::number(FTrashNodes - trashBefore) + QLatin1Char(')'));
            FOut += below;
            FieldStatistics(stats);
            DetailSeparator();
        }
        // Closes the details with the account-wide field figures merged from every group.
        Line(T("strAccount"));
        FieldStatistics(FAll);
        Separator();
    }

    void ElementStatistics() {
        Heading("strElemStatParam");
        // These totals are filled by ElementDetails, so this section must follow it.
        Value("strRecordCount", FRecords);
        Value("strFolderCount", FFolders);
        Value("strTrashNodeCount", FTrashNodes);
        Value(T("strGroupCount"), QString::number(FSortedGroups + FUnsortedGroups) + QStringLiteral(" (") +
                                      T("strSortedOn") + QLatin1Char(' ') + QString::number(FSortedGroups) +
                                      QStringLiteral(", ") + T("strSortedOff") + QLatin1Char(' ') +
                                      QString::number(FUnsortedGroups) + QLatin1Char(')'));
        // Counts groups, folders and records that CountNode saw, but no trash nodes.
        Value("strElements", FElements);
        Value("strElemFieldsCount", FFieldDefinitions);
        Value("strElemDefFieldsCount", FDefaultValues);
        Value("strElemFileCount", FFiles);
        Value("strElemAutofillCount", FAutoFillRecords);
        Value("strCommentLength", FCommentChars);
        Value("strElemCommentLineEndCount", FCommentLineEnds);
        Value("strElemCommentEmpty", FEmptyComments);
        Value("strFieldCountData", FFilledFields);
        Value("strAutofillDataCount", qint64(FAutoFillItems.size()));
        // One line per auto-fill item, each with its script type and whether it uses wildcards.
        for (const TItemKind& item : FAutoFillItems)
            Option(T("strScriptType"), T(item.TypeKey) + QStringLiteral(", ") + T("strUseMask") + QLatin1Char(' ') +
                                           YesNo(item.UseWildcards));
        Separator();
    }

    const TKVTree& FTree;
    const TOptions& FOptions;
    const TStatFacts& FFacts;
    const bool FRealNames;
    const QLocale FLocale;
    // Held by reference like the other inputs; only the locale is a copy.
    const std::function<void(int)>& FProgress;
    QString FOut;
    // Reused for every field value read, and passed to WipeBytes when the writer is destroyed.
    QByteArray FScratch;
    // Per-kind counters that number the anonymous names.
    int FGroupNumber = 0;
    int FFolderNumber = 0;
    int FRecordNumber = 0;
    // Nodes counted so far and the tree's node count, for the progress share.
    int FDone = 0;
    int FTotal = 0;
    int FRecords = 0;
    int FFolders = 0;
    int FTrashNodes = 0;
    int FSortedGroups = 0;
    int FUnsortedGroups = 0;
    int FElements = 0;
    int FFieldDefinitions = 0;
    int FDefaultValues = 0;
    int FFiles = 0;
    int FAutoFillRecords = 0;
    qint64 FCommentChars = 0;
    qint64 FCommentLineEnds = 0;
    int FEmptyComments = 0;
    qint64 FFilledFields = 0;
    TFieldStats FAll;
    // What the report says of each auto-fill item, in tree order.
    struct TItemKind {
        // One of the literal keys ScriptTypeKey returns, looked up through T only when the line is
        // written.
        const char* TypeKey;
        bool UseWildcards;
    };
    std::vector<TItemKind> FAutoFillItems;
};

} // namespace

// A fresh writer per call, so all counters and numbering start at zero every time.
QString BuildStatReport(const TKVTree& tree, const TOptions& options, const TStatFacts& facts, bool useRealNames,
                        const QLocale& locale, const std::function<void(int)>& progress) {
    return TReportWriter(tree, options, facts, useRealNames, locale, progress).Build();
}

} // namespace kv
