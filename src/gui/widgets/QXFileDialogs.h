#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kv {

// The program's file and folder choosers. Every one goes through here, so a test can answer it
// in advance: while answers are scripted nothing is shown and each chooser takes the next
// scripted path (an empty one is a cancel).
namespace QXFileDialogs {

// An existing file to open; empty when cancelled.
QString OpenFile(QWidget* parent, const QString& caption, const QString& startFolder, const QString& filter);
// A file to write; empty when cancelled.
QString SaveFile(QWidget* parent, const QString& caption, const QString& startPath, const QString& filter);
// An existing folder; empty when cancelled.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder);

// --- answering in advance (tests) ---

enum class TChooserKind { ckOpenFile, ckSaveFile, ckFolder };
// Answers every chooser (kind, caption, start path) until ResetScript; scripting on.
void SetResponder(std::function<QString(TChooserKind kind, const QString& caption, const QString& start)> responder);

// Queues the path the next chooser returns and turns scripting on.
void ScriptPath(const QString& path);
// Scripting off and the queue emptied.
void ResetScript();
// The captions of the choosers asked since the last call; clears the record.
QStringList TakeAsked();

} // namespace QXFileDialogs
} // namespace kv
