#pragma once

// The interface of a biometric manager module ("libManagerSDK.so"): a plain C ABI, looked up
// by name with dlsym. Every text is zero-terminated UTF-8.
//
// The program names its users with one fixed application identifier (GUID text with braces).
// A user's key is a GUID text of 38 characters with braces; the manager keeps it and hands it
// back after a fingerprint matched. Window ids are X11 window ids, or 0 for none.
//
// Every buffer the module writes comes with its size in bytes; the module writes at most that
// many bytes, the terminating zero included.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The size of the buffer Identify fills: 38 characters of the key and the terminating zero.
#define KV_BIOMETRIC_KEY_BUFFER 39
// The size of the buffer GetErrorMessage fills.
#define KV_BIOMETRIC_MESSAGE_BUFFER 256
// Identify's result when no user of the application is registered.
#define KV_BIOMETRIC_NOT_REGISTERED (-1007)

// Registers a user: fullName is first name, a blank and surname. Blocks while the manager
// shows its own window (a scan to confirm the finger, for example). 0 on success, else an
// error code that GetErrorMessage explains.
typedef int32_t (*TKvAddUser)(const char* applicationId, const char* fullName, const char* surname,
                              const char* firstName, int32_t userNumber, const char* key, uint64_t ownerWindow);

// Scans a fingerprint and, when it matches a registered user of the application, writes that
// user's key into keyBuffer. `reserved` is 0; *userNumber may receive the user's number. Blocks
// while the scan window is open. 0 on success, KV_BIOMETRIC_NOT_REGISTERED when no user is
// registered, else an error code.
typedef int32_t (*TKvIdentify)(const char* applicationId, const char* caption, uint64_t ownerWindow, int32_t reserved,
                               int32_t* userNumber, char* keyBuffer, size_t keyBufferSize);

// Writes the text of an error code into buffer.
typedef void (*TKvGetErrorMessage)(int32_t code, char* buffer, size_t bufferSize);

// Optional: whether the manager can work now (a reader and its services are there), without
// asking for a finger. 0 when it can, else an error code whose text goes into buffer.
typedef int32_t (*TKvGetAvailability)(char* buffer, size_t bufferSize);

#ifdef __cplusplus
}
#endif
