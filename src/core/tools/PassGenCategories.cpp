/*
 * Keeps a tree of password-generator categories and maps it to INI sections PassGen0, PassGen1,
 * and so on, where the section number is the node's index. The built-in nodes from kBuiltIns
 * always fill the first slots, in table order, and get their settings from PresetSettings rather
 * than from storage. Load rebuilds the user nodes after them, repairing their ids and parents.
 * Store erases every PassGen section and writes the nodes back in index order. GenerateForCategory
 * reads a single section directly and makes a password without building the tree.
 */
#include "core/tools/PassGenCategories.h"

#include "core/settings/Language.h"
#include "core/util/ResourceFolder.h"

#include <algorithm>
#include <set>

namespace kv {

namespace {

// Language section in which GetText looks up the built-in node names, so built-in names follow the
// current language.
const QString kSection = QStringLiteral("frmPassGen");

// ParentIndex is an index into kBuiltIns, not an item id, and -1 marks a root. The constructor and
// Load turn it into the parent's ItemId.
struct TBuiltIn {
    const char* NameKey;
    std::uint8_t RecordType;
    std::uint8_t ItemType;
    std::uint8_t Category;
    int ParentIndex;
};

// A parent must come before its children, because the constructor reads FNodes[ParentIndex] while
// it pushes nodes. For example, entries 1-3 hang under index 0 and entries 6-8 under index 5. Load
// also compares stored ItemType values with this order slot by slot.
const TBuiltIn kBuiltIns[TPassGenTree::kBuiltInCount] = {
    {"strRandomCategory", prtFolder, pitRandomFolder, pgcRandom, -1},
    {"strStrong", prtEntry, pitRandomStrong, pgcRandom, 0},
    {"strMedium", prtEntry, pitRandomMedium, pgcRandom, 0},
    {"strLow", prtEntry, pitRandomLow, pgcRandom, 0},
    {"strDictionaryCategory", prtFolder, pitDictionaryFolder, pgcDictionary, -1},
    {"strTemplateCategory", prtFolder, pitTemplateFolder, pgcTemplate, -1},
    {"strStrong", prtEntry, pitTemplateStrong, pgcTemplate, 5},
    {"strMedium", prtEntry, pitTemplateMedium, pgcTemplate, 5},
    {"strLow", prtEntry, pitTemplateLow, pgcTemplate, 5},
    {"strKeyWordCategory", prtFolder, pitKeywordFolder, pgcKeyword, -1},
};

// SectionName(3) gives "PassGen3". Load stops at the first missing number, so any section after a
// gap is never read.
QString SectionName(int number) {
    return QStringLiteral("PassGen%1").arg(number);
}

QString BuiltInName(int index) {
    return GetText(kSection, QLatin1String(kBuiltIns[index].NameKey));
}

// std::clamp needs low <= high, and every call in this file passes constant bounds that meet this.
int Clamp(int value, int low, int high) {
    return std::clamp(value, low, high);
}

} // namespace

// The custom fields pass through only when Custom is set. With Custom false, CustomPer becomes 0
// and Include/Exclude become empty, so the stored custom values survive but have no effect.
TRandomPasswordSettings TPassGenSettings::RandomSettings() const {
    TRandomPasswordSettings result;
    result.LettersPer = LettersPer;
    result.DigitsPer = DigitsPer;
    result.UpperPer = UpperCasePer;
    result.CustomPer = Custom ? CustomPer : 0;
    result.Include = Custom ? Include : QString();
    result.Exclude = Custom ? Exclude : QString();
    result.AvoidSimilar = SimilarSymbols;
    result.AvoidRepeating = RepeatSymbols;
    result.LengthFrom = FromPass;
    result.LengthTo = ToPass;
    return result;
}

TWordPasswordSettings TPassGenSettings::WordSettings() const {
    TWordPasswordSettings result;
    result.Combination = DictionaryType;
    result.LengthFrom = FromWord;
    result.LengthTo = ToWord;
    result.Delimiter = Delimiter;
    result.LetterCase = DictionaryLettersCase;
    return result;
}

// Starts from a default TPassGenSettings and overrides only the fields of the preset's mode. Any
// other item type, including user entries, gets the defaults unchanged. Random presets set equal
// From and To values, so the length is fixed: the strong preset always gives 32 characters.
TPassGenSettings PresetSettings(int itemType) {
    TPassGenSettings s;
    switch (itemType) {
    case pitRandomStrong:
        s.FromPass = s.ToPass = 32;
        s.LettersPer = 30;
        s.DigitsPer = 30;
        s.SpecialPer = 40;
        s.UpperCasePer = 50;
        s.RepeatSymbols = true;
        s.SimilarSymbols = false;
        break;
    case pitRandomMedium:
        s.FromPass = s.ToPass = 16;
        s.LettersPer = 60;
        s.DigitsPer = 30;
        s.SpecialPer = 10;
        s.UpperCasePer = 80;
        s.RepeatSymbols = true;
        s.SimilarSymbols = true;
        break;
    case pitRandomLow:
        s.FromPass = s.ToPass = 8;
        s.LettersPer = 80;
        s.DigitsPer = 20;
        s.SpecialPer = 0;
        s.UpperCasePer = 0;
        s.RepeatSymbols = false;
        s.SimilarSymbols = true;
        break;
    case pitTemplateStrong:
        s.Template = QStringLiteral("U##99U99lU99lUll###9##U####99#l");
        break;
    case pitTemplateMedium:
        s.Template = QStringLiteral("Ul9U9#UU9U9UU9ll");
        break;
    case pitTemplateLow:
        s.Template = QStringLiteral("vcv99cvc");
        break;
    default:
        break;
    }
    return s;
}

// Writes each row as a name/count pair, all joined by '*'. For example, rows ("a",10) and ("b",20)
// give "a*10*b*20".
QString JoinDictionaryRows(const QList<TDictionaryRow>& rows) {
    QStringList parts;
    for (const TDictionaryRow& row : rows)
        parts << row.Name << QString::number(row.Count);
    return parts.join(u'*');
}

// Reads the parts two at a time and drops a trailing odd part. Rows with an empty name are
// skipped, a count that does not parse becomes 500, and other counts are clamped to 2..9999. For
// example, "x*abc*y*1" gives (x,500) and (y,2). Empty text splits into one empty part, which
// yields no rows.
QList<TDictionaryRow> SplitDictionaryRows(const QString& text) {
    QList<TDictionaryRow> rows;
    const QStringList parts = text.split(u'*');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).isEmpty())
            continue;
        bool ok = false;
        const int count = parts.at(i + 1).toInt(&ok);
        rows.append({parts.at(i), ok ? Clamp(count, 2, 9999) : 500});
    }
    return rows;
}

// Reads only the keys of the given category, each with its own default and clamp range. An unknown
// category leaves s untouched. FromPass and ToPass are clamped separately, so From can still
// exceed To after reading.
void ReadModeSettings(const TIniFile& ini, const QString& section, int category, TPassGenSettings& s) {
    switch (category) {
    case pgcRandom:
        s.LettersPer = Clamp(ini.ReadInteger(section, QStringLiteral("LettersPer"), 70), 0, 100);
        s.DigitsPer = Clamp(ini.ReadInteger(section, QStringLiteral("DigitsPer"), 15), 0, 100);
        s.SpecialPer = Clamp(ini.ReadInteger(section, QStringLiteral("SpecialPer"), 15), 0, 100);
        s.UpperCasePer = Clamp(ini.ReadInteger(section, QStringLiteral("UpperCasePer"), 0), 0, 100);
        s.FromPass = Clamp(ini.ReadInteger(section, QStringLiteral("FromPass"), 8), 4, 255);
        s.ToPass = Clamp(ini.ReadInteger(section, QStringLiteral("ToPass"), 8), 4, 255);
        s.RepeatSymbols = ini.ReadBool(section, QStringLiteral("RepeatSymbols"), false);
        s.SimilarSymbols = ini.ReadBool(section, QStringLiteral("SimilarSymbols"), false);
        s.Custom = ini.ReadBool(section, QStringLiteral("Custom"), false);
        s.Include = ini.ReadString(section, QStringLiteral("Include"));
        s.Exclude = ini.ReadString(section, QStringLiteral("Exclude"));
        s.CustomPer = Clamp(ini.ReadInteger(section, QStringLiteral("CustomPer"), 20), 0, 100);
        s.ListCount = Clamp(ini.ReadInteger(section, QStringLiteral("ListCount"), 10), 2, 255000);
        break;
    case pgcDictionary:
        s.DictionaryType = Clamp(ini.ReadInteger(section, QStringLiteral("DictionaryType"), 0), 0, 2);
        s.Delimiter = ini.ReadString(section, QStringLiteral("Delimiter"));
        s.DictionaryLettersCase = Clamp(ini.ReadInteger(section, QStringLiteral("DictionaryLettersCase"), 0), 0, 3);
        s.FromWord = Clamp(ini.ReadInteger(section, QStringLiteral("FromWord"), 8), 6, 255);
        s.ToWord = Clamp(ini.ReadInteger(section, QStringLiteral("ToWord"), 8), 6, 255);
        s.WordCount = Clamp(ini.ReadInteger(section, QStringLiteral("WordCount"), 500), 2, 9999);
        s.Dictionaries = SplitDictionaryRows(ini.ReadString(section, QStringLiteral("DictionariesPath")));
        break;
    case pgcTemplate:
        s.Template = ini.ReadString(section, QStringLiteral("Template"));
        s.CustomSymbols = ini.ReadString(section, QStringLiteral("CustomSymbols"));
        break;
    default:
        break;
    }
}

// Writes the same keys as ReadModeSettings for each category, without clamping. An out-of-range
// value is stored as is and clamped on the next read.
void WriteModeSettings(TIniFile& ini, const QString& section, int category, const TPassGenSettings& s) {
    switch (category) {
    case pgcRandom:
        ini.WriteInteger(section, QStringLiteral("LettersPer"), s.LettersPer);
        ini.WriteInteger(section, QStringLiteral("DigitsPer"), s.DigitsPer);
        ini.WriteInteger(section, QStringLiteral("SpecialPer"), s.SpecialPer);
        ini.WriteInteger(section, QStringLiteral("UpperCasePer"), s.UpperCasePer);
        ini.WriteInteger(section, QStringLiteral("FromPass"), s.FromPass);
        ini.WriteInteger(section, QStringLiteral("ToPass"), s.ToPass);
        ini.WriteBool(section, QStringLiteral("RepeatSymbols"), s.RepeatSymbols);
        ini.WriteBool(section, QStringLiteral("SimilarSymbols"), s.SimilarSymbols);
        ini.WriteBool(section, QStringLiteral("Custom"), s.Custom);
        ini.WriteString(section, QStringLiteral("Include"), s.Include);
        ini.WriteString(section, QStringLiteral("Exclude"), s.Exclude);
        ini.WriteInteger(section, QStringLiteral("CustomPer"), s.CustomPer);
        ini.WriteInteger(section, QStringLiteral("ListCount"), s.ListCount);
        break;
    case pgcDictionary:
        ini.WriteInteger(section, QStringLiteral("DictionaryType"), s.DictionaryType);
        ini.WriteString(section, QStringLiteral("Delimiter"), s.Delimiter);
        ini.WriteInteger(section, QStringLiteral("DictionaryLettersCase"), s.DictionaryLettersCase);
        ini.WriteInteger(section, QStringLiteral("FromWord"), s.FromWord);
        ini.WriteInteger(section, QStringLiteral("ToWord"), s.ToWord);
        ini.WriteInteger(section, QStringLiteral("WordCount"), s.WordCount);
        ini.WriteString(section, QStringLiteral("DictionariesPath"), JoinDictionaryRows(s.Dictionaries));
        break;
    case pgcTemplate:
        ini.WriteString(section, QStringLiteral("Template"), s.Template);
        ini.WriteString(section, QStringLiteral("CustomSymbols"), s.CustomSymbols);
        break;
    default:
        break;
    }
}

// ---- The tree ------------------------------------------------------------------------------

TPassGenTree::TPassGenTree() {
    // Builds the built-in nodes in table order with fresh random ids. Each child's Parent comes
    // from the parent node already pushed, and NewItemId only sees the nodes pushed so far.
    const TRandomUniform random = SecureRandomUniform();
    for (int i = 0; i < kBuiltInCount; ++i) {
        TPassGenNode node;
        node.Name = BuiltInName(i);
        node.RecordType = kBuiltIns[i].RecordType;
        node.ItemType = kBuiltIns[i].ItemType;
        node.Category = kBuiltIns[i].Category;
        node.ItemId = NewItemId(random);
        node.Parent = kBuiltIns[i].ParentIndex < 0 ? -1 : FNodes[std::size_t(kBuiltIns[i].ParentIndex)].ItemId;
        FNodes.push_back(node);
    }
}

// Counts the sections whose name starts with "PassGen", ignoring case. This can differ from what
// Load reads, because Load stops at the first missing number and at kMaxNodes.
int TPassGenTree::StoredSectionCount(const TIniFile& ini) {
    int count = 0;
    for (const QString& section : ini.Sections())
        if (section.startsWith(QLatin1String("PassGen"), Qt::CaseInsensitive))
            ++count;
    return count;
}

bool TPassGenTree::Load(const TIniFile& ini) {
    std::vector<TPassGenNode> stored;
    // Reads consecutive sections from PassGen0 on, clamping each node's type fields, and reads
    // mode settings only for entries.
    for (int number = 0; number < kMaxNodes && ini.SectionExists(SectionName(number)); ++number) {
        const QString section = SectionName(number);
        TPassGenNode node;
        node.Name = ini.ReadString(section, QStringLiteral("Name"));
        node.RecordType = std::uint8_t(Clamp(ini.ReadInteger(section, QStringLiteral("RecordType"), 0), 0, 1));
        node.ItemType = std::uint8_t(Clamp(ini.ReadInteger(section, QStringLiteral("ItemType"), 0), 0, 10));
        node.Category = std::uint8_t(Clamp(ini.ReadInteger(section, QStringLiteral("Category"), 0), 0, 3));
        node.ItemId = ini.ReadInteger(section, QStringLiteral("ItemId"), -1);
        node.Parent = ini.ReadInteger(section, QStringLiteral("Parent"), -1);
        if (node.IsEntry())
            ReadModeSettings(ini, section, node.Category, node.Settings);
        stored.push_back(node);
    }
    // Stored data counts as complete only when its first kBuiltInCount sections hold the built-in
    // item types in table order. Otherwise the built-ins keep the ids from the constructor, and
    // the copy loop below starts at section 0.
    bool complete = stored.size() >= std::size_t(kBuiltInCount);
    for (int i = 0; complete && i < kBuiltInCount; ++i)
        complete = stored[std::size_t(i)].ItemType == kBuiltIns[i].ItemType;
    if (complete) {
        // Built-in nodes keep their ids but take their names from the current language.
        for (int i = 0; i < kBuiltInCount; ++i) {
            // The stored Parent of a built-in is ignored; it is rebuilt from the stored id of its
            // table parent.
            FNodes[std::size_t(i)].ItemId = stored[std::size_t(i)].ItemId;
            FNodes[std::size_t(i)].Parent =
                kBuiltIns[i].ParentIndex < 0 ? -1 : stored[std::size_t(kBuiltIns[i].ParentIndex)].ItemId;
        }
    }
    // Drops the user nodes from any earlier Load or Add calls and keeps only the built-ins.
    FNodes.resize(kBuiltInCount);
    const TRandomUniform random = SecureRandomUniform();
    std::set<int> ids;
    for (const TPassGenNode& node : FNodes)
        ids.insert(node.ItemId);
    for (std::size_t i = complete ? kBuiltInCount : 0; i < stored.size(); ++i) {
        TPassGenNode node = stored[i];
        // The built-ins already exist, so a stored node that reports IsBuiltIn is not copied a
        // second time.
        if (node.IsBuiltIn())
            continue;
        // An id outside 0..99999, or one already taken, is replaced. The set also catches
        // duplicates among stored nodes: of two stored nodes with id 42, the second gets a new id.
        if (node.ItemId < 0 || node.ItemId > 99999 || ids.count(node.ItemId))
            node.ItemId = NewItemId(random);
        ids.insert(node.ItemId);
        FNodes.push_back(node);
    }
    // A parent that is missing or an entry makes the node a root.
    for (TPassGenNode& node : FNodes) {
        // A node becomes a root when its parent id matches no node, matches an entry, or is its
        // own id.
        const int parent = IndexOfId(node.Parent);
        if (parent < 0 || FNodes[std::size_t(parent)].IsEntry() || node.Parent == node.ItemId)
            node.Parent = -1;
    }
    // Tells the caller whether the stored layout matched the built-in table.
    return complete;
}

void TPassGenTree::Store(TIniFile& ini) const {
    // Erasing first keeps the higher-numbered sections of an earlier, larger tree from being
    // loaded again.
    for (const QString& section : ini.Sections())
        if (section.startsWith(QLatin1String("PassGen"), Qt::CaseInsensitive))
            ini.EraseSection(section);
    for (std::size_t i = 0; i < FNodes.size(); ++i) {
        const TPassGenNode& node = FNodes[i];
        const QString section = SectionName(int(i));
        ini.WriteString(section, QStringLiteral("Name"), node.Name);
        ini.WriteInteger(section, QStringLiteral("RecordType"), node.RecordType);
        ini.WriteInteger(section, QStringLiteral("ItemType"), node.ItemType);
        ini.WriteInteger(section, QStringLiteral("Category"), node.Category);
        ini.WriteInteger(section, QStringLiteral("ItemId"), node.ItemId);
        ini.WriteInteger(section, QStringLiteral("Parent"), node.Parent);
        // Built-ins are written without mode settings, because SettingsOf always rebuilds them
        // from PresetSettings.
        if (node.IsEntry() && !node.IsBuiltIn())
            WriteModeSettings(ini, section, node.Category, node.Settings);
    }
}

// Linear search that returns the first index holding itemId, or -1.
int TPassGenTree::IndexOfId(int itemId) const {
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].ItemId == itemId)
            return int(i);
    return -1;
}

// Children(-1) lists the roots, since roots store Parent -1. Results come in storage order.
std::vector<int> TPassGenTree::Children(int parent) const {
    std::vector<int> result;
    for (std::size_t i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].Parent == parent)
            result.push_back(int(i));
    return result;
}

// Retries random(100000) until it gives an id that no node in FNodes holds.
int TPassGenTree::NewItemId(const TRandomUniform& random) const {
    while (true) {
        const int id = int(random(100000));
        if (IndexOfId(id) < 0)
            return id;
    }
}

// Returns the new node's index, or -1 when the tree already holds kMaxNodes nodes. parentId is not
// checked here; the next Load makes the node a root if its parent is missing or is an entry.
int TPassGenTree::AddFolder(const QString& name, int parentId, std::uint8_t category, const TRandomUniform& random) {
    if (Count() >= kMaxNodes)
        return -1;
    TPassGenNode node;
    node.Name = name;
    node.RecordType = prtFolder;
    node.Category = category;
    node.ItemId = NewItemId(random);
    node.Parent = parentId;
    FNodes.push_back(node);
    return Count() - 1;
}

// Same as AddFolder, but also copies settings into the new entry.
int TPassGenTree::AddEntry(const QString& name, int parentId, std::uint8_t category, const TPassGenSettings& settings,
                           const TRandomUniform& random) {
    if (Count() >= kMaxNodes)
        return -1;
    TPassGenNode node;
    node.Name = name;
    node.RecordType = prtEntry;
    node.Category = category;
    node.ItemId = NewItemId(random);
    node.Parent = parentId;
    node.Settings = settings;
    FNodes.push_back(node);
    return Count() - 1;
}

// Refuses built-in nodes and folders. at() throws std::out_of_range for a bad index.
bool TPassGenTree::Overwrite(int index, const TPassGenSettings& settings) {
    TPassGenNode& node = FNodes.at(std::size_t(index));
    if (node.IsBuiltIn() || !node.IsEntry())
        return false;
    node.Settings = settings;
    return true;
}

bool TPassGenTree::Rename(int index, const QString& name) {
    TPassGenNode& node = FNodes.at(std::size_t(index));
    if (node.IsBuiltIn())
        return false;
    node.Name = name;
    return true;
}

// Removes the node and every non-built-in descendant, collected by ItemId. Built-in nodes are
// never removed.
bool TPassGenTree::Remove(int index) {
    if (FNodes.at(std::size_t(index)).IsBuiltIn())
        return false;
    std::set<int> doomed = {FNodes[std::size_t(index)].ItemId};
    // Nodes are not necessarily stored below their parents: repeat until nothing is added.
    for (bool grew = true; grew;) {
        grew = false;
        for (const TPassGenNode& node : FNodes)
            if (doomed.count(node.Parent) && !doomed.count(node.ItemId) && !node.IsBuiltIn())
                grew = doomed.insert(node.ItemId).second || grew;
    }
    // All doomed nodes are erased in one sweep, so every later node moves down and the indices a
    // caller held become stale.
    std::erase_if(FNodes, [&](const TPassGenNode& node) { return !node.IsBuiltIn() && doomed.count(node.ItemId); });
    return true;
}

// Returns base followed by the smallest number from 1 that no node's name uses. With "Folder1" and
// "Folder2" taken, it gives "Folder3". Names are compared exactly, case included.
QString TPassGenTree::NewFolderName(const QString& base) const {
    for (int number = 1;; ++number) {
        const QString name = base + QString::number(number);
        const bool used =
            std::any_of(FNodes.begin(), FNodes.end(), [&](const TPassGenNode& node) { return node.Name == name; });
        if (!used)
            return name;
    }
}

TPassGenSettings TPassGenTree::SettingsOf(int index) const {
    const TPassGenNode& node = FNodes.at(std::size_t(index));
    // Built-in nodes always get their presets, whatever settings they hold.
    return node.IsBuiltIn() ? PresetSettings(node.ItemType) : node.Settings;
}

// ---- Generation without the window ---------------------------------------------------------

QString BuiltInDictionaryFile() {
    // Looks up the built-in dictionary under the resource folder with FindPathNoCase.
    return FindPathNoCase(ResourceFolder(), QStringLiteral("Dictionaries/dic.dic"));
}

QString DictionaryPath(const QString& rowName, const QString& builtInDictionary) {
    // A row named kBasicDictionary stands for the built-in dictionary; any other row name is used
    // as a path.
    return rowName == kBasicDictionary ? builtInDictionary : rowName;
}

// Returns an empty string for a negative number, a missing section or a folder. Item type and
// category are read without clamping. Only pitUser entries read their stored mode settings; the
// others get PresetSettings for their item type.
QString GenerateForCategory(const TIniFile& ini, int number, const TRandomUniform& random,
                            const QString& builtInDictionary) {
    const QString section = SectionName(number);
    if (number < 0 || !ini.SectionExists(section))
        return QString();
    if (ini.ReadInteger(section, QStringLiteral("RecordType"), 0) != prtEntry)
        return QString();
    const int itemType = ini.ReadInteger(section, QStringLiteral("ItemType"), 0);
    const int category = ini.ReadInteger(section, QStringLiteral("Category"), 0);
    TPassGenSettings settings = PresetSettings(itemType);
    if (itemType == pitUser)
        ReadModeSettings(ini, section, category, settings);
    switch (category) {
    case pgcRandom:
        return GenerateRandomPassword(settings.RandomSettings(), random);
    case pgcTemplate:
        return GenerateFromTemplate(settings.Template, settings.CustomSymbols, random);
    case pgcDictionary: {
        TWordPool pool;
        // A row whose LoadDictionary call returns nothing adds no words, so the pool can stay
        // empty; that case is left to GenerateFromWords.
        for (const TDictionaryRow& row : settings.Dictionaries) {
            if (const auto words = LoadDictionary(DictionaryPath(row.Name, builtInDictionary), 2, 20, row.Count))
                pool.Add(*words);
        }
        return GenerateFromWords(pool, settings.WordSettings(), random);
    }
    default:
        return QString();
    }
}

} // namespace kv
