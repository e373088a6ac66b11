// Random pass cards: the header checks, the seal, the payload's check value, the entry lines,
// their nesting and the attachment list must give a card or raise a card or storage error,
// never crash or read out of bounds.

#include "core/exchange/PassCardReader.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"

#include "ContainerFuzzSupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    kvfuzz::FoldSizePrefix(bytes);
    // No plug-in folder: only "Default-None" can be used, every other name must be refused.
    static kv::TPluginHost plugins(QStringLiteral("/nonexistent-plugin-folder"));
    try {
        const kv::TPassCard card = kv::DecodePassCard(plugins, bytes, "card");
        // A card that reads is one the merge can place: levels nest from 1.
        if (card.Kind != kv::nkGroup && (card.Items.empty() || card.Items.front().Level != 1))
            __builtin_trap();
        for (const kv::TPassCard::TItem& item : card.Items) {
            if (item.Level < 1 || item.Entry.Kind == kv::nkGroup)
                __builtin_trap();
        }
    } catch (const kv::EPassCardError&) {
    } catch (const kv::EStorageError&) {
    }
    return 0;
}
