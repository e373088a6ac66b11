/* A floating panel for the host's tests. It records every call and its arguments in a text
 * log and, on request, sends a message back through the host's callback. Tests reach both
 * through two extra exports after opening the same file themselves:
 *   const char* TestPanelLog(void);    the log, one line per call
 *   void TestPanelClearLog(void);
 *   int64_t TestPanelSend(int32_t message, int64_t a, int64_t b, int64_t c);
 * Variants leave out one function (KV_TEST_NO_HIDE) or all of them (KV_TEST_NOT_A_PANEL). */
#include "KorvanePanelPlugin.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static char* LogText;
static size_t LogSize;
static size_t LogCapacity;
static KvPanelHostCallback HostCallback;
static void* HostContext;
static int32_t CommandMessage;

static void Append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[4096];
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0)
        return;
    if ((size_t)length >= sizeof line)
        length = sizeof line - 1;
    /* Grown by doubling: a tree of many thousand records is logged line by line. */
    const size_t needed = LogSize + (size_t)length + 2;
    if (needed > LogCapacity) {
        size_t capacity = LogCapacity ? LogCapacity : 4096;
        while (capacity < needed)
            capacity *= 2;
        char* grown = realloc(LogText, capacity);
        if (!grown)
            return;
        LogText = grown;
        LogCapacity = capacity;
    }
    memcpy(LogText + LogSize, line, (size_t)length);
    LogSize += (size_t)length;
    LogText[LogSize++] = '\n';
    LogText[LogSize] = '\0';
}

EXPORT const char* TestPanelLog(void) {
    return LogText ? LogText : "";
}

EXPORT void TestPanelClearLog(void) {
    free(LogText);
    LogText = NULL;
    LogSize = 0;
    LogCapacity = 0;
}

/* The log goes with the library when its last user releases it. */
__attribute__((destructor)) static void ReleaseLog(void) {
    TestPanelClearLog();
}

EXPORT int64_t TestPanelSend(int32_t message, int64_t a, int64_t b, int64_t c) {
    if (!HostCallback)
        return -1;
    return HostCallback(HostContext, message == 0 ? CommandMessage : message, a, b, c);
}

#ifdef KV_TEST_NOT_A_PANEL
EXPORT int NotAPanel(void) {
    Append("NotAPanel");
    return 1;
}
#else

EXPORT void ShowFloatingPanelAbout(void) {
    Append("About");
}

EXPORT const char* GetFloatingPanelInfo(void) {
    Append("Info");
    return KV_TEST_PANEL "\a\aA panel that records its calls\a\a1.2\a\aKorvane tests\a\ahttps://example.invalid";
}

EXPORT void InitializeFloatingPanel(const char* settingsFile, const char* autoFillCaption) {
    Append("Initialize %s|%s", settingsFile, autoFillCaption);
}

EXPORT void ShowFloatingPanel(void) {
    Append("Show");
}

EXPORT void ShowFloatingPanelOptions(void) {
    Append("Options");
}

EXPORT void SetFloatingPanelState(KvPanelHostCallback callback, void* context, int32_t message, int32_t readOnly) {
    HostCallback = callback;
    HostContext = context;
    CommandMessage = message;
    Append("State %d %d", (int)message, (int)readOnly);
}

/* One line per node: id level kind state, the name's length, whether the rest of the name is
 * zero-filled, the name, then the twenty field names separated by "|". */
static void AppendRecords(const char* title, const KvPanelRecord* records, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const KvPanelRecord* r = &records[i];
        size_t length = strnlen(r->Name, KV_PANEL_NAME_SIZE);
        int zeroFilled = 1;
        for (size_t k = length; k < KV_PANEL_NAME_SIZE; ++k)
            zeroFilled &= r->Name[k] == 0;
        char fields[2048] = "";
        for (int f = 0; f < KV_PANEL_FIELD_COUNT; ++f) {
            strncat(fields, "|", sizeof fields - strlen(fields) - 1);
            strncat(fields, r->FieldNames[f] ? r->FieldNames[f] : "(null)", sizeof fields - strlen(fields) - 1);
        }
        Append("%s %d %d %d %d %d %d %.*s%s", title, (int)r->Id, (int)r->Level, (int)r->Kind, (int)r->State,
               (int)length, zeroFilled && r->Reserved[0] == 0 && r->Reserved[1] == 0, (int)length, r->Name, fields);
    }
}

EXPORT void SetFloatingPanelData(const KvPanelRecord* records, int32_t recordCount, const KvPanelRecord* bookmarks,
                                 int32_t bookmarkCount) {
    Append("Data %d %d", (int)recordCount, (int)bookmarkCount);
    AppendRecords("R", records, recordCount);
    AppendRecords("B", bookmarks, bookmarkCount);
}

#ifndef KV_TEST_NO_HIDE
EXPORT void HideFloatingPanel(void) {
    Append("Hide");
}
#endif

EXPORT void FreeFloatingPanel(void) {
    HostCallback = NULL;
    HostContext = NULL;
    Append("Free");
}

#endif
