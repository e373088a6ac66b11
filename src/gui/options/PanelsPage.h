#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QUrl;

namespace kv {

class TFloatingPanelHost;
class TFolderWatch;
class TOptions;

// The rules of the options dialog's "Floating panels" page: the panels of the panel folder as
// "name vVersion" (read again 3 seconds after the folder changes), "Enable Floating Panel"
// only with at least one panel, "Configure" and "About" only with a chosen one.
class TPanelsPage : public QObject {
public:
    struct TControls {
        QCheckBox* Enable;
        QListWidget* List;
        QPushButton* Configure;
        QPushButton* About;
        QPushButton* GetMore;
    };

    // `host` may be null (no panels at all); `settingsFile` is what a configured panel stores into.
    TPanelsPage(const TControls& controls, TFloatingPanelHost* host, QString settingsFile,
                std::function<void(const QUrl&)> openUrl, QWidget* window);

    void Load(const TOptions& options);
    // "ShowPanel" only when enabled with a chosen panel; "PanelName" the chosen one, else "DefaultKVPanel".
    void Store(TOptions& options) const;
    // Reads the folder again, keeping the chosen panel when it is still there (else the first).
    void Reload();
    QString Selected() const;
    TFolderWatch* Watch() const { return FWatch; }

private:
    void UpdateControls();
    void Configure();
    void About();

    TControls FControls;
    TFloatingPanelHost* FHost;
    QString FSettingsFile;
    std::function<void(const QUrl&)> FOpenUrl;
    QWidget* FWindow;
    TFolderWatch* FWatch = nullptr;
};

} // namespace kv
