/*
 * A toy plug-in for the host's tests, compiled once per variant with one of the KV_TEST_*
 * defines to break it in a particular way. The working cipher XORs the data with the key and
 * wraps it in a 3-byte prefix and a 1-byte suffix, so that its output is longer than its input.
 * Never use it for real data.
 */
#include "KorvaneCryptPlugin.h"

#include <stdlib.h>
#include <string.h>

#ifndef KV_TEST_METHOD
#error "KV_TEST_METHOD must name the method"
#endif

static const char kPrefix[3] = {'T', 'X', ':'};
static const char kSuffix = '!';
static int ForgetCount;
#ifdef KV_TEST_NULL
static const int kReturnsNull = 1;
#else
static const int kReturnsNull = 0;
#endif

#ifndef KV_TEST_NO_INFO
const char* GetPluginInfo(void) {
#ifdef KV_TEST_FIVE_PARTS
    return KV_TEST_METHOD "\a\aToy cipher\a\a1\a\a1.0\a\aKorvane developers";
#else
    return KV_TEST_METHOD "\a\aToy cipher for tests\a\a1\a\a1.0\a\aKorvane developers\a\aNo copyright";
#endif
}
#endif

static void XorWithKey(char* out, const char* in, int32_t count, const char* key) {
    size_t keyLength = strlen(key);
    for (int32_t i = 0; i < count; ++i)
        out[i] = (char)(in[i] ^ (keyLength ? key[(size_t)i % keyLength] : 0x5A));
}

#ifndef KV_TEST_NO_ENCRYPT
char* EncryptString(const char* data, const char* key, int32_t* length) {
    if (kReturnsNull)
        return NULL;
    int32_t count = *length;
    char* out = malloc((size_t)count + sizeof kPrefix + 1);
    if (!out)
        return NULL;
    memcpy(out, kPrefix, sizeof kPrefix);
    XorWithKey(out + sizeof kPrefix, data, count, key);
    out[sizeof kPrefix + (size_t)count] = kSuffix;
    *length = count + (int32_t)sizeof kPrefix + 1;
    return out;
}
#endif

#ifndef KV_TEST_NO_DECRYPT
char* DecryptString(const char* data, const char* key, int32_t* length) {
    if (kReturnsNull)
        return NULL;
    int32_t count = *length - (int32_t)sizeof kPrefix - 1;
    if (count < 0 || memcmp(data, kPrefix, sizeof kPrefix) != 0 || data[*length - 1] != kSuffix)
        count = 0;
    char* out = malloc((size_t)count + 1);
    if (!out)
        return NULL;
    XorWithKey(out, data + sizeof kPrefix, count, key);
#ifdef KV_TEST_WRONG_BYTES
    if (count > 0)
        out[count - 1] ^= 1;
#endif
#ifdef KV_TEST_WRONG_LENGTH
    if (count > 0)
        --count;
#endif
    *length = count;
    return out;
}
#endif

void ForgetKeys(void) {
    ++ForgetCount;
}

/* Lets a test see how often the host asked this plug-in to forget its keys. */
KORVANE_PLUGIN_EXPORT int TestForgetCount(void);
int TestForgetCount(void) {
    return ForgetCount;
}
