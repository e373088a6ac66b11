// Feeds an opened attachment-store text (as the Default-None method leaves it, compressed) to
// the batch: finding, replacing and deleting must never crash, whatever the entries hold.

#include "core/storage/LzhCodec.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/tree/AttachmentStore.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static kv::TPluginHost plugins(QStringLiteral("/nonexistent"));
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const kv::TStoreKey key{&plugins, "pw", QStringLiteral("Default-None")};
    // Half the inputs as the held (compressed) store, half as the opened text.
    kv::TAttachmentStore store;
    store.SetHeld(size % 2 ? input : kv::CompressText(input));
    try {
        kv::TAttachmentBatch batch(store, key);
        const QList<QByteArray> entries = kv::SplitAttachmentText(input);
        bool found = false;
        for (const QByteArray& entry : entries) {
            const QByteArray name = entry.left(entry.size() / 3);
            const QByteArray id = entry.mid(name.size(), 3);
            batch.Find(name, id, found);
            batch.Replace(name, id, "n", "c\r\n");
            batch.Delete(name, id);
        }
        batch.Commit();
    } catch (const kv::EStorageError&) {
    }
    return 0;
}
