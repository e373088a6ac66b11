/*
 * Sends file and folder choosers through one shared script so tests can answer them. While
 * scripting is on, each chooser records its caption and returns the responder's answer if one is
 * set, otherwise the next queued path, or an empty path (a cancel) when the queue is empty.
 * Otherwise the matching QFileDialog call runs.
 */
#include "gui/widgets/QXFileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace kv::QXFileDialogs {
namespace {

// One function-local static, created on first use, is shared by every chooser and test call.
struct TScript {
    bool On = false;
    QStringList Paths;
    QStringList Asked;
    std::function<QString(TChooserKind, const QString&, const QString&)> Responder;
};

TScript& Script() {
    static TScript script;
    return script;
}

// The scripted answer when scripting is on.
bool Scripted(TChooserKind kind, const QString& caption, const QString& start, QString& path) {
    TScript& script = Script();
    if (!script.On)
        return false;
    script.Asked.append(caption);
    // A responder takes precedence, so queued paths stay queued while it is set.
    if (script.Responder)
        path = script.Responder(kind, caption, start);
    else
        path = script.Paths.isEmpty() ? QString() : script.Paths.takeFirst();
    return true;
}

} // namespace

QString OpenFile(QWidget* parent, const QString& caption, const QString& startFolder, const QString& filter) {
    QString path;
    if (Scripted(TChooserKind::ckOpenFile, caption, startFolder, path))
        return path;
    return QFileDialog::getOpenFileName(parent, caption, startFolder, filter);
}

QString SaveFile(QWidget* parent, const QString& caption, const QString& startPath, const QString& filter) {
    QString path;
    if (Scripted(TChooserKind::ckSaveFile, caption, startPath, path))
        return path;
    return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
    QString path;
    if (Scripted(TChooserKind::ckFolder, caption, startFolder, path))
        return path;
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

void ScriptPath(const QString& path) {
    Script().On = true;
    Script().Paths.append(path);
}

void SetResponder(std::function<QString(TChooserKind, const QString&, const QString&)> responder) {
    Script().On = true;
    Script().Responder = std::move(responder);
}

void ResetScript() {
    // Assigning a default TScript turns scripting off and drops paths, record and responder
    // together.
    Script() = TScript();
}

QStringList TakeAsked() {
    QStringList asked;
    // Swapping hands the record to the caller and leaves an empty list behind.
    asked.swap(Script().Asked);
    return asked;
}

} // namespace kv::QXFileDialogs
