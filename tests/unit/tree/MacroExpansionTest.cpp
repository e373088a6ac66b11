#include "core/tree/MacroExpansion.h"

#include "core/tree/RecordModel.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// A web-site record: Login, Password, URL, an attached file, a PIN and an empty Notes field.
class MacroExpansionTest : public ::testing::Test {
protected:
    MacroExpansionTest() {
        FRecord.Name = "My Bank";
        SetField(0, "Login", ftLogin, "alice");
        SetField(1, "Password", ftPassword, "s3cr\xC3\xA9t"); // 6 characters, 7 bytes
        SetField(2, "URL", ftURL, "https://bank.example/%Login%");
        SetField(3, "Key file", ftFile, MakeAttachmentValue("key.pem", "\x01\x02\x03"));
        SetField(4, "PIN", ftAdditionalPassword, "1234");
        SetField(5, "Notes", ftText, "");
        SetField(6,
                 "Gr\xC3\xB6\xC3\x9F"
                 "e",
                 ftText, "XL");
    }
    void SetField(int index, const char* name, std::uint8_t type, const QByteArray& value) {
        FRecord.Fields[index] = {QByteArray(name), type, value};
    }
    TMacroRecord FRecord;
};

TEST_F(MacroExpansionTest, ReplacesRecordNameAndFieldMacrosWithoutRegardToCase) {
    struct Case {
        const char* text;
        bool mask;
        const char* expected;
    };
    const Case cases[] = {
        {"%Login%", false, "alice"},
        {"http://x/?u=%LOGIN%&p=%password%", false, "http://x/?u=alice&p=s3cr\xC3\xA9t"},
        {"%record NAME% - %Record Name%", false, "My Bank - My Bank"},
        {"%Password% %PIN% %Login%", true, "****** **** alice"},
        {"%Password%", false, "s3cr\xC3\xA9t"},
        {"file: %Key file%", false, "file: key.pem"},
        {"%GR\xC3\x96\xC3\x9F"
         "E%",
         false, "XL"},
        // no such field, or a field without a value: the macro stays
        {"%Notes%|%Nope%|%Login", false, "%Notes%|%Nope%|%Login"},
        // a lone "%" before a macro still lets the macro be found
        {"100% %Login%", false, "100% alice"},
        {"%%Login%%", false, "%alice%"},
        {"no macros", false, "no macros"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandMacros(QByteArray(c.text), FRecord, c.mask), QByteArray(c.expected)) << c.text;
}

TEST_F(MacroExpansionTest, SubstitutedTextIsNeverExpandedAgain) {
    // The URL value itself holds "%Login%": expanding "%URL%" hands it out unchanged.
    EXPECT_EQ(ExpandMacros("%URL%", FRecord), QByteArray("https://bank.example/%Login%"));
    SetField(0, "Login", ftLogin, "%Password%");
    FRecord.Name = "%Login%";
    EXPECT_EQ(ExpandMacros("%Record name%/%Login%/%Password%", FRecord),
              QByteArray("%Login%/%Password%/s3cr\xC3\xA9t"));
}

TEST_F(MacroExpansionTest, EmptyFieldNamesAreSkipped) {
    // A value in a slot without a name must not turn "%%" into that value.
    SetField(7, "", ftText, "hidden");
    EXPECT_EQ(ExpandMacros("50%% off", FRecord), QByteArray("50%% off"));
    EXPECT_EQ(ExpandMacros("%%", FRecord), QByteArray("%%"));
}

TEST_F(MacroExpansionTest, RecordNameComesBeforeAFieldOfTheSameName) {
    SetField(8, "Record Name", ftText, "field value");
    EXPECT_EQ(ExpandMacros("%RECORD NAME%", FRecord), QByteArray("My Bank"));
}

TEST_F(MacroExpansionTest, FileValuesWithoutMarkerAndMaskingOfOtherTypes) {
    const TMacroRecord::TField plainFile{"F", ftFile, "just-a-name.txt"};
    EXPECT_EQ(MacroValue(plainFile, false), QByteArray("just-a-name.txt"));
    const TMacroRecord::TField login{"L", ftLogin, "bob"};
    EXPECT_EQ(MacroValue(login, true), QByteArray("bob")) << "only password types are masked";
}

} // namespace
} // namespace kv
