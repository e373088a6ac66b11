/*
 * Runs TPluginHost against a folder of test plug-in libraries and checks what a method or file
 * name may load. Listing and TestPlugin run a full encrypt and decrypt round trip and unload the
 * library afterwards, while raw encrypt and decrypt calls load by method name, matched to a file
 * regardless of case, and report failures as EStorageError messages that the tests compare word
 * for word. SealAndEncrypt and DecryptAndCheck wrap the raw calls with an optional check value
 * tied to the password. Whether a library stayed loaded is checked from outside with dlopen and
 * RTLD_NOLOAD.
 */
#include "core/storage/PluginHost.h"
#include "core/storage/Crc32.h"
#include "core/storage/StorageError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace kv {
namespace {

// The folder comes from a preprocessor definition; the fixture's host and the file count in the
// listing test both read it, so adding a .so there changes the expected progress calls.
const QString kTestPlugins = QStringLiteral(KORVANE_TEST_PLUGIN_DIR);

QString TestPluginPath(const QString& fileName) {
    return kTestPlugins + QLatin1Char('/') + fileName;
}

// Whether the process has this very file loaded right now (without loading it).
bool IsLoaded(const QString& path) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it; a non-null handle raises the reference count, so it is closed at once to leave the count
    // as it was.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The message of the EStorageError that `call` raises, or "(nothing)".
template <typename TCall>
std::string ErrorOf(TCall&& call) {
    // Only EStorageError is caught, so any other exception still fails the test; a call that
    // returns normally gives "(nothing)", which no expected message equals.
    try {
        std::forward<TCall>(call)();
    } catch (const EStorageError& e) {
        return e.what();
    }
    return "(nothing)";
}

class PluginHostTest : public ::testing::Test {
protected:
    // Each test gets a fresh host, so plug-ins loaded and verdicts kept by one test do not carry
    // into the next.
    TPluginHost FHost{kTestPlugins};
    const QByteArray FKey = "s3cret";
    // The explicit length 23 keeps the zero byte and the text after it; the literal alone would
    // end at the zero.
    const QByteArray FData = QByteArray("payload\0with zero bytes", 23);
};

TEST_F(PluginHostTest, ListsOnlyPluginsThatPassTheTest) {
    std::vector<std::pair<int, int>> calls;
    // The callback gets (done, all) once per library file; only TestXor is listed, because the
    // other test plug-ins fail the round trip or have a name the list refuses.
    const QStringList methods = FHost.ListEncryptionPlugins([&](int done, int all) { calls.emplace_back(done, all); });
    EXPECT_EQ(methods, QStringList{QStringLiteral("TestXor")});

    const auto files = QDir(kTestPlugins).entryList({QStringLiteral("*.so")}, QDir::Files);
    // Progress counts from 1 up to the number of .so files, e.g. with three files the calls would
    // be (1,3), (2,3), (3,3).
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(files.size()));
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], std::make_pair(static_cast<int>(i + 1), static_cast<int>(files.size())));
}

TEST_F(PluginHostTest, TestPluginNeedsAFullRoundTrip) {
    // TestPlugin takes a file name, not a method name: a name without ".so", a path with a folder
    // part and a missing file all fail, and of the test plug-ins only TestXor passes.
    const std::pair<const char*, bool> cases[] = {
        {"TestXor.so", true},
        {"TestNoInfo.so", false},
        {"TestNoEncrypt.so", false},
        {"TestNoDecrypt.so", false},
        {"TestNull.so", false},
        {"TestFiveParts.so", false},
        {"TestWrongBytes.so", false},
        {"TestWrongLength.so", false},
        {"TestNameTooLongForList.so", false}, // works, but 25 characters
        {"TestNotALibrary.so", false},
        {"Missing.so", false},
        {"TestXor", false},
        {"../test-plugins/TestXor.so", false},
    };
    for (const auto& [file, passes] : cases)
        EXPECT_EQ(FHost.TestPlugin(QString::fromLatin1(file)), passes) << file;
}

// After a passing test the library is no longer in the process, so testing a plug-in never leaves
// it loaded.
TEST_F(PluginHostTest, TestPluginUnloadsTheLibrary) {
    ASSERT_TRUE(FHost.TestPlugin(QStringLiteral("TestXor.so")));
    EXPECT_FALSE(IsLoaded(TestPluginPath(QStringLiteral("TestXor.so"))));
}

TEST_F(PluginHostTest, RawCallsRoundTripAndAcceptLongerOutput) {
    // The host passes through output longer than its input; the mid check only shows the data does
    // not appear unchanged from offset 3.
    const QByteArray cipher = FHost.EncryptWithPlugin(FData, FKey, QStringLiteral("TestXor"));
    EXPECT_GT(cipher.size(), FData.size());
    EXPECT_NE(cipher.mid(3, FData.size()), FData);
    // Method names are matched to files without regard to case.
    EXPECT_EQ(FHost.DecryptWithPlugin(cipher, FKey, QStringLiteral("TESTXOR")), FData);
}

TEST_F(PluginHostTest, RawCallErrors) {
    struct Case {
        const char* method;
        bool encrypt;
        std::string error;
    };
    // A missing export is reported under the name of the call that needed it, a plug-in giving
    // null by its method name, and a file that is absent, not a library or named too long as an
    // invalid name.
    const Case cases[] = {
        {"TestNoEncrypt", true, "EncryptString: Invalid crypt plugin format."},
        {"TestNoDecrypt", false, "DecryptString: Invalid crypt plugin format."},
        {"TestNull", true, "Invalid plugin TestNull"},
        {"TestNull", false, "Invalid plugin TestNull"},
        {"TestNotALibrary", true, "Invalid crypt plugin name"},
        {"Missing", false, "Invalid crypt plugin name"},
        {"TestNameTooLongForList", true, "Invalid crypt plugin name"}, // 22 characters
    };
    for (const Case& c : cases) {
        const QString method = QString::fromLatin1(c.method);
        EXPECT_EQ(ErrorOf([&] {
                      // Both directions run inside one lambda; the result is discarded and only
                      // the thrown message is compared.
                      c.encrypt ? FHost.EncryptWithPlugin(FData, FKey, method)
                                : FHost.DecryptWithPlugin(FData, FKey, method);
                  }),
                  c.error)
            << c.method;
        // The wrappers report every failure of the raw call as their own.
        QByteArray plain;
        // With the check flag on, the wrappers replace every raw error with one message per
        // direction ending in the method name.
        EXPECT_EQ(ErrorOf([&] {
                      c.encrypt ? (void)FHost.SealAndEncrypt(FKey, FData, method, true)
                                : (void)FHost.DecryptAndCheck(FKey, FData, method, true, plain);
                  }),
                  (c.encrypt ? "Can't encrypt string using " : "Can't decrypt string with ") + std::string(c.method))
            << c.method;
    }
}

TEST_F(PluginHostTest, EmptyDataAndNoEncryptionLoadNothing) {
    // This host points at a folder that does not exist, so every success here shows that
    // "Default-None", in any letter case, never touches a library.
    TPluginHost nowhere(QStringLiteral("/nonexistent/plugins"));
    for (const char* method : {"Default-None", "DEFAULT-NONE", "default-none"}) {
        EXPECT_EQ(nowhere.EncryptWithPlugin(FData, FKey, QString::fromLatin1(method)), FData) << method;
        EXPECT_EQ(nowhere.DecryptWithPlugin(FData, FKey, QString::fromLatin1(method)), FData) << method;
        EXPECT_TRUE(nowhere.IsPluginAvailable(QString::fromLatin1(method))) << method;
    }
    // Empty input gives empty output even for "Missing", so no error is raised for it; TestXor is
    // not in the process afterwards, so nothing was loaded to decrypt nothing.
    EXPECT_EQ(nowhere.EncryptWithPlugin(QByteArray(), FKey, QStringLiteral("Missing")), QByteArray());
    EXPECT_EQ(FHost.DecryptWithPlugin(QByteArray(), FKey, QStringLiteral("TestXor")), QByteArray());
    EXPECT_FALSE(IsLoaded(TestPluginPath(QStringLiteral("TestXor.so"))));
}

TEST_F(PluginHostTest, Availability) {
    // Availability only asks whether a valid method name maps to an existing file: TestNull counts
    // though its calls fail, while the empty name, a name over the length limit and a name already
    // ending in ".so" do not.
    const std::pair<const char*, bool> cases[] = {
        {"Default-None", true},
        {"dEfAuLt-NoNe", true},
        {"TestXor", true},
        {"testxor", true},
        {"TestNull", true}, // available means the file exists; it may still fail
        {"Missing", false},
        {"", false},
        {"TestNameTooLongForList", false},
        {"TestXor.so", false},
    };
    for (const auto& [method, available] : cases)
        EXPECT_EQ(FHost.IsPluginAvailable(QString::fromLatin1(method)), available) << method;
}

// A method name comes from a file header or a pass card: it must never reach dlopen as a path.
TEST(PluginHostNamesTest, PathLikeAndMalformedNamesAreNeverLoaded) {
    // Copies of TestXor go inside and outside a private plug-in folder, so loading any of them
    // through a crafted name would show up as a loaded library.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Plugins"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = root.filePath(QStringLiteral("Evil.so"));
    ASSERT_TRUE(QFile::copy(TestPluginPath(QStringLiteral("TestXor.so")), outside));
    // Names the folder holds but that no header could carry.
    const char* badFiles[] = {"bad name.so", ".hidden.so", "Abcdefghij01234567890.so", "Umlaut\xC3\xA4.so"};
    for (const char* file : badFiles)
        ASSERT_TRUE(QFile::copy(outside, folder + QLatin1Char('/') + QString::fromUtf8(file))) << file;
    ASSERT_TRUE(QFile::copy(outside, folder + QStringLiteral("/Abcdefghij0123456789.so")));
    ASSERT_TRUE(QFile::copy(outside, folder + QStringLiteral("/MiXeD.SO")));

    TPluginHost host(folder);
    QStringList listed = host.ListEncryptionPlugins();
    listed.sort();
    // The list keeps the file's own spelling "MiXeD"; sorting makes the comparison independent of
    // directory order.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Abcdefghij0123456789"), QStringLiteral("MiXeD")}));
    EXPECT_TRUE(host.IsPluginAvailable(QStringLiteral("mixed")));

    // outside.chopped(3) is the absolute path of Evil.so without ".so"; none of these names,
    // relative, absolute, refused or holding a newline, may be reported available or opened.
    const QString names[] = {QStringLiteral("../Evil"),           outside.chopped(3),
                             QStringLiteral("./../Evil"),         QStringLiteral("bad name"),
                             QStringLiteral(".hidden"),           QStringLiteral("Abcdefghij01234567890"),
                             QString::fromUtf8("Umlaut\xC3\xA4"), QStringLiteral("Evil\nname")};
    for (const QString& method : names) {
        EXPECT_FALSE(host.IsPluginAvailable(method)) << method.toStdString();
        EXPECT_EQ(ErrorOf([&] { host.EncryptWithPlugin("data", "key", method); }), "Invalid crypt plugin name")
            << method.toStdString();
    }
    EXPECT_FALSE(IsLoaded(outside));
}

// A verdict is not kept once the file changes: a library that passed, replaced by a non-library
// under the same name, must fail the next test.
TEST(PluginHostVerdictTest, AChangedFileIsTestedAgain) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Changing.so"));
    ASSERT_TRUE(QFile::copy(TestPluginPath(QStringLiteral("TestXor.so")), file));
    TPluginHost host(folder.path());
    EXPECT_TRUE(host.TestPlugin(QStringLiteral("Changing.so")));

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(TestPluginPath(QStringLiteral("TestNotALibrary.so")), file));
    EXPECT_FALSE(host.TestPlugin(QStringLiteral("Changing.so")));
}

TEST_F(PluginHostTest, DescribesPlugins) {
    // GetPluginInfo accepts the method name in any case and returns the description split into
    // Parts; reading it does not leave the library loaded.
    const TPluginInfo info = FHost.GetPluginInfo(QStringLiteral("testxor"));
    EXPECT_EQ(info.Parts[0], QStringLiteral("TestXor"));
    EXPECT_EQ(info.Parts[1], QStringLiteral("Toy cipher for tests"));
    EXPECT_EQ(info.Parts[3], QStringLiteral("1.0"));
    EXPECT_EQ(info.Parts[5], QStringLiteral("No copyright"));
    EXPECT_FALSE(IsLoaded(TestPluginPath(QStringLiteral("TestXor.so"))));

    // A plug-in giving only five parts yields an empty sixth rather than an error, while a missing
    // info export and a missing file raise different messages.
    EXPECT_EQ(FHost.GetPluginInfo(QStringLiteral("TestFiveParts")).Parts[5], QString());
    EXPECT_EQ(ErrorOf([&] { FHost.GetPluginInfo(QStringLiteral("TestNoInfo")); }),
              "GetPluginInfo: Invalid crypt plugin format.");
    EXPECT_EQ(ErrorOf([&] { FHost.GetPluginInfo(QStringLiteral("Missing")); }), "Invalid crypt plugin name");
}

TEST_F(PluginHostTest, CheckFlagSealsThePlaintext) {
    for (const char* name : {"Default-None", "TestXor"}) {
        const QString method = QString::fromLatin1(name);
        // The same cipher opens with FKey and fails with another password, even for Default-None
        // where no cipher is applied.
        const QByteArray cipher = FHost.SealAndEncrypt(FKey, FData, method, true);
        QByteArray plain;
        EXPECT_TRUE(FHost.DecryptAndCheck(FKey, cipher, method, true, plain)) << name;
        EXPECT_EQ(plain, FData) << name;
        // The password is part of the seal, so even no encryption needs it.
        EXPECT_FALSE(FHost.DecryptAndCheck("other", cipher, method, true, plain)) << name;
    }

    // For Default-None the output is exactly the seal followed by the data, which lets the test
    // edit both parts; the seal must contain letters so that lowercasing really changes it.
    const QByteArray seal = SealCheckValue(FData, FKey);
    ASSERT_NE(seal.toLower(), seal);
    QByteArray plain;
    EXPECT_EQ(FHost.SealAndEncrypt(FKey, FData, QStringLiteral("Default-None"), true), seal + FData);
    // A lowercased seal still checks, so the comparison ignores letter case; an extra byte after
    // the data or a seal cut to 7 bytes fails, and after the cut seal fails plain is empty.
    EXPECT_TRUE(FHost.DecryptAndCheck(FKey, seal.toLower() + FData, QStringLiteral("Default-None"), true, plain));
    EXPECT_EQ(plain, FData);
    EXPECT_FALSE(FHost.DecryptAndCheck(FKey, seal + FData + "x", QStringLiteral("Default-None"), true, plain));
    EXPECT_FALSE(FHost.DecryptAndCheck(FKey, seal.left(7), QStringLiteral("Default-None"), true, plain));
    EXPECT_TRUE(plain.isEmpty());
    // The seal of nothing is still a seal.
    const QByteArray sealedEmpty = FHost.SealAndEncrypt(FKey, QByteArray(), QStringLiteral("TestXor"), true);
    EXPECT_TRUE(FHost.DecryptAndCheck(FKey, sealedEmpty, QStringLiteral("TestXor"), true, plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST_F(PluginHostTest, WithoutCheckFlagOnlyTheCipherApplies) {
    // Without the flag SealAndEncrypt is just the raw cipher, and DecryptAndCheck accepts a wrong
    // key, yielding bytes that differ from the data, because nothing verifies them.
    const QByteArray cipher = FHost.SealAndEncrypt(FKey, FData, QStringLiteral("TestXor"), false);
    EXPECT_EQ(cipher, FHost.EncryptWithPlugin(FData, FKey, QStringLiteral("TestXor")));
    QByteArray plain;
    EXPECT_TRUE(FHost.DecryptAndCheck("wrong", cipher, QStringLiteral("TestXor"), false, plain));
    EXPECT_NE(plain, FData);
    EXPECT_TRUE(FHost.DecryptAndCheck(FKey, cipher, QStringLiteral("TestXor"), false, plain));
    EXPECT_EQ(plain, FData);
}

TEST(PluginHostForgetTest, AsksLoadedPluginsToForgetTheirKeys) {
    // This test makes its own host so it can look at the library after that host is destroyed.
    const QByteArray path = QFile::encodeName(TestPluginPath(QStringLiteral("TestXor.so")));
    int afterForget = 0;
    void* probe = nullptr;
    {
        TPluginHost host(kTestPlugins);
        host.EncryptWithPlugin("data", "key", QStringLiteral("TestXor"));
        // The session's host keeps the plug-in loaded; this handle shares its instance.
        probe = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(probe, nullptr);
        // TestForgetCount is exported by TestXor and read through the probe handle; its rise after
        // ForgetKeys shows the request reached the plug-in.
        const auto forgetCount = reinterpret_cast<int (*)()>(dlsym(probe, "TestForgetCount"));
        ASSERT_NE(forgetCount, nullptr);
        const int before = forgetCount();
        host.ForgetKeys();
        afterForget = forgetCount();
        EXPECT_EQ(afterForget, before + 1);
        // Still usable after forgetting.
        EXPECT_EQ(host.DecryptWithPlugin(host.EncryptWithPlugin("data", "key", QStringLiteral("TestXor")), "key",
                                         QStringLiteral("TestXor")),
                  QByteArray("data"));
    }
    const auto forgetCount = reinterpret_cast<int (*)()>(dlsym(probe, "TestForgetCount"));
    // The probe keeps the library mapped after the host is gone so the count can still be read;
    // the host's destructor added one more forget.
    EXPECT_EQ(forgetCount(), afterForget + 1); // the destructor forgets too
    dlclose(probe);
    // Once the probe is closed the library leaves the process, so the host released its own
    // reference when destroyed.
    EXPECT_FALSE(IsLoaded(QString::fromLocal8Bit(path)));
}

} // namespace
} // namespace kv
