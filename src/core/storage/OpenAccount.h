#pragma once

#include "core/storage/AccountHeader.h"
#include "core/storage/FileLock.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kv {

// Identity of a file's contents as far as the file system tells: used to notice that another
// program replaced the account file since it was loaded.
struct TFileStamp {
    std::int64_t ModifiedNs = 0;
    std::int64_t Size = -1;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;

    static TFileStamp Of(const QString& path);
    static TFileStamp OfFd(int fd);
    bool Exists() const { return Size >= 0; }
    bool operator==(const TFileStamp&) const = default;
};

// The value of the master password before any account is open. It keys nothing that is ever
// written; the settings layer may replace it.
inline constexpr char kInitialMasterPassword[] = "472";

// The open account: its name, folder, master password, method, type and hint, and the lock
// the program holds on its file while a session runs. One account is open at a time.
class TOpenAccount {
public:
    TOpenAccount();
    ~TOpenAccount();
    TOpenAccount(const TOpenAccount&) = delete;
    TOpenAccount& operator=(const TOpenAccount&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    // The folder, with a trailing "/".
    const QString& Folder() const { return FFolder; }
    void SetFolder(const QString& folder);
    // The master password; masked bytes while PasswordMasked() (use TUnmaskedPassword then).
    const QByteArray& Password() const { return FPassword; }
    // Replaces the password (the old bytes are wiped); the new one is held in the clear.
    void SetPassword(const QByteArray& password);
    // While a session is locked the password is held only masked with a random pad of the same
    // length, so a dump of the process finds no plain copy of it. Unmask restores it in place.
    void MaskPassword();
    void UnmaskPassword();
    bool PasswordMasked() const { return FMasked; }
    const QString& Method() const { return FMethod; }
    void SetMethod(const QString& method) { FMethod = method; }
    TAccountType Type() const { return FType; }
    void SetType(TAccountType type) { FType = type; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& hint) { FHint = hint; }
    // The file was written with a cheaper key derivation than new files get now: the next save
    // raises it (and says so).
    bool KeyCostBelowCurrent() const { return FKeyCostBelowCurrent; }
    void SetKeyCostBelowCurrent(bool below) { FKeyCostBelowCurrent = below; }

    // Folder + name + ".pwd" and folder + name + ".ini".
    QString AccountFile() const;
    QString SettingsFile() const;

    // Takes the lock on the account file: lmDenyWrite lets others read, lmExclusive lets
    // nobody open it; lmNone does nothing. True when a lock is now held.
    bool LockAccountFile(TLockMode mode);
    // Releases the lock; true only when this process held one.
    bool UnlockAccountFile();
    bool IsAccountFileLocked() const { return FLock.IsHeld(); }
    int LockFd() const { return FLock.Fd(); }
    TLockMode LockMode() const { return FLockMode; }
    // Makes an already locked descriptor of the (rewritten) account file the lock handle.
    void AdoptLock(TFileLock&& lock, TLockMode mode);

    // The account file as it was when last loaded or saved by this program.
    const TFileStamp& LoadedStamp() const { return FLoadedStamp; }
    void SetLoadedStamp(const TFileStamp& stamp) { FLoadedStamp = stamp; }

private:
    QString FName;
    QString FFolder;
    QByteArray FPassword;
    QByteArray FPad;
    bool FMasked = false;
    QString FMethod;
    TAccountType FType = atStandard;
    QString FHint;
    bool FKeyCostBelowCurrent = false;
    TFileLock FLock;
    TLockMode FLockMode = TLockMode::lmNone;
    TFileStamp FLoadedStamp;
};

// Unmasks the account's password for the life of the object (a save while locked) and masks
// it again afterwards when it was masked before.
class TUnmaskedPassword {
public:
    explicit TUnmaskedPassword(TOpenAccount& account) : FAccount(account), FWasMasked(account.PasswordMasked()) {
        if (FWasMasked)
            FAccount.UnmaskPassword();
    }
    ~TUnmaskedPassword() {
        if (FWasMasked && !FAccount.PasswordMasked())
            FAccount.MaskPassword();
    }
    TUnmaskedPassword(const TUnmaskedPassword&) = delete;
    TUnmaskedPassword& operator=(const TUnmaskedPassword&) = delete;

private:
    TOpenAccount& FAccount;
    bool FWasMasked;
};

} // namespace kv
