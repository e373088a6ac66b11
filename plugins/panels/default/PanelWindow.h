#pragma once

#include "KorvanePanelPlugin.h"
#include "PanelSettings.h"

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QListView;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTabWidget;

namespace kvpanel {

// One node as the panel keeps it: copies of what the host passed (no values, ever).
struct TPanelNode {
    QString Name;
    int Level = 0;
    int Id = 0;
    int Kind = 0;
    int State = 0;
    std::array<QString, KV_PANEL_FIELD_COUNT> Fields;
};

class TNodeListModel;

// The panel: a small tool window that stays on top and never takes the activation, so the
// window the user works in stays the one auto-fill types into. Two pages: the bookmarks and
// all records (by group); a double click auto-fills a record, its context menu copies, opens
// and mails its fields through the program.
class TPanelWindow : public QWidget {
public:
    TPanelWindow(const QString& settingsFile, const QString& autoFillCaption);
    ~TPanelWindow() override;

    void SetHost(KvPanelHostCallback callback, void* context, int message, bool readOnly);
    void SetData(std::vector<TPanelNode> nodes, std::vector<TPanelNode> bookmarks);
    void ShowPanel();
    void HidePanel();
    // Stores the position when asked to (before the panel goes away).
    void StorePosition();

    // The options dialog and the about box (modal), also without a window.
    static void ShowOptions(const QString& settingsFile);
    static void ShowAbout(const QString& settingsFile);

private:
    void BuildLayout();
    void FillGroups();
    const TPanelNode* SelectedNode() const;
    const TPanelNode* NodeAt(const QModelIndex& index, bool bookmarks) const;
    void ShowMenu(const TPanelNode& node, const QPoint& at);
    void Send(int command, int id = -1, int field = -1);
    QString Text(const char* english) const;

    QString FSettingsFile;
    QString FAutoFillCaption;
    TPanelSettings FSettings;
    KvPanelHostCallback FCallback = nullptr;
    void* FContext = nullptr;
    int FMessage = KV_PANEL_COMMAND_MESSAGE;
    bool FReadOnly = false;
    std::vector<TPanelNode> FBookmarks;
    QTabWidget* FTabs;
    QListWidget* FBookmarkList;
    QComboBox* FGroups;
    QListView* FAllList;
    TNodeListModel* FModel;
    QPushButton* FAutoFill;
    QPushButton* FSmartAutoFill;
    QPushButton* FShowProgram;
};

// The panel's few texts in German, by their English form; English when there is none.
QString Translate(const char* english, bool german);

} // namespace kvpanel
