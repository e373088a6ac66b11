/*
 * The interface of a Korvane encryption plug-in.
 *
 * A plug-in is a shared object named "<method>.so" in the program's Plugins/Encryption folder;
 * the method name (the file name without ".so") is written into every account file that the
 * plug-in enciphers, so it must never change. Method names are at most 20 ASCII letters,
 * digits, "-", "_" and ".", not beginning with ".". The host looks the functions below up by
 * name with dlsym(); they use the C calling convention and must be exported.
 *
 * The host calls a plug-in from one thread at a time, and may keep it loaded for a whole
 * session or load it for a single call.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KORVANE_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define KORVANE_PLUGIN_EXPORT
#endif

/* Separator of the description parts: the two bytes 07 07. */
#define KORVANE_PLUGIN_INFO_SEPARATOR "\a\a"

/*
 * The plug-in's description: a zero-terminated UTF-8 text of six parts separated by the bytes
 * 07 07, in this order: method name, description of the cipher, format number, version, author,
 * copyright line. The program shows parts 2, 4 and 6. The text stays owned by the plug-in and
 * must stay valid while the plug-in is loaded; the host never frees it. A text of fewer than
 * six parts makes the plug-in unusable.
 */
KORVANE_PLUGIN_EXPORT const char* GetPluginInfo(void);

/*
 * Enciphers `*length` bytes at `data` (they may contain zero bytes) with `key`, a
 * zero-terminated text (the master password). On success returns a buffer allocated with
 * malloc() and sets `*length` to its number of bytes (the output may be longer than the
 * input); the buffer then belongs to the host, which copies it and releases it with free().
 * Returns null on failure (the host reports the plug-in as failing). Deciphering the output
 * with the same key must give back exactly the input bytes and length.
 */
KORVANE_PLUGIN_EXPORT char* EncryptString(const char* data, const char* key, int32_t* length);

/*
 * The reverse of EncryptString, with the same contract for `length` and the output buffer.
 * A wrong key is not a failure: a plug-in that can tell returns an empty output (non-null,
 * `*length` = 0), otherwise whatever bytes the cipher gives; the caller checks the result.
 * Null means the plug-in could not work at all.
 */
KORVANE_PLUGIN_EXPORT char* DecryptString(const char* data, const char* key, int32_t* length);

/*
 * Optional. Wipes every key or password the plug-in has cached. The host calls it when the
 * session locks, logs off or ends, and before it unloads the plug-in.
 */
KORVANE_PLUGIN_EXPORT void ForgetKeys(void);

/*
 * Optional, all three. The work a key derivation costs, in the plug-in's own unit (for a
 * password hash: its passes over memory), so that a host can keep accounts as costly to guess as
 * the machine allows.
 *
 * SetKeyDerivationCost sets the cost of the key derivation of later EncryptString calls; 0
 * restores the plug-in's built-in default; values outside what the plug-in accepts are brought
 * within. Returns the cost now in effect. A cached key of a lower cost is not reused for
 * enciphering, so the next output carries the new cost.
 *
 * CalibrateKeyDerivationCost measures the machine and returns the cost at which one derivation
 * takes about `milliseconds` (at least the built-in default, at most what readers accept).
 *
 * KeyDerivationCostOf returns the cost `data` (an output of EncryptString, `length` bytes) was
 * made with, or 0 when it cannot tell.
 */
KORVANE_PLUGIN_EXPORT uint32_t SetKeyDerivationCost(uint32_t cost);
KORVANE_PLUGIN_EXPORT uint32_t CalibrateKeyDerivationCost(uint32_t milliseconds);
KORVANE_PLUGIN_EXPORT uint32_t KeyDerivationCostOf(const char* data, int32_t length);

#ifdef __cplusplus
}
#endif
