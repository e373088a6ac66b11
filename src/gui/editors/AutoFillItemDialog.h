#pragma once

#include "core/tree/RecordEditRules.h"
#include "core/tree/RecordModel.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kv {

// The auto-fill item dialog: where an item is matched (a window title, a web page address or a
// dummy item of the icon bar), with or without wildcards, and its keystroke script of at most
// 255 characters with a menu of field macros and key names.
class TfrmAddAutoFillItem : public QDialog {
    Q_OBJECT
public:
    struct TSetup {
        TAutoFillItem Item;
        TRecordFields FieldNames; // the group's field names (an empty name ends the list)
        TFieldTypes FieldTypes{};
        // The script an item with an empty one starts with: the group's own default when
        // UseGroupDefault and it is not empty, else the default script of the fields.
        QByteArray GroupDefaultScript;
        bool UseGroupDefault = false;
        // False: only the script can be changed.
        bool ParametersEnabled = true;
        // The window catcher and the browser address; missing ones are not available.
        std::function<bool(QWidget* parent, QString& caption)> CatchWindow;
        std::function<QString()> BrowserUrl;
    };

    explicit TfrmAddAutoFillItem(const TSetup& setup, QWidget* parent = nullptr);

    // The edited item (valid after OK).
    TAutoFillItem Item() const;
    // The entries of the script menu in order (for the menu's texts).
    static QStringList ScriptMenuTexts(const TRecordFields& names);

    QRadioButton* rbAutoFillToWindow;
    QRadioButton* rbAutoFillToWebPage;
    QRadioButton* rbDummyAutoFill;
    QGroupBox* grpParameters;
    QStackedWidget* FPages;
    QLineEdit* edtWindowTitle;
    QCheckBox* chkUseWildcardsInCaption;
    QPushButton* btnChooseWindow;
    QLineEdit* edtURL;
    QCheckBox* chkUseWildcardsInURL;
    QPushButton* btnAddURL;
    QLineEdit* edtScript;
    QPushButton* btnChooseScript;
    QMenu* FScriptMenu;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void TypeChanged();
    void ChooseWindowClicked();
    void AddUrlClicked();
    void OkClicked();
    void BuildScriptMenu(const TRecordFields& names);
    void NotAvailable();

    TSetup FSetup;
};

} // namespace kv
