#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;

namespace kv {

class TFolderWatch;
class TPluginHost;

// The encryption plug-ins of the plug-in folder as a list, with the chosen one's method,
// version and copyright under it. The folder is watched: 3 seconds after the last change the
// list is read again, keeping the chosen entry when it is still there (else the first).
class TPluginChooser : public QWidget {
    Q_OBJECT
public:
    // `textSection` holds "strEncryptionMethod", "strVersion" and "strCopyright".
    TPluginChooser(TPluginHost& plugins, const QString& textSection, QWidget* parent = nullptr);

    // Reads the folder again now.
    void Reload();
    QStringList Methods() const;
    // The chosen method; empty when none is.
    QString Selected() const;
    // Chooses `method` (any case) when it is listed; false otherwise.
    bool Select(const QString& method);
    void SetReloadDelay(int ms);

    QListWidget* List() const { return FList; }

Q_SIGNALS:
    void SelectionChanged();
    // A plug-in was clicked (the caller may switch to "use a plug-in").
    void Clicked();

private:
    void ShowInfo();

    TPluginHost& FPlugins;
    QString FTextSection;
    QListWidget* FList;
    QLabel* FMethodText;
    QLabel* FVersionText;
    QLabel* FCopyrightText;
    TFolderWatch* FWatch;
};

} // namespace kv
