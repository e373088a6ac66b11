#pragma once

#include "core/desktop/DesktopPorts.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

namespace kv {

// Key presses and text through the XTest extension, as if typed on the keyboard. A character
// on the keymap is typed with its key (and Shift for the second level) in the current layout
// group; any other character (é on a US keymap, №, any Unicode) is put on a spare key, a
// keycode without symbols, for as long as the target needs to re-read the keymap, and the
// spare key is emptied again afterwards. Caps Lock is switched off while typing.
class TX11Keys : public QObject, public TKeyPort {
public:
    TX11Keys();
    ~TX11Keys() override;

    bool PressKey(TScriptKey key) override;
    bool PressPaste() override;
    bool TypeText(const QString& text) override;
    bool WaitForKeysReleased(int timeoutMs) override;

    // How long a spare key keeps its character after its last use: programs re-read the keymap
    // when they next handle an event, which may come after the key press was sent.
    static constexpr int kRemapHoldMs = 200;

    // One key press: the keycode and whether Shift goes with it.
    struct TStroke {
        quint8 Code = 0;
        bool Shift = false;
    };

private:
    // The keymap as the server has it now, with the current layout group and lock state.
    struct TKeymap {
        quint8 MinCode = 0;
        quint8 MaxCode = 0;
        int PerCode = 0;
        std::vector<quint32> Syms;
        int Group = 0;
        bool CapsLock = false;
        quint32 At(quint8 code, int column) const;
    };
    // A spare key holding a character for a while.
    struct TRemap {
        quint32 Sym = 0;
        QElapsedTimer LastUse;
    };

    bool Load();
    std::optional<TStroke> StrokeOf(quint32 keysym) const;
    std::optional<TStroke> KeyOf(quint32 keysym) const;
    // A spare key that shows `keysym` now (remapped when needed); nothing when none is free.
    std::optional<quint8> SpareKeyFor(quint32 keysym);
    void Tap(const TStroke& stroke);
    void Press(quint8 code, bool down);
    bool TapSym(quint32 keysym);
    void Flush();
    void RestoreSpareKeys();

    TKeymap FMap;
    std::vector<quint8> FSpare;
    std::map<quint8, TRemap> FRemapped;
    QTimer FRestoreTimer;
};

// The keysym that stands for a Unicode character (a named one where X has it, else the
// Unicode keysym); 0 for control characters, which are never typed.
quint32 KeysymOfCharacter(char32_t character);

} // namespace kv
