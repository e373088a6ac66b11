#pragma once

#include "core/tree/Tree.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QToolButton;

namespace kv {

class TMainActions;

// One icon of the icon bar: an auto-fill entry of a record, shown with its caption.
struct TIconBarEntry {
    TNodeId Record = kNoNode;
    int Item = 0;
    QString Caption;
};

// The icon-bar working mode's page: large icons, one per icon-bar auto-fill entry, and seven
// buttons on a left bar (auto-fill, edit, add, delete at the top; switch mode, options and log
// off at the bottom).
class TIconBarPage : public QWidget {
    Q_OBJECT
public:
    TIconBarPage(TMainActions& actions, QWidget* parent);

    // Fills the list; the first icon is selected and focused.
    void SetEntries(const QList<TIconBarEntry>& entries);
    // The selected icon's entry; Record is kNoNode without a selection.
    TIconBarEntry Selected() const;
    bool ListHasFocusAndSelection() const;
    // Hints after a language change.
    void Translate();
    // The wallpapers and the buttons' pictures from the skin (at log-on and on the apply-skin message).
    void LoadPictures();

    // Double click, Enter or the auto-fill button on an icon.
    std::function<void(const TIconBarEntry&)> OnAutoFill;
    // The edit button: the record is opened in the record editor.
    std::function<void(const TIconBarEntry&)> OnEdit;

    QListWidget* lvwDummy;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* Button(const char* name, const char* picture);

    QList<TIconBarEntry> FEntries;
    QList<QToolButton*> FButtons;
    QWidget* FBar = nullptr;
};

} // namespace kv
