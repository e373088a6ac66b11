/*
 * Turns the generate command's options into one function that makes a password, then calls it
 * count times and prints each result on its own line. Run first pulls every "--dictionary" pair
 * out by hand and hands the rest to TArguments. Then either --category with --account picks a
 * stored category from the account's settings file, or --mode picks one of four settings sets.
 * IntValue and TextValue read and check each option and end the command with a usage failure on a
 * bad value. Each branch captures its settings and the one shared random source in `generate`, so
 * the closing loop is the same for every mode.
 */
#include "commands/GenerateCommand.h"

#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/settings/IniFile.h"
#include "core/tools/PassGenCategories.h"
#include "core/tools/PasswordGenerator.h"

#include <QFileInfo>

#include <functional>

namespace kv::cli {

namespace {

// The first line is the command's synopsis and the rest lists each mode's options; Values drops
// the first line, and the whole text is also the failure message for stray positional arguments or
// an unknown mode.
const char kUsageText[] =
    "usage: korvex-cli generate [--count N] [--mode random|template|words|keyword] ...\n"
    "  random:   --length-from N --length-to M --letters P --digits P [--special P] [--upper P]\n"
    "            [--avoid-similar] [--avoid-repeating] [--include CHARS] [--exclude CHARS] [--custom P]\n"
    "  template: --template T [--custom-symbols S]\n"
    "  words:    --combination 0|1|2 [--delimiter D] [--case 0-3] --length-from N --length-to M\n"
    "            [--dictionary FILE ...] [--words N]\n"
    "  keyword:  --word W --key K\n"
    "  stored:   --category N --account FILE.pwd";

// Gives defaultValue when the option is absent, and the default itself is not range-checked; a
// given value must parse as an integer within [low, high], both ends included, e.g. "--count 0"
// against 1..255000 fails with "--count takes a number from 1 to 255000".
int IntValue(const TArguments& args, const QString& option, int defaultValue, int low, int high) {
    const auto value = args.Value(option);
    if (!value)
        return defaultValue;
    bool ok = false;
    const int number = value->toInt(&ok);
    if (!ok || number < low || number > high)
        Fail(esUsage, QStringLiteral("%1 takes a number from %2 to %3").arg(option).arg(low).arg(high));
    return number;
}

// An absent option gives an empty string; maxLength -1 means no limit, and the length is measured
// with CodePointLength rather than QString::size.
QString TextValue(const TArguments& args, const QString& option, int maxLength = -1) {
    const QString value = args.Value(option).value_or(QString());
    if (maxLength >= 0 && CodePointLength(value) > maxLength)
        Fail(esUsage, QStringLiteral("%1 takes at most %2 characters").arg(option).arg(maxLength));
    return value;
}

// The settings file beside the account file: its name with ".ini".
QString AccountSettingsFile(const QString& accountFile) {
    // E.g. "/data/my.account.pwd" has completeBaseName "my.account", so the result is
    // "/data/my.account.ini": only the last suffix is replaced.
    const QFileInfo info(accountFile);
    return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".ini");
}

} // namespace

// A heading line is put in place of the dropped synopsis line.
QStringList TGenerateCommand::Values() {
    // The usage text without its first line: the options of each mode.
    return QStringList{QStringLiteral("OPTIONS of each mode:")} +
           QString::fromLatin1(kUsageText).split(QLatin1Char('\n')).mid(1);
}

int TGenerateCommand::Run(const QStringList& arguments) {
    // "--dictionary" may be given several times; take every one before the common parser.
    QStringList rest;
    QStringList dictionaries;
    // The word after "--dictionary" is always taken as its value, even if it starts with "--"; a
    // trailing "--dictionary" with nothing after it is a usage failure.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--dictionary")) {
            if (i + 1 >= arguments.size())
                Fail(esUsage, QStringLiteral("--dictionary needs a value"));
            dictionaries << arguments[++i];
        } else {
            rest << arguments[i];
        }
    }
    // Every option here takes a value; "--dictionary" is not listed because the loop above has
    // already removed it.
    const QStringList valueOptions = {QStringLiteral("--count"),
                                      QStringLiteral("--mode"),
                                      QStringLiteral("--length-from"),
                                      QStringLiteral("--length-to"),
                                      QStringLiteral("--letters"),
                                      QStringLiteral("--digits"),
                                      QStringLiteral("--special"),
                                      QStringLiteral("--upper"),
                                      QStringLiteral("--include"),
                                      QStringLiteral("--exclude"),
                                      QStringLiteral("--custom"),
                                      QStringLiteral("--template"),
                                      QStringLiteral("--custom-symbols"),
                                      QStringLiteral("--combination"),
                                      QStringLiteral("--delimiter"),
                                      QStringLiteral("--case"),
                                      QStringLiteral("--words"),
                                      QStringLiteral("--word"),
                                      QStringLiteral("--key"),
                                      QStringLiteral("--category"),
                                      QStringLiteral("--account")};
    const TArguments args(rest, valueOptions, {QStringLiteral("--avoid-similar"), QStringLiteral("--avoid-repeating")});
    // generate takes no positional arguments, so any leftover word prints the usage text.
    if (!args.Positional().isEmpty())
        Fail(esUsage, QString::fromLatin1(kUsageText));
    const int count = IntValue(args, QStringLiteral("--count"), 1, 1, 255000);
    // One random source, copied into whichever lambda is built below.
    const TRandomUniform random = SecureRandomUniform();
    std::function<QString()> generate;

    // --category takes precedence: when it is present, --mode and every mode option are ignored.
    if (const auto category = args.Value(QStringLiteral("--category"))) {
        // The value is read again through IntValue only to range-check it, from 0 to kMaxNodes -
        // 1.
        const int number = IntValue(args, QStringLiteral("--category"), 0, 0, TPassGenTree::kMaxNodes - 1);
        const auto account = args.Value(QStringLiteral("--account"));
        if (!account)
            Fail(esUsage, QStringLiteral("--category needs --account FILE.pwd"));
        TYesQuestions questions;
        // Opens the account for reading, with every question answered yes; the session ends with
        // this block, before any password is made, and only the settings file is used after it.
        const TCliSession session(*account, TAccountUse::Reading(), questions);
        TIniFile ini;
        ini.Load(AccountSettingsFile(*account));
        TPassGenTree tree;
        // When the settings hold no categories, the built-in ones are stored into the in-memory
        // ini; nothing here writes the ini back to its file.
        if (!tree.Load(ini))
            tree.Store(ini); // the built-in categories, as the window would store them
        const QString dictionary = BuiltInDictionaryFile();
        // The lambda holds its own copy of the ini.
        generate = [ini, number, random, dictionary] { return GenerateForCategory(ini, number, random, dictionary); };
    } else {
        const QString mode = args.Value(QStringLiteral("--mode")).value_or(QStringLiteral("random"));
        if (mode == QLatin1String("random")) {
            TRandomPasswordSettings s;
            s.LengthFrom = IntValue(args, QStringLiteral("--length-from"), 8, 4, 255);
            // --length-to defaults to the chosen --length-from, giving a fixed length.
            s.LengthTo = IntValue(args, QStringLiteral("--length-to"), s.LengthFrom, 4, 255);
            s.LettersPer = IntValue(args, QStringLiteral("--letters"), 70, 0, 100);
            s.DigitsPer = IntValue(args, QStringLiteral("--digits"), 15, 0, 100);
            // --special defaults to the remainder, e.g. "--letters 60 --digits 30" gives 10; an
            // explicit "--special 5" there makes 95 and fails the sum check below.
            const int special = IntValue(args, QStringLiteral("--special"), 100 - s.LettersPer - s.DigitsPer, 0, 100);
            if (s.LettersPer + s.DigitsPer + special != 100)
                Fail(esUsage, QStringLiteral("--letters, --digits and --special must add up to 100"));
            s.UpperPer = IntValue(args, QStringLiteral("--upper"), 0, 0, 100);
            s.Include = TextValue(args, QStringLiteral("--include"));
            s.Exclude = TextValue(args, QStringLiteral("--exclude"));
            // The custom share defaults to 20 only when --include gives characters, and to 0
            // otherwise.
            s.CustomPer = IntValue(args, QStringLiteral("--custom"), s.Include.isEmpty() ? 0 : 20, 0, 100);
            s.AvoidSimilar = args.Flag(QStringLiteral("--avoid-similar"));
            s.AvoidRepeating = args.Flag(QStringLiteral("--avoid-repeating"));
            generate = [s, random] { return GenerateRandomPassword(s, random); };
        } else if (mode == QLatin1String("template")) {
            // The template is limited to 255 characters and is required; --custom-symbols may be
            // empty but may not contain spaces.
            const QString templ = TextValue(args, QStringLiteral("--template"), 255);
            const QString custom = TextValue(args, QStringLiteral("--custom-symbols"));
            if (templ.isEmpty())
                Fail(esUsage, QStringLiteral("--mode template needs --template T"));
            if (custom.contains(u' '))
                Fail(esUsage, QStringLiteral("--custom-symbols takes no blanks"));
            generate = [templ, custom, random] { return GenerateFromTemplate(templ, custom, random); };
        } else if (mode == QLatin1String("words")) {
            TWordPasswordSettings s;
            // Combination 0-2 defaults to wcWordWord and letter case 0-3 to wlcAsInDictionary;
            // lengths here start at 6, not 4.
            s.Combination = IntValue(args, QStringLiteral("--combination"), wcWordWord, 0, 2);
            s.Delimiter = TextValue(args, QStringLiteral("--delimiter"), 4);
            s.LetterCase = IntValue(args, QStringLiteral("--case"), wlcAsInDictionary, 0, 3);
            s.LengthFrom = IntValue(args, QStringLiteral("--length-from"), 8, 6, 255);
            s.LengthTo = IntValue(args, QStringLiteral("--length-to"), s.LengthFrom, 6, 255);
            // --words (2 to 9999, default 2000) is passed as the last argument of LoadDictionary
            // for every file.
            const int limit = IntValue(args, QStringLiteral("--words"), 2000, 2, 9999);
            // With no --dictionary, the built-in dictionary file is used.
            if (dictionaries.isEmpty())
                dictionaries << BuiltInDictionaryFile();
            // Held by shared_ptr, so every copy of the lambda uses this one pool instead of
            // copying its words.
            auto pool = std::make_shared<TWordPool>();
            for (const QString& file : dictionaries) {
                const auto words = LoadDictionary(file, 2, 20, limit);
                // Any dictionary that cannot be loaded ends the command with esFileUnusable and
                // names the file.
                if (!words)
                    Fail(esFileUnusable, QStringLiteral("cannot open the dictionary \"%1\"").arg(file));
                pool->Add(*words);
            }
            generate = [pool, s, random] { return GenerateFromWords(*pool, s, random); };
        } else if (mode == QLatin1String("keyword")) {
            const QString word = TextValue(args, QStringLiteral("--word"), 50);
            const QString key = TextValue(args, QStringLiteral("--key"), 50);
            // No random source is captured, so every round calls GenerateFromKeyword with the same
            // word and key.
            generate = [word, key] { return GenerateFromKeyword(word, key); };
        } else {
            Fail(esUsage, QString::fromLatin1(kUsageText));
        }
    }
    // Each password is printed as soon as it is made, so a failure in a later round leaves the
    // earlier lines already printed.
    for (int i = 0; i < count; ++i) {
        const QString password = generate();
        // An empty result ends the command with esRefused.
        if (password.isEmpty())
            Fail(esRefused, QStringLiteral("no password: check the settings"));
        PrintLine(password);
    }
    return esSuccess;
}

} // namespace kv::cli
