/* A biometric manager for tests: no reader, no window. AddUser stores the application
 * identifier, user number and key of the last registered user in a file; Identify hands that
 * key back when the application identifier matches. Never installed.
 *
 * The file is named by KV_SIM_MANAGER_STORE, else "SimulatedManager.store" beside the module.
 * Failures on request: KV_SIM_MANAGER_IDENTIFY_ERROR and KV_SIM_MANAGER_ADDUSER_ERROR hold the
 * error code the call returns instead of working; KV_SIM_MANAGER_CAPTION_FILE receives the
 * caption Identify was given. */
#define _GNU_SOURCE
#include "KorvaneBiometricManager.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KV_EXPORT __attribute__((visibility("default")))

/* An object of this module, to find the module's own file. */
static const char kAnchor = 0;

static void StorePath(char* path, size_t size) {
    const char* named = getenv("KV_SIM_MANAGER_STORE");
    if (named && *named) {
        snprintf(path, size, "%s", named);
        return;
    }
    Dl_info info;
    if (dladdr(&kAnchor, &info) && info.dli_fname) {
        snprintf(path, size, "%s", info.dli_fname);
        char* slash = strrchr(path, '/');
        if (slash) {
            snprintf(slash + 1, size - (size_t)(slash + 1 - path), "SimulatedManager.store");
            return;
        }
    }
    snprintf(path, size, "SimulatedManager.store");
}

/* The error code a variable asks for, 0 when none. */
static int32_t RequestedError(const char* variable) {
    const char* value = getenv(variable);
    return value && *value ? (int32_t)atol(value) : 0;
}

KV_EXPORT int32_t AddUser(const char* applicationId, const char* fullName, const char* surname, const char* firstName,
                          int32_t userNumber, const char* key, uint64_t ownerWindow) {
    (void)fullName;
    (void)surname;
    (void)firstName;
    (void)ownerWindow;
    const int32_t error = RequestedError("KV_SIM_MANAGER_ADDUSER_ERROR");
    if (error)
        return error;
    if (!applicationId || !key || strlen(key) != 38 || userNumber < 1 || userNumber > 700000)
        return -2;
    char path[4096];
    StorePath(path, sizeof path);
    FILE* file = fopen(path, "w");
    if (!file)
        return -3;
    fprintf(file, "%s\n%d\n%s\n", applicationId, (int)userNumber, key);
    fclose(file);
    return 0;
}

#ifndef KV_SIM_NO_IDENTIFY
KV_EXPORT int32_t Identify(const char* applicationId, const char* caption, uint64_t ownerWindow, int32_t reserved,
                           int32_t* userNumber, char* keyBuffer, size_t keyBufferSize) {
    (void)ownerWindow;
    (void)reserved;
    const char* captionFile = getenv("KV_SIM_MANAGER_CAPTION_FILE");
    if (captionFile && *captionFile) {
        FILE* file = fopen(captionFile, "w");
        if (file) {
            fputs(caption ? caption : "", file);
            fclose(file);
        }
    }
    const int32_t error = RequestedError("KV_SIM_MANAGER_IDENTIFY_ERROR");
    if (error)
        return error;
    char path[4096];
    StorePath(path, sizeof path);
    FILE* file = fopen(path, "r");
    if (!file)
        return KV_BIOMETRIC_NOT_REGISTERED;
    char storedId[128] = {0}, key[128] = {0};
    int number = 0;
    const int read = fscanf(file, "%127s %d %127s", storedId, &number, key);
    fclose(file);
    if (read != 3 || !applicationId || strcmp(storedId, applicationId) != 0)
        return KV_BIOMETRIC_NOT_REGISTERED;
    if (keyBufferSize < strlen(key) + 1)
        return -4;
    memcpy(keyBuffer, key, strlen(key) + 1);
    if (userNumber)
        *userNumber = number;
    return 0;
}
#endif

KV_EXPORT void GetErrorMessage(int32_t code, char* buffer, size_t bufferSize) {
    if (bufferSize > 0)
        snprintf(buffer, bufferSize, "Simulated manager error %d", (int)code);
}
