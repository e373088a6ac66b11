#pragma once

#include "core/settings/IniFile.h"
#include "core/tools/PasswordGenerator.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <vector>

namespace kv {

enum TPassGenCategory : std::uint8_t {
    pgcRandom = 0,
    pgcDictionary = 1,
    pgcTemplate = 2,
    pgcKeyword = 3,
};

enum TPassGenRecordType : std::uint8_t {
    prtFolder = 0,
    prtEntry = 1,
};

// Item types of the built-in nodes; user folders and entries have 0.
enum TPassGenItemType : std::uint8_t {
    pitUser = 0,
    pitRandomFolder = 1,
    pitDictionaryFolder = 2,
    pitTemplateFolder = 3,
    pitKeywordFolder = 4,
    pitRandomStrong = 5,
    pitRandomMedium = 6,
    pitRandomLow = 7,
    pitTemplateStrong = 8,
    pitTemplateMedium = 9,
    pitTemplateLow = 10,
};

// A dictionary row of the word mode: "Basic" (the built-in file) or a file path, and how many
// words to read from it.
struct TDictionaryRow {
    QString Name;
    int Count = 2000;
    bool operator==(const TDictionaryRow&) const = default;
};
inline const QString kBasicDictionary = QStringLiteral("Basic");

// Every setting of the generator's pages, as stored in an entry.
struct TPassGenSettings {
    // Random mode.
    int LettersPer = 70;
    int DigitsPer = 15;
    int SpecialPer = 15;
    int UpperCasePer = 0;
    int FromPass = 8;
    int ToPass = 8;
    bool RepeatSymbols = false;  // avoid repeating
    bool SimilarSymbols = false; // avoid similar
    bool Custom = false;
    QString Include;
    QString Exclude;
    int CustomPer = 20;
    int ListCount = 10;
    // Word mode.
    int DictionaryType = wcWordWord;
    QString Delimiter;
    int DictionaryLettersCase = wlcAsInDictionary;
    int FromWord = 8;
    int ToWord = 8;
    int WordCount = 2000;
    QList<TDictionaryRow> Dictionaries;
    // Template mode.
    QString Template;
    QString CustomSymbols;

    // The generator's input; the include and exclude lists and the custom share count only
    // while Custom is on.
    TRandomPasswordSettings RandomSettings() const;
    TWordPasswordSettings WordSettings() const;
    bool operator==(const TPassGenSettings&) const = default;
};

// Settings of a built-in Strong, Medium or Low node (item types 5..10); other types give the
// defaults.
TPassGenSettings PresetSettings(int itemType);

// "DictionariesPath": the rows joined by "*" as name "*" count.
QString JoinDictionaryRows(const QList<TDictionaryRow>& rows);
QList<TDictionaryRow> SplitDictionaryRows(const QString& text);

// Reads and writes the keys of one mode in an INI section.
void ReadModeSettings(const TIniFile& ini, const QString& section, int category, TPassGenSettings& settings);
void WriteModeSettings(TIniFile& ini, const QString& section, int category, const TPassGenSettings& settings);

// One node of the category tree.
struct TPassGenNode {
    QString Name;
    std::uint8_t RecordType = prtFolder;
    std::uint8_t ItemType = pitUser;
    std::uint8_t Category = pgcRandom;
    int ItemId = 0;
    int Parent = -1;           // the parent's ItemId, -1 for a root
    TPassGenSettings Settings; // entries only

    bool IsBuiltIn() const { return ItemType != pitUser; }
    bool IsEntry() const { return RecordType == prtEntry; }
};

// The category tree stored in sections "PassGen0", "PassGen1", ... of the account settings
// file: the ten built-in nodes first, then the user's folders and entries.
class TPassGenTree {
public:
    static constexpr int kMaxNodes = 51;
    static constexpr int kBuiltInCount = 10;

    // The built-in nodes only, named from the language file.
    TPassGenTree();

    // Reads the stored nodes; built-in nodes that are missing or damaged are put back. True
    // when the file already held every built-in node.
    bool Load(const TIniFile& ini);
    // Replaces every "PassGen" section of `ini` by the tree.
    void Store(TIniFile& ini) const;
    static int StoredSectionCount(const TIniFile& ini);

    int Count() const { return int(FNodes.size()); }
    const TPassGenNode& Node(int index) const { return FNodes.at(std::size_t(index)); }
    // The index of the node with that ItemId, or -1.
    int IndexOfId(int itemId) const;
    // Indexes of the children of the node with ItemId `parent` (-1: the roots), in order.
    std::vector<int> Children(int parent) const;

    // Changes; each returns the new node's index, or -1 when the tree is full (more than 50
    // nodes already).
    int AddFolder(const QString& name, int parentId, std::uint8_t category, const TRandomUniform& random);
    int AddEntry(const QString& name, int parentId, std::uint8_t category, const TPassGenSettings& settings,
                 const TRandomUniform& random);
    // False for a built-in node.
    bool Overwrite(int index, const TPassGenSettings& settings);
    bool Rename(int index, const QString& name);
    // Removes the node and everything below it; false for a built-in node.
    bool Remove(int index);

    // "strNewFolder" + the first number 1, 2, ... giving a name not yet used.
    QString NewFolderName(const QString& base) const;

    // The settings a node stands for: a built-in preset, or the stored ones.
    TPassGenSettings SettingsOf(int index) const;

private:
    int NewItemId(const TRandomUniform& random) const;

    std::vector<TPassGenNode> FNodes;
};

// Resolves a dictionary row name to a file ("Basic" is the built-in file).
QString DictionaryPath(const QString& rowName, const QString& builtInDictionary);

// Generates a password from the stored node `number` without the window: nothing when the
// node is missing or not an entry, or the settings give no password. Word entries load their
// dictionaries for this one password.
QString GenerateForCategory(const TIniFile& ini, int number, const TRandomUniform& random,
                            const QString& builtInDictionary);

// The built-in dictionary in the program's resource folder.
QString BuiltInDictionaryFile();

} // namespace kv
