/* The interface between Korvane and a floating panel plug-in.
 *
 * A floating panel is a shared object "<name>.so" in the program's Plugins/FloatingPanels
 * folder; its name is the file name without ".so". It shows a small window of its own that
 * lists the open account's records and bookmarks and asks the program to act on them. A
 * library is a panel only when it exports all nine functions below with C linkage.
 *
 * The panel runs inside the program's process, on its GUI thread and its QApplication (a Qt
 * panel creates no QApplication of its own). Every function is called on that thread, and the
 * panel calls the host back on it too. Texts are UTF-8 and zero-terminated.
 *
 * Order of use: GetFloatingPanelInfo when panels are listed (the library is then released
 * again); InitializeFloatingPanel after loading; SetFloatingPanelState; SetFloatingPanelData
 * (again whenever the tree changes); ShowFloatingPanel / HideFloatingPanel;
 * FreeFloatingPanel before the library is released. ShowFloatingPanelOptions and
 * ShowFloatingPanelAbout run modal windows of the panel and return when they close.
 *
 * The panel never receives a field value: only names, levels, kinds, states and the names of
 * the fields that hold a value.
 */
#ifndef KORVANE_PANEL_PLUGIN_H
#define KORVANE_PANEL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_PANEL_NAME_SIZE 100
#define KV_PANEL_FIELD_COUNT 20

/* The message number the host passes to SetFloatingPanelState: commands of the panel. */
#define KV_PANEL_COMMAND_MESSAGE 1803
/* Asks the host for a popup menu at a screen position. */
#define KV_PANEL_MENU_MESSAGE 0x070C

/* Commands (argument a of KV_PANEL_COMMAND_MESSAGE). Any other number focuses the record with
 * the id in argument b and runs the program's auto-fill on it. */
#define KV_PANEL_SMART_AUTOFILL 3 /* auto-fill the active window from its caption or address */
#define KV_PANEL_SHOW_PROGRAM 4   /* bring the program's main window to the front */
#define KV_PANEL_COPY_FIELD 5     /* copy field c of record b to the clipboard */
#define KV_PANEL_OPEN_URL 6       /* open URL field c of record b */
#define KV_PANEL_RUN_COMMAND 7    /* open or run command-line field c of record b */
#define KV_PANEL_SEND_MAIL 8      /* write to e-mail field c of record b */
#define KV_PANEL_AUTOFILL 0       /* auto-fill record b (as any number not listed above does) */

/* Menus (argument a of KV_PANEL_MENU_MESSAGE); b and c are the screen position x and y. */
#define KV_PANEL_MENU_TREE 1      /* the whole tree */
#define KV_PANEL_MENU_BOOKMARKS 2 /* the bookmarked records */

/* Node kinds and record states. */
#define KV_PANEL_KIND_GROUP 0
#define KV_PANEL_KIND_FOLDER 1
#define KV_PANEL_KIND_RECORD 2
#define KV_PANEL_STATE_BOOKMARKED 1
#define KV_PANEL_STATE_EXPIRED 2 /* expired and not bookmarked */

/* One tree node, in tree order (pre-order). 272 bytes on 64-bit Linux.
 *
 * Name: the node's name in UTF-8, zero-filled after it; a name of 100 bytes or more is cut at
 * a character boundary to at most 100 bytes and is then not terminated.
 * Level: 0 for a group, 1 for its children and so on.
 * Id: the node's index in the whole tree in tree order, counting the trash and the nodes in it
 * (which are never passed), so it names the same node in a command sent back.
 * FieldNames: for a record, the group's name of each field that holds a value in this record,
 * "" for every other index and for groups and folders; never NULL. The texts are the host's
 * and stay valid only during the SetFloatingPanelData call: copy what you keep. */
typedef struct KvPanelRecord {
    char Name[KV_PANEL_NAME_SIZE];
    int32_t Level;
    int32_t Id;
    uint8_t Kind;
    uint8_t State;
    uint8_t Reserved[2]; /* zero */
    const char* FieldNames[KV_PANEL_FIELD_COUNT];
} KvPanelRecord;

/* The host's callback. message is the number given to SetFloatingPanelState (commands) or
 * KV_PANEL_MENU_MESSAGE. For commands: a = command, b = record id, c = field index (0-19, or
 * -1 when none is named). For menus: a = menu kind, b = x, c = y. Pass back the context given
 * to SetFloatingPanelState unchanged. The result is the host's answer: 0 when handled, 1 for a
 * menu kind it does not know. Ids of nodes that no longer exist are ignored. Call it only on
 * the GUI thread and never from within a call of the host into the panel. */
typedef int64_t (*KvPanelHostCallback)(void* context, int32_t message, int64_t a, int64_t b, int64_t c);

/* Shows the panel's about box (modal). */
void ShowFloatingPanelAbout(void);
/* The panel's description: fields separated by two characters of code 7 ("\a\a"): name,
 * description, version, author, address. The text is the panel's and stays valid while the
 * library is loaded. */
const char* GetFloatingPanelInfo(void);
/* settingsFile: path of the open account's settings file (an INI file; a panel may keep its
 * own section there). autoFillCaption: the program's text for the auto-fill command. */
void InitializeFloatingPanel(const char* settingsFile, const char* autoFillCaption);
/* Shows the panel without taking the activation: the window that was active stays active. */
void ShowFloatingPanel(void);
/* Shows the panel's options dialog (modal). */
void ShowFloatingPanelOptions(void);
/* Where to send commands: callback and its context, the message number of commands, and
 * whether the account is open read-only (non-zero). */
void SetFloatingPanelState(KvPanelHostCallback callback, void* context, int32_t message, int32_t readOnly);
/* Every node outside the trash, and copies of the bookmarked records' entries in tree order.
 * The arrays stay valid only during the call. */
void SetFloatingPanelData(const KvPanelRecord* records, int32_t recordCount, const KvPanelRecord* bookmarks,
                          int32_t bookmarkCount);
/* Hides the panel. */
void HideFloatingPanel(void);
/* Releases everything the panel made (windows, timers): the library is unloaded next. */
void FreeFloatingPanel(void);

#ifdef __cplusplus
}
#endif

#endif
