#include "core/autofill/ClipboardValues.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TMacroRecord Record() {
    TMacroRecord record;
    record.Name = "Mail";
    const std::pair<const char*, TFieldType> fields[] = {
        {"Login", ftLogin}, {"Password", ftPassword}, {"URL", ftURL},  {"Run", ftCommandLine},
        {"Mail", ftEmail},  {"File", ftFile},         {"Note", ftText}};
    for (int i = 0; i < int(std::size(fields)); ++i) {
        record.Fields[i].Name = fields[i].first;
        record.Fields[i].Type = fields[i].second;
    }
    record.Fields[0].Value = "joe";
    record.Fields[1].Value = "p a'ss";
    record.Fields[2].Value = "https://x.example/?u=%Login%&p=%Password%";
    record.Fields[3].Value = "/usr/bin/tool --user %Login% --pass=%Password% 'two words'";
    record.Fields[4].Value = "joe@x.example?bcc=eve@y.example&subject=hi";
    record.Fields[5].Value = MakeAttachmentValue("report.pdf", "abc");
    record.Fields[6].Value = "%Password%";
    return record;
}

TEST(ClipboardValuesTest, ShownValuesMaskPasswordsAlsoInsideExpansions) {
    const TMacroRecord record = Record();
    const TMaskingOptions hidden{true, false, {}};
    const TMaskingOptions shown{false, false, {}};
    const TMaskingOptions random{true, true, [] { return 7; }};
    struct TCase {
        int Field;
        const TMaskingOptions* Masking;
        QString Expected;
    };
    const TCase cases[] = {
        {1, &hidden, QStringLiteral("******")},
        {1, &random, QStringLiteral("*******")},
        {1, &shown, QStringLiteral("p a'ss")},
        {2, &hidden, QStringLiteral("https://x.example/?u=joe&p=******")},
        {2, &shown, QStringLiteral("https://x.example/?u=joe&p=p a'ss")},
        {5, &hidden, QStringLiteral("report.pdf")},
        {6, &hidden, QStringLiteral("%Password%")}, // text fields are not expanded
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShownFieldValue(record, c.Field, *c.Masking), c.Expected) << c.Field;
    EXPECT_EQ(UsedFieldValue(record, 2), QStringLiteral("https://x.example/?u=joe&p=p a'ss"));
    EXPECT_EQ(UsedFieldValue(record, 5), QStringLiteral("report.pdf"));
}

TEST(ClipboardValuesTest, SplitCommandLineQuotesLikeAShellWithoutExpanding) {
    struct TCase {
        QString Line;
        std::optional<QStringList> Expected;
    };
    const TCase cases[] = {
        {QStringLiteral("  prog  a   b "), QStringList{"prog", "a", "b"}},
        {QStringLiteral("prog 'a b' \"c d\" e\\ f"), QStringList{"prog", "a b", "c d", "e f"}},
        {QStringLiteral("prog \"a \\\"q\\\" \\n\" ''"), QStringList{"prog", "a \"q\" \\n", ""}},
        {QStringLiteral("prog $(rm -rf x); echo `id` | cat"),
         QStringList{"prog", "$(rm", "-rf", "x);", "echo", "`id`", "|", "cat"}},
        {QStringLiteral("prog 'open"), std::nullopt},
        {QString(), QStringList{}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line.toStdString();
}

TEST(ClipboardValuesTest, CommandLineExpandsMacrosInsideEachArgument) {
    TMacroRecord record = Record();
    const std::optional<TCommandLine> command = CommandLineOf(record, 3);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Program, QStringLiteral("/usr/bin/tool"));
    EXPECT_EQ(command->Arguments, (QStringList{"--user", "joe", "--pass=p a'ss", "two words"}))
        << "a password with a blank and a quote stays one argument";

    record.Fields[3].Value = "%Login%; rm -rf ~";
    record.Fields[0].Value = "x'; touch /tmp/y; '";
    const std::optional<TCommandLine> injected = CommandLineOf(record, 3);
    ASSERT_TRUE(injected);
    EXPECT_EQ(injected->Program, QStringLiteral("x'; touch /tmp/y; ';"));
    EXPECT_EQ(injected->Arguments, (QStringList{"rm", "-rf", "~"}));

    record.Fields[3].Value = "'unterminated";
    EXPECT_FALSE(CommandLineOf(record, 3));
    record.Fields[3].Value = "   ";
    EXPECT_FALSE(CommandLineOf(record, 3));
}

TEST(ClipboardValuesTest, MailtoEncodesEverythingThatCouldAddHeaders) {
    struct TCase {
        QString Address;
        QString Expected;
    };
    const TCase cases[] = {
        {QStringLiteral("joe@x.example"), QStringLiteral("mailto:joe@x.example")},
        {QStringLiteral("a b@x"), QStringLiteral("mailto:a%20b@x")},
        {QStringLiteral("joe@x?bcc=eve@y&subject=hi#f"),
         QStringLiteral("mailto:joe@x%3Fbcc%3Deve@y%26subject%3Dhi%23f")},
        {QStringLiteral("100%@x\r\nBcc: e"), QStringLiteral("mailto:100%25@x%0D%0ABcc:%20e")},
        {QStringLiteral("jörg@x"), QStringLiteral("mailto:j%C3%B6rg@x")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MailtoUrl(c.Address), c.Expected) << c.Address.toStdString();
}

TEST(ClipboardValuesTest, AttachmentSaveNameKeepsTheLastPathComponentOnly) {
    const std::pair<QByteArray, QString> cases[] = {
        {"report.pdf", QStringLiteral("report.pdf")},
        {"../../.ssh/authorized_keys", QStringLiteral("authorized_keys")},
        {"/etc/passwd", QStringLiteral("passwd")},
        {"C:\\dir\\x.txt", QStringLiteral("x.txt")},
        {"..", QString()},
        {"", QString()},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(AttachmentSaveName(stored), expected) << stored.constData();
}

} // namespace
} // namespace kv
