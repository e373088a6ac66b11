#pragma once

// The simulated biometric manager for widget tests: its store lies in a private folder while
// the object lives, and a registration dialog that comes up can be filled in.

#include "core/plugins/QxInterfaceForBiolan.h"
#include "gui/GuiFixture.h"
#include "gui/dialogs/AddBiometricUserDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace kvtest {

class TSimulatedManager {
public:
    TSimulatedManager() {
        setenv("KV_SIM_MANAGER_STORE", QFile::encodeName(FDir.filePath(QStringLiteral("store"))).constData(), 1);
    }
    ~TSimulatedManager() {
        for (const char* name :
             {"KV_SIM_MANAGER_STORE", "KV_SIM_MANAGER_IDENTIFY_ERROR", "KV_SIM_MANAGER_ADDUSER_ERROR"})
            unsetenv(name);
    }
    TSimulatedManager(const TSimulatedManager&) = delete;
    TSimulatedManager& operator=(const TSimulatedManager&) = delete;

    static QString Module() { return QStringLiteral(KORVANE_TEST_BIOMETRIC_DIR "/Simulated/libManagerSDK.so"); }
    // A module path where there is none: the manager is not installed.
    QString MissingModule() const { return FDir.filePath(QStringLiteral("none/libManagerSDK.so")); }

    // Registers a user with a new key, as an enrolment would; the master password it gives.
    QByteArray RegisterUser() const {
        const QByteArray key = kv::NewBiometricKey();
        EXPECT_TRUE(kv::TBiolanInterface(Module(), {})
                        .RegisterBiometricUser(QStringLiteral("Ann"), QStringLiteral("Lee"), key));
        return kv::DeriveBiometricPassword(key);
    }
    // The password an identification gives now (empty when none).
    QByteArray Identified() const { return kv::TBiolanInterface(Module(), {}).IdentifyBiometricUser(); }

private:
    QTemporaryDir FDir;
};

// Fills in every registration dialog that comes up and presses "Register".
inline std::unique_ptr<QTimer> OnEnrolment(int* count = nullptr) {
    return WhileModal<kv::TfrmAddBiometricUser>([count](kv::TfrmAddBiometricUser* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Ann"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edtSurname"))->setText(QStringLiteral("Lee"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnRegister"))->click();
        if (count)
            ++*count;
        return false; // keep watching: a test may enrol more than once
    });
}

} // namespace kvtest
