/*
 * Tests the auto-fill matching functions: URL normalisation, recognising a browser by its window
 * caption, the candidate search over a tree, and the per-item explanation. The fixture builds one
 * group with a login field and its trash, then adds records whose packed auto-fill items are
 * caption, URL or dummy items. Find flattens the search result into (record, item index) pairs so
 * a whole result can be compared at once. The explanation test rebuilds the search result from the
 * rows marked avMatched and checks that it has the same indices, in the same order, as
 * FindAutoFillCandidates.
 */
#include "core/autofill/AutoFillMatch.h"

#include "unit/TestSupport.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(AutoFillMatchTest, NormalizeUrlRemovesTheFirstSchemeAndWww) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"https://www.example.com/login", "example.com/login"},
        {"HTTP://WWW.example.com", "example.com"},
        {"example.com/?next=http://other", "example.com/?next=other"},
        {"www.a.com/www.b", "a.com/www.b"},
        {"", ""},
    };
    // Streaming the input names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeURL(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// The expectations cover different separators and a lower-case browser name.
TEST(AutoFillMatchTest, BrowsersAreKnownByTheirCaptions) {
    EXPECT_TRUE(IsBrowserCaption(QStringLiteral("Bank — Mozilla Firefox")));
    EXPECT_TRUE(IsBrowserCaption(QStringLiteral("Log in - chromium")));
    EXPECT_TRUE(IsBrowserCaption(QStringLiteral("Start - Google Chrome")));
    EXPECT_FALSE(IsBrowserCaption(QStringLiteral("Terminal")));
}

// A tree with single items and item lists, a record in the trash and items of every type.
class AutoFillCandidatesTest : public ::testing::Test {
protected:
    // The first flag marks an item as part of a list. Mail and Shop have one single item each.
    // Bank has a list of a URL mask, a caption mask and a dummy item, at indices 0, 1 and 2. Gone
    // is in the trash, with a mask that matches any caption.
    AutoFillCandidatesTest() {
        const TNodeId g = kvtest::AddTestGroup(Tree, "Web", {{"Login", ftLogin}});
        const TNodeId trash = Tree.TrashOf(g);
        Mail = Add(g, "Mail", {{false, aftWindowCaption, "Mail - Sign in", "%Login%"}});
        Bank = Add(g, "Bank",
                   {{true, aftURL, "https://*bank.example/*", "%Login%"},
                    {true, aftWindowCaption, "Bank*", "%Login%"},
                    {false, aftDummy, "bank.example/login", "%Login%"}});
        Shop = Add(g, "Shop", {{false, aftURL, "http://www.shop.example/", "%Login%"}});
        Gone = Add(trash, "Gone", {{true, aftWindowCaption, "*", "%Login%"}});
    }
    // The index -1 appends the record at the end of the container.
    TNodeId Add(TNodeId container, const QByteArray& name, const QList<TAutoFillItem>& items) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = name;
        record.AutoFill = PackAutoFillItems(items);
        return Tree.InsertNode(container, -1, record);
    }
    std::vector<std::pair<TNodeId, int>> Find(const TAutoFillTarget& target) const {
        std::vector<std::pair<TNodeId, int>> out;
        for (const TNodeWithIndex& found : FindAutoFillCandidates(Tree, target))
            out.emplace_back(found.Node, found.Index);
        return out;
    }

    TKVTree Tree;
    TNodeId Mail = kNoNode, Bank = kNoNode, Shop = kNoNode, Gone = kNoNode;
};

TEST_F(AutoFillCandidatesTest, CaptionsAndAddressesSelectTheirItemsOnly) {
    using R = std::vector<std::pair<TNodeId, int>>;
    // A window: caption items only, without regard to case or by mask; a single item is index 1.
    EXPECT_EQ(Find({QStringLiteral("mail - sign IN"), false, {}}), (R{{Mail, 1}}));
    // "Bank statement" fits the caption mask "Bank*", which is the item at index 1 of Bank's list.
    EXPECT_EQ(Find({QStringLiteral("Bank statement"), false, {}}), (R{{Bank, 1}}));
    // A browser: address items, both sides normalised; the dummy item never matches.
    EXPECT_EQ(Find({QStringLiteral("Bank — Firefox"), true, QStringLiteral("https://www.bank.example/login")}),
              (R{{Bank, 0}}));
    EXPECT_EQ(Find({QString(), true, QStringLiteral("shop.example/")}), (R{{Shop, 1}}));
    // An address that could not be read selects nothing, whatever the items say.
    EXPECT_TRUE(Find({QStringLiteral("Bank — Firefox"), true, QString()}).empty());
    // Records in the trash never match, even with a mask that takes everything.
    EXPECT_TRUE(Find({QStringLiteral("Terminal"), false, {}}).empty());
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// The explanation agrees with the search and says why each other item was left out.
TEST(AutoFillExplanationTest, VerdictsAgreeWithTheCandidates) {
    TKVTree tree;
    const TNodeId group = kvtest::AddTestGroup(tree, "Web", {{"Login", ftLogin}});
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "Bank";
    // The items are a caption at index 0, a URL mask at index 1 and a dummy at index 2, and the
    // verdicts below follow this order.
    record.AutoFill = PackAutoFillItems({{false, aftWindowCaption, "Bank", "%Login%"},
                                         {true, aftURL, "https://*bank.example/*", "%Login%"},
                                         {false, aftDummy, "bank.example", "%Login%"}});
    const TNodeId bank = tree.InsertNode(group, -1, record);
    using E = TAutoFillExplanation;
    // With a plain window, the URL item is reported as outside a browser. In a browser the caption
    // item is reported as unused instead. A browser without an address gives avNoText, and a
    // caption that fails the mask gives avDiffers.
    const struct {
        TAutoFillTarget Target;
        std::vector<E::TVerdict> Verdicts;
    } cases[] = {
        {{QStringLiteral("Bank"), false, {}}, {E::avMatched, E::avAddressOutsideBrowser, E::avNeverMatched}},
        {{QStringLiteral("Bank"), true, QStringLiteral("https://www.bank.example/login")},
         {E::avCaptionInBrowser, E::avMatched, E::avNeverMatched}},
        {{QStringLiteral("Bank"), true, QString()}, {E::avCaptionInBrowser, E::avNoText, E::avNeverMatched}},
        {{QStringLiteral("Shop"), false, {}}, {E::avDiffers, E::avAddressOutsideBrowser, E::avNeverMatched}},
    };
    for (const auto& c : cases) {
        const std::vector<E> rows = ExplainAutoFillCandidates(tree, c.Target);
        ASSERT_EQ(rows.size(), c.Verdicts.size());
        // The matched rows are collected in row order so they can be compared item by item with
        // the search result.
        TNodesArrayWithIndex matched;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Record, bank);
            EXPECT_EQ(rows[i].Verdict, c.Verdicts[i]) << i;
            if (rows[i].Verdict == E::avMatched)
                matched.push_back({rows[i].Record, rows[i].Item});
        }
        const TNodesArrayWithIndex found = FindAutoFillCandidates(tree, c.Target);
        ASSERT_EQ(found.size(), matched.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].Index, matched[i].Index);
    }
}

} // namespace
} // namespace kv
