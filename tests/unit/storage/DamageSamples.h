#pragma once

// Sample files for the damage sweep and its benchmark: an account, a pass card and a record
// template, without encryption and with the strong method at the lowest key-derivation
// parameters its plug-in accepts, and how the program opens each of them.

#include "core/exchange/PassCardReader.h"
#include "core/exchange/PassCardWriter.h"
#include "core/exchange/RecordTemplate.h"
#include "core/storage/AccountChecks.h"
#include "core/storage/AccountFile.h"
#include "core/storage/AccountHeader.h"
#include "core/storage/NumberCodec.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/AttachmentCheck.h"
#include "core/tree/Payload.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstring>
#include <vector>

namespace kvdamage {

enum TSampleKind { skAccount, skPassCard, skTemplate };

struct TSample {
    const char* Name;
    TSampleKind Kind;
    bool Strong;
    QByteArray Bytes;
    QByteArray Password;
    // Where the trailer (attachment store or list) begins; the file's size when there is none.
    qsizetype TrailerAt = 0;
};

// The strong plug-in's output (plugins/encryption/strong): version 1, Argon2id passes and memory
// in KiB (big-endian), salt, nonce, then the enciphered bytes and the tag, with the 49 header
// bytes as associated data. Made here with the least work the plug-in reads back (one pass over
// 8 KiB), so that damage to the file costs no real key derivation.
inline QByteArray CheapStrongEncipher(const QByteArray& plain, const QByteArray& password, const QByteArray& salt) {
    constexpr std::uint32_t kPasses = crypto_pwhash_argon2id_OPSLIMIT_MIN;
    constexpr std::uint32_t kMemKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;
    unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
    if (sodium_init() < 0 || crypto_pwhash(key, sizeof key, password.constData(), size_t(password.size()),
                                           reinterpret_cast<const unsigned char*>(salt.constData()), kPasses,
                                           size_t{kMemKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return QByteArray();
    QByteArray out(49 + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = 1;
    for (int i = 0; i < 4; ++i) {
        p[1 + i] = static_cast<unsigned char>(kPasses >> (24 - 8 * i));
        p[5 + i] = static_cast<unsigned char>(kMemKiB >> (24 - 8 * i));
    }
    std::memcpy(p + 9, salt.constData(), 16);
    randombytes_buf(p + 25, 24);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(p + 49, &size, reinterpret_cast<const unsigned char*>(plain.constData()),
                                               size_t(plain.size()), p, 49, nullptr, p + 25, key);
    sodium_memzero(key, sizeof key);
    return out;
}

// A container written without encryption, whose cipher block is therefore the sealed text and
// whose trailer the compressed list, turned into the same container under the strong method.
inline QByteArray ToCheapStrong(const QByteArray& plainContainer, const QByteArray& password) {
    const kv::TAccountFileHeader header = *kv::ParseAccountHeader(plainContainer);
    const qsizetype trailer = header.TrailerPosition > 0 ? header.TrailerPosition - 1 : plainContainer.size();
    QByteArray salt(16, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    const QByteArray block = CheapStrongEncipher(
        plainContainer.mid(kv::kAccountHeaderSize, trailer - kv::kAccountHeaderSize), password, salt);
    const QByteArray list =
        header.TrailerPosition > 0 ? CheapStrongEncipher(plainContainer.mid(trailer), password, salt) : QByteArray();
    const std::int32_t position = list.isEmpty() ? 0 : std::int32_t(kv::kAccountHeaderSize + block.size() + 1);
    QByteArray bytes = kv::BuildAccountHeader(QString::fromLatin1(kv::kStrongMethod), position,
                                              kv::TAccountType(header.AccountType), header.Hint);
    return bytes + block + list;
}

inline qsizetype TrailerOf(const QByteArray& container) {
    const std::int32_t position = kv::ParseAccountHeader(container)->TrailerPosition;
    return position > 0 ? position - 1 : container.size();
}

inline kv::TNodeId AddItem(kv::TKVTree& tree, kv::TNodeId parent, kv::TNodeKind kind, const QByteArray& name,
                           const QList<QByteArray>& values = {}) {
    kv::TPasswordEntry entry;
    entry.Kind = kind;
    entry.Name = name;
    for (qsizetype i = 0; i < values.size(); ++i)
        entry.Fields[size_t(i)] = values[i];
    entry.LastChanged = 46100.75;
    entry.Comment = kind == kv::nkRecord ? "a comment\r\nof two lines" : "";
    return tree.InsertNode(parent, -1, entry);
}

inline kv::TNodeId AddGroup(kv::TKVTree& tree, const QByteArray& name,
                            const QList<QPair<QByteArray, std::uint8_t>>& fields) {
    kv::TPasswordEntry group;
    group.Kind = kv::nkGroup;
    group.Name = name;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        group.Fields[size_t(i)] = fields[i].first;
        group.FieldTypes[size_t(i)] = fields[i].second;
    }
    const kv::TNodeId id = tree.InsertNode(kv::kNoNode, -1, group);
    tree.AddTrash(id, "Trash");
    return id;
}

// The samples: an account of two groups with folders, records and two attached files; a pass
// card of a folder whose records carry a file; a record template with a file.
inline std::vector<TSample> MakeSamples(kv::TPluginHost& plugins) {
    using namespace kv;
    const QByteArray password = "pw";
    const TStoreKey key{&plugins, password, QString::fromLatin1(kDefaultNoneMethod)};
    TKVTree tree;
    const TNodeId web =
        AddGroup(tree, "Web", {{"Login", ftLogin}, {"Password", ftPassword}, {"URL", ftURL}, {"Scan", ftFile}});
    const TNodeId mail = AddItem(tree, web, nkFolder, "Mail");
    AddItem(tree, mail, nkRecord, "Inbox", {"me@example.org", "s3cret|#", "https://mail.example.org"});
    const TNodeId shops = AddItem(tree, web, nkFolder, "Shops");
    AddItem(tree, shops, nkRecord, "Bank", {"joe", "pin 1234", "", MakeAttachmentValue("statement.pdf", "B01")});
    AddItem(tree, shops, nkRecord, "Books", {"reader", "pages"});
    const TNodeId cards = AddGroup(tree, "Cards", {{"Number", ftText}, {"PIN", ftPassword}, {"Photo", ftFile}});
    const TNodeId visa =
        AddItem(tree, cards, nkRecord, "Visa", {"4111 1111", "0000", MakeAttachmentValue("photo.jpg", "P\x02\xFF")});
    AddAttachment(tree.Attachments(), key, "statement.pdf", "B01",
                  QByteArray("%PDF-1.4\r\n| # \x00\x01\x02 statement body ", 32).repeated(6));
    AddAttachment(tree.Attachments(), key, "photo.jpg", "P\x02\xFF",
                  QByteArray("\xFF\xD8\xFF\xE0 jpeg \n", 11).repeated(9));

    std::vector<TSample> samples;
    {
        QTemporaryDir dir;
        TOpenAccount account;
        account.SetFolder(dir.path());
        account.SetName(QStringLiteral("Sample"));
        account.SetPassword(password);
        account.SetMethod(QString::fromLatin1(kDefaultNoneMethod));
        account.SetHint(QStringLiteral("the usual one"));
        TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Backup.Enabled = false;
        SaveTree(tree, account, env, false);
        QFile file(account.AccountFile());
        file.open(QIODevice::ReadOnly);
        const QByteArray plain = file.readAll();
        samples.push_back({"account", skAccount, false, plain, password});
        samples.push_back({"account (strong)", skAccount, true, ToCheapStrong(plain, password), password});
    }
    const QByteArray card = EncodePassCard(plugins, nkFolder, BuildPassCardPlain(tree, shops, key),
                                           {"card pw", QString::fromLatin1(kDefaultNoneMethod)});
    samples.push_back({"pass card", skPassCard, false, card, "card pw"});
    samples.push_back({"pass card (strong)", skPassCard, true, ToCheapStrong(card, "card pw"), "card pw"});
    const QByteArray templ = EncodePassCard(plugins, nkRecord, BuildPassCardPlain(tree, visa, key),
                                            {"386", QString::fromLatin1(kDefaultNoneMethod)});
    samples.push_back({"record template", skTemplate, false, templ, "386"});
    for (TSample& sample : samples)
        sample.TrailerAt = TrailerOf(sample.Bytes);
    return samples;
}

// What opening a file gave: a refusal with its text, or the content in a canonical form.
struct TOpened {
    QString Refusal;           // non-empty: the program refused the file with this text
    QByteArray Content;        // the records (tree body or card lines)
    QList<QByteArray> Files;   // the attached files' entries or contents, in order
    QStringList StoreProblems; // what the whole-store check reports (accounts only)
    QString Hint;
    int Type = -1; // an account's type, a card's kind
};

inline QList<QByteArray> OpenedEntries(kv::TKVTree& tree, const kv::TStoreKey& key) {
    const kv::TAttachmentBatch batch(tree.Attachments(), key);
    QList<QByteArray> entries;
    for (const QByteArray& entry : batch.Entries())
        entries << QByteArray(entry.constData(), entry.size());
    return entries;
}

// Opens `file` of `kind` as the program does: an account through the log-on checks, the tree's
// load and the opening of its store (then the whole-store check of "info --verify"), a pass card
// through its reader, a template through the template load into an empty tree. Refusals and the
// storage layer's exceptions become a refusal; anything else thrown goes through.
inline TOpened OpenSample(kv::TPluginHost& plugins, TSampleKind kind, const QString& file, const QByteArray& password) {
    using namespace kv;
    TOpened opened;
    try {
        if (kind == skAccount) {
            const TOpenCheckResult check = CheckAccountBeforeOpen(plugins, file, password, [] { return true; });
            if (check.Result != TOpenCheck::ocOk) {
                opened.Refusal =
                    check.Result == TOpenCheck::ocNewerDeclined ? QStringLiteral("declined") : check.MessageKey();
                return opened;
            }
            TOpenAccount account;
            account.SetFolder(QFileInfo(file).absolutePath());
            account.SetName(QFileInfo(file).completeBaseName());
            account.SetPassword(password);
            account.SetMethod(check.Method);
            TKVTree tree;
            LoadTree(tree, account, plugins);
            const TStoreKey key{&plugins, password, check.Method};
            opened.Files = OpenedEntries(tree, key);
            opened.StoreProblems = VerifyAttachmentStore(tree, key).Problems;
            opened.Content = WriteBody(tree);
            opened.Hint = account.Hint();
            opened.Type = account.Type();
        } else if (kind == skPassCard) {
            const TPassCard card = ReadPassCardFile(plugins, file, password);
            opened.Type = card.Kind;
            opened.Content = card.Method.toUtf8() + "\r0";
            EncodeEntry(card.Group, opened.Content);
            for (const TPassCard::TItem& item : card.Items) {
                opened.Content += '\r' + QByteArray::number(item.Level);
                EncodeEntry(item.Entry, opened.Content);
            }
            opened.Files = card.Contents;
        } else {
            TKVTree tree;
            const TStoreKey key{&plugins, "master", QString::fromLatin1(kDefaultNoneMethod)};
            int ids = 0;
            const TTemplateLoad load = LoadTemplate(tree, key, plugins, file, password, "Trash", [&ids] {
                return "T" + QByteArray::number(ids++).rightJustified(2, '0');
            });
            if (load.Record == kNoNode) {
                opened.Refusal = load.ErrorKey.isEmpty() ? load.StoreError : load.ErrorKey;
                return opened;
            }
            opened.Content = WriteBody(tree);
            opened.Files = OpenedEntries(tree, key);
        }
    } catch (const EPassCardError& error) {
        opened.Refusal = error.Key;
    } catch (const EStorageError& error) {
        opened.Refusal = QString::fromUtf8(error.what());
    }
    return opened;
}

// One damaged copy: cut to `Length` bytes, or byte `At` XORed with `Pattern`.
struct TDamage {
    qsizetype Length = -1;
    qsizetype At = -1;
    char Pattern = 0;

    QByteArray Apply(const QByteArray& bytes) const {
        if (Length >= 0)
            return bytes.left(Length);
        QByteArray damaged = bytes;
        damaged[At] = char(damaged[At] ^ Pattern);
        return damaged;
    }
};

// Every length shorter than the file, and every byte flipped in three patterns (the lowest bit,
// the highest, all of them); with `stride` > 1 only every stride-th length and byte.
inline std::vector<TDamage> DamagesOf(qsizetype size, qsizetype stride = 1) {
    std::vector<TDamage> damages;
    for (qsizetype n = 0; n < size; n += stride)
        damages.push_back({n, -1, 0});
    for (qsizetype at = 0; at < size; at += stride)
        for (const char pattern : {'\x01', '\x80', '\xFF'})
            damages.push_back({-1, at, pattern});
    return damages;
}

// Writes a new file each time: rewriting one in place would make some file systems flush it
// to disk on every close.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile::remove(path);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace kvdamage
