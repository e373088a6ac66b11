/*
 * Checks that SavePositions and RestorePositions keep the positions of a form, its panels and a
 * list of integers in a separate ini section for each screen size, named form-WIDTHxHEIGHT. It
 * also checks that saving replaces the whole section, that a missing or non-numeric entry leaves
 * the form incomplete, and that a read-only store writes nothing.
 */
#include "core/settings/PositionStore.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(PositionStoreTest, EachScreenSizeKeepsItsOwnPositions) {
    TIniFile ini;
    ASSERT_TRUE(SavePositions(ini, false, QStringLiteral("frmMain"), 1024, 768, {10, 20, 800, 600},
                              {{QStringLiteral("pnlTree"), {0, 0, 250, 560}}}, {120, 300}));
    ASSERT_TRUE(SavePositions(ini, false, QStringLiteral("frmMain"), 1920, 1080, {100, 50, 1200, 900}));
    // Keys come out in writing order: the form's Top, Left, Width and Height, then the same four
    // for each part, then the values as _Value1, _Value2 and so on.
    EXPECT_EQ(ini.Keys(QStringLiteral("frmMain-1024x768")),
              QStringList({"frmMain.Top", "frmMain.Left", "frmMain.Width", "frmMain.Height", "pnlTree.Top",
                           "pnlTree.Left", "pnlTree.Width", "pnlTree.Height", "_Value1", "_Value2"}));

    const TRestoredPositions small =
        RestorePositions(ini, QStringLiteral("frmMain"), 1024, 768, {QStringLiteral("pnlTree")}, {1, 2, 3});
    EXPECT_TRUE(small.FormComplete);
    EXPECT_EQ(small.Form, (TBounds{10, 20, 800, 600}));
    ASSERT_EQ(small.Parts.size(), 1);
    EXPECT_EQ(small.Parts[0].Bounds, (TBounds{0, 0, 250, 560}));
    // Three values are asked for but only two were stored, so the third keeps the caller's 3.
    EXPECT_EQ(small.Values, QList<int>({120, 300, 3})) << "a value not stored keeps the caller's";

    const TRestoredPositions large =
        RestorePositions(ini, QStringLiteral("frmMain"), 1920, 1080, {QStringLiteral("pnlTree")}, {7});
    EXPECT_TRUE(large.FormComplete);
    EXPECT_EQ(large.Form, (TBounds{100, 50, 1200, 900}));
    // pnlTree was saved only for 1024x768, so at 1920x1080 each of its four bounds comes back as
    // -1.
    EXPECT_EQ(large.Parts[0].Bounds, (TBounds{-1, -1, -1, -1}));
    EXPECT_EQ(large.Values, QList<int>({7}));

    // A screen size never seen: the window is centred.
    const TRestoredPositions other = RestorePositions(ini, QStringLiteral("frmMain"), 1280, 1024);
    EXPECT_FALSE(other.FormComplete);
    // With no section at all, every form field is -9999 rather than the -1 used for a missing
    // part.
    EXPECT_EQ(other.Form, (TBounds{-9999, -9999, -9999, -9999}));
}

TEST(PositionStoreTest, StoringErasesTheSectionAndAMissingValueMeansCentred) {
    TIniFile ini = TIniFile::FromBytes("[frmEdit-800x600]\nfrmEdit.Top=1\nfrmEdit.Left=2\nfrmEdit.Width=3\n"
                                       "frmEdit.Height=4\nold.Top=5\n_Value3=9\n"
                                       "[frmLogin-800x600]\nfrmLogin.Top=1\nfrmLogin.Left=2\nfrmLogin.Width=x\n"
                                       "frmLogin.Height=4\n");
    ASSERT_TRUE(SavePositions(ini, false, QStringLiteral("frmEdit"), 800, 600, {5, 6, 7, 8}));
    // The old section held seven keys, among them old.Top and _Value3; only the four new form keys
    // remain, so saving rewrites the section instead of merging into it.
    EXPECT_EQ(ini.Keys(QStringLiteral("frmEdit-800x600")).size(), 4);
    EXPECT_FALSE(RestorePositions(ini, QStringLiteral("frmLogin"), 800, 600).FormComplete)
        << "a value that is not a number counts as missing";
}

TEST(PositionStoreTest, ReadOnlyStoresNothing) {
    TIniFile ini;
    EXPECT_FALSE(SavePositions(ini, true, QStringLiteral("frmMain"), 1024, 768, {1, 2, 3, 4}));
    EXPECT_TRUE(ini.Sections().isEmpty());
}

} // namespace
} // namespace kv
