#pragma once

#include "core/tree/Search.h"
#include "gui/search/SearchContext.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

// The modal "Search" dialog of "Find...": the text and where to look.
class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    // Starts from `settings`; the text box starts with `previousText` only when "Match whole
    // string only" starts ticked.
    TfrmSearch(const TFindDialogSettings& settings, const QString& previousText, QWidget* parent = nullptr);

    QString Text() const;
    TFindDialogSettings Settings() const;

    QLabel* lblFindWhat;
    QLineEdit* edtFindWhat;
    QGroupBox* gbLookAt;
    QCheckBox* chkNames;
    QCheckBox* chkFieldNames;
    QCheckBox* chkFieldValues;
    QCheckBox* chkWholeString;
    QPushButton* btnSearch;
    QPushButton* btnCancel;

private:
    void SearchClicked();
};

inline constexpr int kMaxFindTextLength = 255;

// "Find...": reads the options from the "Search" section, shows the dialog, writes the options
// back (unless read-only) and searches from the first item. Nothing found gives
// "msgSearchFinished". Cancel returns no result.
TFindResult RunFindDialog(TSearchContext& context, QWidget* parent = nullptr);
// "Find next": the last search from the focused item on. Nothing found (or an empty tree, or
// no search yet) gives "msgSearchFinished".
TFindResult FindNext(TSearchContext& context, QWidget* parent = nullptr);
// True once a search text exists ("Find next" is enabled).
inline bool CanFindNext(const TSearchContext& context) {
    return !context.LastText.isEmpty();
}

} // namespace kv
