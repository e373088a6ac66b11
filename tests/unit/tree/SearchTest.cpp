/*
 * Exercises the tree search layer against one small tree that each test builds anew: TTreeSearch's
 * Find with its resume position, matching modes and filters, then AdvancedSearch, quick search,
 * the text matcher on its own and the saved search settings. The fixture inserts every node in
 * pre-order, so every expected list below is in pre-order: Web, Alpha, Data, Beta, Gamma, Trash,
 * Deleted, Mail, Delta, Trash. FindAll drives Find and then repeated Find next the way the find
 * dialog does. Each call takes the previous result's item as its start.
 */
#include "core/tree/Search.h"

#include "core/settings/IniFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// The "now" handed to every search, in the same day units as LastChanged. Gamma changed at 44100
// with a period of 30, so it expired at 44130, well before this. Alpha, with period 0, is passed
// over by the expiry filter.
constexpr double kNow = 45000.5;

// Two groups:
//   Web (Login, Password, URL, E-mail, PIN)
//     Alpha           values: alice / Secret1 / https://alpha.example / - / 0000; comment "my notes"
//     Data (folder)   comment "old bank"
//       Beta          values: bob / FooBar / - / - / foo2
//       Gamma         values: xfoo / - / - / - / -; expired
//     Trash
//       Deleted       values: foo-gone
//   Mail (Address, Secret)
//     Delta           values: delta@example.org / sesame
//     Trash
class SearchTest : public ::testing::Test {
protected:
    // The order of these calls fixes the pre-order that the expected results rely on. Each insert
    // passes row -1, and the tests expect each node to land after its earlier siblings.
    SearchTest() {
        // Field names and their types are paired by index. PIN is an additional password, and the
        // field-name tests rely on E-mail being the fourth field.
        Web = AddGroup("Web", {"Login", "Password", "URL", "E-mail", "PIN"},
                       {ftLogin, ftPassword, ftURL, ftEmail, ftAdditionalPassword});
        Alpha = AddRecord(Web, "Alpha", {"alice", "Secret1", "https://alpha.example", "", "0000"}, 44000);
        SetComment(Alpha, "my notes");
        DataFolder = AddFolder(Web, "Data", "old bank");
        Beta = AddRecord(DataFolder, "Beta", {"bob", "FooBar", "", "", "foo2"}, 44990);
        // Only Gamma's first field is filled, and its expire period is 30 days.
        Gamma = AddRecord(DataFolder, "Gamma", {"xfoo"}, 44100, 30);
        // The trash is made by AddTrash, not InsertNode. Find still searches its contents, as the
        // "e" walk reaching Deleted shows.
        WebTrash = Tree.AddTrash(Web, "Trash");
        Deleted = AddRecord(WebTrash, "Deleted", {"foo-gone"}, 44000);
        Mail = AddGroup("Mail", {"Address", "Secret"}, {ftEmail, ftPassword});
        Delta = AddRecord(Mail, "Delta", {"delta@example.org", "sesame"}, 44500);
        MailTrash = Tree.AddTrash(Mail, "Trash");
    }

    // types is indexed alongside fields, so it must hold at least as many entries as fields.
    TNodeId AddGroup(const char* name, std::vector<const char*> fields, std::vector<std::uint8_t> types) {
        TPasswordEntry entry;
        entry.Kind = nkGroup;
        entry.Name = name;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            entry.Fields[i] = fields[i];
            entry.FieldTypes[i] = types[i];
        }
        // A kNoNode parent makes the group a top-level item.
        return Tree.InsertNode(kNoNode, -1, entry);
    }
    TNodeId AddFolder(TNodeId parent, const char* name, const char* comment) {
        TPasswordEntry entry;
        entry.Kind = nkFolder;
        entry.Name = name;
        entry.Comment = comment;
        return Tree.InsertNode(parent, -1, entry);
    }
    // Values fill fields from index 0 and the rest stay empty. That is why no record holds a value
    // in E-mail.
    TNodeId AddRecord(TNodeId parent, const char* name, std::vector<const char*> values, double lastChanged,
                      std::uint16_t expirePeriod = 0) {
        TPasswordEntry entry;
        entry.Kind = nkRecord;
        entry.Name = name;
        for (std::size_t i = 0; i < values.size(); ++i)
            entry.Fields[i] = values[i];
        entry.LastChanged = lastChanged;
        entry.ExpirePeriod = expirePeriod;
        return Tree.InsertNode(parent, -1, entry);
    }
    void SetComment(TNodeId id, const char* comment) { Tree.SetComment(id, comment); }

    // With only the text and FromStart set, Find returns the first match in tree order, which the
    // single-result tests expect.
    static TTreeViewSearchOptions Options(const char* text) {
        TTreeViewSearchOptions options;
        options.Text = text;
        options.FromStart = true;
        return options;
    }

    // Every (item, field name) that "Find..." and then "Find next" visit, focusing each result.
    std::vector<std::pair<TNodeId, QByteArray>> FindAll(const char* text, const TFindDialogSettings& settings) {
        // Each pair is the matched item and the field name. An empty field name means the item's
        // name or comment matched.
        std::vector<std::pair<TNodeId, QByteArray>> found;
        TTreeSearch search(Tree);
        // FindOptions builds the first search from the dialog settings. FindNextOptions continues
        // after the item and field of the previous hit.
        TFindResult result = search.Find(FindOptions(text, settings), kNow);
        // The cap of fifty ends the loop if Find next keeps returning hits, so a looping search
        // fails the test instead of hanging it.
        while (result.Found() && found.size() < 50) {
            found.emplace_back(result.Item, result.FieldName);
            result = search.Find(FindNextOptions(text, settings, result.Item), kNow);
        }
        return found;
    }

    TKVTree Tree;
    TNodeId Web, Alpha, DataFolder, Beta, Gamma, WebTrash, Deleted, Mail, Delta, MailTrash;
};

using TFound = std::vector<std::pair<TNodeId, QByteArray>>;

TEST_F(SearchTest, FindNextResumesAfterTheMatchingFieldThenTakesLaterRecordsFromTheirFirstField) {
    TFindDialogSettings values;
    // With names and field names off, only field values count. Delta's values hold no "foo", so
    // the walk ends after the trash record.
    values.InNames = false;
    values.InFieldNames = false;
    // Beta's field 1 ("FooBar", other case), its field 4, Gamma's field 0, then the trash.
    EXPECT_EQ(FindAll("FOO", values),
              (TFound{{Beta, "Password"}, {Beta, "PIN"}, {Gamma, "Login"}, {Deleted, "Login"}}));
}

TEST_F(SearchTest, NamesFieldsAndCommentsTakeTheirTurnsAndEveryMatchComesOnce) {
    // Per item: the name (not the focused item's), the fields that hold a value (name or value),
    // then the comment; a match in a comment moves the next walk to the following item.
    EXPECT_EQ(FindAll("e", TFindDialogSettings{}), (TFound{{Web, ""},
                                                           {Alpha, "Login"},    // "alice"
                                                           {Alpha, "Password"}, // "Secret1"
                                                           {Alpha, "URL"},      // "...example"
                                                           {Alpha, ""},         // comment "my notes"
                                                           {Beta, ""},
                                                           {Deleted, ""}, // trash contents too
                                                           {Deleted, "Login"},
                                                           {Delta, ""},
                                                           {Delta, "Address"}, // field names
                                                           {Delta, "Secret"}}));
}

TEST_F(SearchTest, ResumePositionFollowsTheLastMatch) {
    TTreeSearch search(Tree);
    TTreeViewSearchOptions options = Options("notes");
    options.KeepPosition = true;
    TFindResult result = search.Find(options, kNow);
    EXPECT_EQ(result.Item, Alpha);
    EXPECT_TRUE(result.FieldName.isEmpty());
    // ResumePosition encodes where the match fell: -2 is a comment, -1 a name, and any other value
    // is the field index.
    EXPECT_EQ(search.ResumePosition(), -2) << "a comment";

    // After a comment the next walk begins with the following item, whose name may match.
    options = Options("Data");
    options.FromStart = false;
    options.KeepPosition = true;
    options.StartItem = Alpha;
    EXPECT_EQ(search.Find(options, kNow).Item, DataFolder);
    // The Data folder matched by its name.
    EXPECT_EQ(search.ResumePosition(), -1);

    options = Options("sesame");
    result = search.Find(options, kNow);
    EXPECT_EQ(result.Item, Delta);
    EXPECT_EQ(result.FieldName, QByteArray("Secret"));
    // Secret is field 1 of Mail's fields.
    EXPECT_EQ(search.ResumePosition(), 1);

    // Without KeepPosition the same record is searched again from its first field.
    options.FromStart = false;
    options.StartItem = Delta;
    options.KeepPosition = false;
    // Field 1 of Delta is searched again here because the position is not kept.
    EXPECT_EQ(search.Find(options, kNow).Item, Delta);
    options.KeepPosition = true;
    // Delta has only two fields, and no later item holds "sesame", so resuming after field 1 finds
    // nothing.
    EXPECT_FALSE(search.Find(options, kNow).Found());
}

TEST_F(SearchTest, TheStartItemsNameCountsOnlyFromTheStart) {
    TTreeSearch search(Tree);
    TTreeViewSearchOptions options = Options("alpha");
    options.InFieldValues = false;
    options.InFieldNames = false;
    // StartItem is Alpha itself. With FromStart set, its own name is checked first.
    options.StartItem = Alpha;
    EXPECT_EQ(search.Find(options, kNow).Item, Alpha);
    options.FromStart = false;
    EXPECT_FALSE(search.Find(options, kNow).Found()) << "repeating Find next moves on";
}

TEST_F(SearchTest, FieldNamesMatchOnlyWhereTheRecordHoldsAValue) {
    TTreeSearch search(Tree);
    TTreeViewSearchOptions options = Options("e-mail");
    options.InNames = false;
    options.InFieldValues = false;
    // Mail's Address field is also an e-mail type, but only the field name counts here, and it is
    // "Address".
    EXPECT_FALSE(search.Find(options, kNow).Found()) << "no record fills in E-mail";
    options.Text = "PIN";
    // Alpha's "0000" and Beta's "foo2" both fill PIN. Alpha comes first in tree order.
    const TFindResult result = search.Find(options, kNow);
    EXPECT_EQ(result.Item, Alpha);
    EXPECT_EQ(result.FieldName, QByteArray("PIN"));
}

TEST_F(SearchTest, MatchingModes) {
    struct Row {
        const char* text;
        bool wildcards;
        bool whole;
        TNodeId expected;
    };
    // "*ta" and "d?ta" also fit Beta and Delta, but Data comes first. "ALPHA" as a whole string
    // shows that whole-string matching still ignores case.
    const Row rows[] = {
        {"a*", true, false, Alpha}, // not "Data"
        {"*ta", true, false, DataFolder}, {"d?ta", true, false, DataFolder}, {"[b-c]eta", true, false, Beta},
        {"alph", false, false, Alpha},    {"alph", false, true, kNoNode},    {"ALPHA", false, true, Alpha},
        {"lph*", true, false, kNoNode}, // a mask covers the whole name
    };
    for (const Row& row : rows) {
        // A fresh search per row keeps one row's resume position out of the next.
        TTreeSearch search(Tree);
        TTreeViewSearchOptions options = Options(row.text);
        options.InFieldNames = false;
        options.InFieldValues = false;
        options.UseWildcards = row.wildcards;
        options.WholeString = row.whole;
        EXPECT_EQ(search.Find(options, kNow).Item, row.expected) << row.text;
    }
}

TEST_F(SearchTest, FiltersForExpiredAndChangedRecords) {
    TTreeSearch search(Tree);
    // A "*" mask with wildcards matches every name, so only the filter decides the result.
    TTreeViewSearchOptions options = Options("*");
    options.UseWildcards = true;
    options.OnlyExpired = true;
    EXPECT_EQ(search.Find(options, kNow).Item, Gamma);

    // Groups and folders have no LastChanged, so a date filter leaves records only.
    options.OnlyExpired = false;
    // Beta (44990) and Delta (44500) changed after 44400. Alpha and Deleted (44000) and Gamma
    // (44100) did not.
    options.ChangedAfter = 44400;
    std::vector<TNodeId> found;
    for (TFindResult r = search.Find(options, kNow); r.Found(); r = search.Find(options, kNow)) {
        found.push_back(r.Item);
        // Setting the next node as the start, with FromStart still set, begins each Find just past
        // the previous hit.
        options.StartItem = Tree.NextPreOrder(r.Item);
        // After the last node NextPreOrder gives kNoNode, and the walk stops.
        if (options.StartItem == kNoNode)
            break;
    }
    EXPECT_EQ(found, (std::vector<TNodeId>{Beta, Delta}));
}

TEST_F(SearchTest, EndItemBoundsTheWalk) {
    TTreeSearch search(Tree);
    TTreeViewSearchOptions options = Options("sesame");
    // Delta lies before Mail's trash, so it is reached.
    options.EndItem = MailTrash;
    EXPECT_EQ(search.Find(options, kNow).Item, Delta);
    // With Mail as the end, the walk stops before Mail's records.
    options.EndItem = Mail;
    EXPECT_FALSE(search.Find(options, kNow).Found());
}

TEST_F(SearchTest, AdvancedSearchListsEveryMatchOnceInTreeOrder) {
    TAdvancedSearchSettings settings;
    // The date is set, but the date check stays off by default, so it filters nothing yet.
    settings.CreationDate = QDate(2020, 1, 1);
    // Beta matches in two fields yet is listed once.
    TAdvancedSearchResult result = AdvancedSearch(Tree, "*foo*", settings, kNoNode, kNow);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_EQ(result.Items, (std::vector<TNodeId>{Beta, Gamma, Deleted}));

    // The current group stops at its last child, the trash, without the trash's contents.
    settings.EntireAccount = false;
    // Outside EntireAccount the walk starts at the current item, not at its group. Here it starts
    // at DataFolder, so Web and Alpha are not included.
    result = AdvancedSearch(Tree, "*", settings, DataFolder, kNow);
    EXPECT_EQ(result.Items, (std::vector<TNodeId>{DataFolder, Beta, Gamma, WebTrash}));
    result = AdvancedSearch(Tree, "*", settings, kNoNode, kNow);
    // With no current item, and without EntireAccount, there is nothing to search, so the result
    // reports that instead of an error.
    EXPECT_TRUE(result.NoItemSelected);
    EXPECT_TRUE(result.Items.empty());
    // Started inside the trash, the walk still ends with the group.
    result = AdvancedSearch(Tree, "*", settings, Deleted, kNow);
    EXPECT_EQ(result.Items, (std::vector<TNodeId>{Deleted}));

    // Records changed after 1 January 2023 (day 44927): Beta only.
    settings.EntireAccount = true;
    settings.EnableChangeDateCheck = true;
    settings.CreationDate = QDate(2023, 1, 1);
    // Of the records, only Beta changed after day 44927, at 44990. Delta, at 44500, is earlier.
    EXPECT_EQ(AdvancedSearch(Tree, "*", settings, kNoNode, kNow).Items, (std::vector<TNodeId>{Beta}));
}

TEST_F(SearchTest, AMalformedMaskEndsTheSearchWithAnErrorAtItsFirstComparison) {
    const TAdvancedSearchSettings settings;
    // The bracket in this mask is never closed, and the error message quotes the mask.
    const TAdvancedSearchResult result = AdvancedSearch(Tree, "Al[pha", settings, kNoNode, kNow);
    EXPECT_TRUE(result.Items.empty());
    EXPECT_TRUE(result.Error.contains(QStringLiteral("Al[pha"))) << result.Error.toStdString();

    TKVTree empty;
    // The mask is only checked when a name is compared. An empty tree therefore reports no error.
    EXPECT_TRUE(AdvancedSearch(empty, "Al[pha", settings, kNoNode, kNow).Error.isEmpty()) << "nothing compared";
}

TEST_F(SearchTest, QuickSearchWrapsButUpAndDownDoNot) {
    // From Delta onward no name matches "al", so qswWrap carries the search around to Alpha at the
    // top. qswForward stops at the end instead.
    EXPECT_EQ(QuickSearchFind(Tree, Delta, "al", qswWrap), Alpha) << "wraps from the last item to the first";
    EXPECT_EQ(QuickSearchFind(Tree, Delta, "al", qswForward), kNoNode);
    EXPECT_EQ(QuickSearchFind(Tree, Alpha, "ZZ", qswWrap), kNoNode);
    // Searching back from Beta, Data is the first name that matches. The search does not start
    // with Beta itself.
    EXPECT_EQ(QuickSearchFind(Tree, Beta, "d", qswBackward), DataFolder);
    EXPECT_EQ(QuickSearchFind(Tree, Beta, "D", qswForward), Deleted);
    EXPECT_EQ(QuickSearchFind(Tree, Beta, "m", qswBackward), kNoNode);

    TQuickSearch quick(Tree, Beta);
    // TextChanged keeps the item that was open, Beta, as its base. "d" forward from it reaches
    // Deleted. "da" has no match after Beta and wraps round to Data.
    EXPECT_EQ(quick.TextChanged("d"), Deleted);
    EXPECT_EQ(quick.TextChanged("da"), DataFolder) << "wrapped around";
    EXPECT_EQ(quick.TextChanged("dx"), Beta) << "no match: the start item";
    quick.TextChanged("d");
    // Up and Down step between matches of the current text "d", skipping Beta, Gamma and Trash,
    // and they do not wrap.
    EXPECT_EQ(quick.Down(Deleted), Delta);
    EXPECT_EQ(quick.Down(Delta), Delta) << "Down stops at the end";
    EXPECT_EQ(quick.Up(Delta), Deleted);
    EXPECT_EQ(quick.Up(Deleted), DataFolder);
    EXPECT_EQ(quick.Up(DataFolder), DataFolder) << "Up stops at the top";
    // Opened still reports the item the quick search began from.
    EXPECT_EQ(quick.Opened(), Beta);
}

TEST_F(SearchTest, PreviousPreOrderIsTheReverseOfNextPreOrder) {
    std::vector<TNodeId> forward;
    for (TNodeId id = Tree.NextPreOrder(kNoNode); id != kNoNode; id = Tree.NextPreOrder(id))
        forward.push_back(id);
    std::vector<TNodeId> backward;
    // PreviousPreOrder from kNoNode starts at the last node. Inserting each node at the front
    // should rebuild the forward order.
    for (TNodeId id = PreviousPreOrder(Tree, kNoNode); id != kNoNode; id = PreviousPreOrder(Tree, id))
        backward.insert(backward.begin(), id);
    EXPECT_EQ(forward, backward);
}

TEST(SearchTextMatcherTest, PlainTextWithoutRegardToCaseInAsciiAndOtherTexts) {
    struct Case {
        const char* search;
        bool whole;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"foo", false, "xFoOy", true},
        {"foo", false, "xfo", false},
        {"foo", false, "fofoo", true},
        {"foo", false, "\xC3\xA9 foo", true},          // a character outside ASCII before the match
        {"\xC3\xA4rger", false, "\xC3\x84RGER", true}, // other letter case outside ASCII
        {"\xC3\xA9", false, "e", false},
        {"", false, "anything", true},
        {"foo", true, "FOO", true},
        {"foo", true, "FOOD", false},
        {"f\xC3\xBC", true, "F\xC3\x9C", true},
        {"STRASSE", true,
         "Stra\xC3\x9F"
         "e",
         true}, // full upper-case mapping
        // texts longer than a word of eight bytes: matches across, inside and after the words
        {"needle", false, "haystack-NEEDLE-haystack", true},
        {"needle", false, "0123456needle", true},
        {"needle", false, "01234567890123456789neEDLe", true},
        {"needle", false, "01234567890123456789needl", false},
        {"s\xC4\xB1n", false, "long ascii text then SIN", true},
        {"sin", false, "long ascii text then s\xC4\xB1n", true}, // dotless i is upper-cased to I
        {"needle", false, "01234567 \xC3\xA9 needle", true},
        // only letters fold: "[" and "{", "@" and "`" differ in the same bit as a letter's cases
        {"[x]", false, "01234567{x}89", false},
        {"@home", false, "01234567`home89", false},
        {"@home", false, "01234567@HOME89", true},
    };
    // Each case builds its own matcher, so no state is carried from one case to the next.
    for (const Case& c : cases)
        EXPECT_EQ(TSearchTextMatcher(c.search, false, c.whole).Matches(c.text), c.matches)
            << c.search << " / " << c.text;
}

TEST(SearchSettingsTest, LoadDefaultsAndRoundTrip) {
    TIniFile ini;
    TFindDialogSettings find;
    // An empty ini file yields the defaults: search in all three places, not whole string only.
    find.Load(ini);
    EXPECT_TRUE(find.InNames && find.InFieldNames && find.InFieldValues);
    EXPECT_FALSE(find.WholeString);
    TAdvancedSearchSettings advanced;
    // When nothing is stored, the creation date falls back to the date passed in.
    advanced.Load(ini, QDate(2024, 5, 6));
    EXPECT_TRUE(advanced.EntireAccount && advanced.InNames && advanced.InFieldNames && advanced.InFieldValues);
    EXPECT_FALSE(advanced.RecordIsExpired || advanced.EnableChangeDateCheck);
    EXPECT_EQ(advanced.CreationDate, QDate(2024, 5, 6));

    // The aggregate order is InNames, InFieldNames, InFieldValues, WholeString, as the saved keys
    // below confirm.
    find = {false, true, false, true};
    // One place to search is enough for CanSearch.
    EXPECT_TRUE(find.CanSearch());
    find.Save(ini);
    // The advanced settings follow the order EntireAccount, InNames, InFieldNames, InFieldValues,
    // RecordIsExpired, EnableChangeDateCheck, then the date.
    advanced = {false, false, true, false, true, true, QDate(2010, 2, 3)};
    advanced.Save(ini);
    // Flags are written as 0 or 1 and the date as year-month-day. A blank line separates the two
    // sections.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[Search]\nSearchInGroupsFolderRecordsNames=0\nSearchInFieldNames=1\n"
                                        "SearchInFieldValues=0\nWholeStringOnly=1\n\n"
                                        "[AdvancedSearch]\nSearchEntireAccount=0\n"
                                        "SearchInGroupsFolderRecordsNames=0\nSearchInFieldNames=1\n"
                                        "SearchInFieldValues=0\nRecordIsExpired=1\nEnableChangeDateCheck=1\n"
                                        "CreationDate=2010-02-03\n"));
    TFindDialogSettings findBack;
    findBack.Load(ini);
    EXPECT_EQ(findBack.InFieldNames, true);
    EXPECT_EQ(findBack.WholeString, true);
    EXPECT_FALSE(findBack.InNames);
    TAdvancedSearchSettings advancedBack;
    advancedBack.Load(ini, QDate(2024, 5, 6));
    // A stored date overrides the fallback passed to Load.
    EXPECT_EQ(advancedBack.CreationDate, QDate(2010, 2, 3));
    EXPECT_TRUE(advancedBack.RecordIsExpired);
    EXPECT_FALSE(advancedBack.EntireAccount);
    // WholeString alone is not a place to search, so CanSearch refuses it.
    EXPECT_FALSE((TFindDialogSettings{false, false, false, true}.CanSearch()));
}

} // namespace
} // namespace kv
