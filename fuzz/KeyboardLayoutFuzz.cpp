// Random on-screen keyboard layouts: reading never crashes, a refused file yields nothing, and
// an accepted one holds only what the keys may hold, so the captions and typed text stay sane.

#include "core/secureinput/KeyboardLayout.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kv::TLayoutReadResult read = kv::ParseKeyboardLayout(bytes);
    if (!read.Ok()) {
        if (read.Detail.isEmpty() || !(read.Layout == kv::TKeyboardLayout()))
            __builtin_trap();
        return 0;
    }
    const kv::TKeyboardLayout layout = kv::WithFallback(read.Layout, kv::BuiltInEnglishLayout());
    for (const kv::TLayoutKey& key : layout.Keys) {
        if (key.Normal.isEmpty() || key.Normal.size() > 2 || key.Shifted.size() > 2)
            __builtin_trap();
        for (bool shift : {false, true})
            for (bool caps : {false, true})
                if (kv::ShownCharacter(key, shift, caps).isEmpty())
                    __builtin_trap();
    }
    for (const QString& caption : layout.Captions)
        if (caption.isEmpty() || caption.size() > 2 * kv::kMaxLayoutCaptionLength)
            __builtin_trap();
    (void)kv::EscapeMnemonic(layout.MenuCaption());
    return 0;
}
