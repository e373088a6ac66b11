#include "gui/widgets/QXFileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace kv::QXFileDialogs {
namespace {

struct TScript {
    bool On = false;
    QStringList Paths;
    QStringList Asked;
};

TScript& Script() {
    static TScript script;
    return script;
}

// The scripted answer when scripting is on.
bool Scripted(const QString& caption, QString& path) {
    TScript& script = Script();
    if (!script.On)
        return false;
    script.Asked.append(caption);
    path = script.Paths.isEmpty() ? QString() : script.Paths.takeFirst();
    return true;
}

} // namespace

QString OpenFile(QWidget* parent, const QString& caption, const QString& startFolder, const QString& filter) {
    QString path;
    if (Scripted(caption, path))
        return path;
    return QFileDialog::getOpenFileName(parent, caption, startFolder, filter);
}

QString SaveFile(QWidget* parent, const QString& caption, const QString& startPath, const QString& filter) {
    QString path;
    if (Scripted(caption, path))
        return path;
    return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& startFolder) {
    QString path;
    if (Scripted(caption, path))
        return path;
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

void ScriptPath(const QString& path) {
    Script().On = true;
    Script().Paths.append(path);
}

void ResetScript() {
    Script() = TScript();
}

QStringList TakeAsked() {
    QStringList asked;
    asked.swap(Script().Asked);
    return asked;
}

} // namespace kv::QXFileDialogs
