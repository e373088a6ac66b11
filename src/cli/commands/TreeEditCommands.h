#pragma once

#include <QStringList>

namespace kv::cli {

// The commands that change an account's tree: add-folder, add-record, edit, rename, rm,
// restore, bookmark, attach, and extract (which only reads). PATH names an item by the names
// from its group down, joined by "/". Refusals by a rule of the program print the English
// text of their language key and exit with esRefused.
class TTreeEditCommands {
public:
    static int AddFolder(const QStringList& arguments);
    static int AddRecord(const QStringList& arguments);
    static int Edit(const QStringList& arguments);
    static int Rename(const QStringList& arguments);
    static int Remove(const QStringList& arguments);
    static int Restore(const QStringList& arguments);
    static int Bookmark(const QStringList& arguments);
    static int Attach(const QStringList& arguments);
    static int Extract(const QStringList& arguments);
    // The values add-record and edit take, for their help.
    static QStringList RecordValues();
};

} // namespace kv::cli
