#pragma once

#include "core/tree/RecordEditRules.h"
#include "core/tree/RecordModel.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace kv {

struct TEditorContext;
class TIpAddressEdit;
class TStealthEdit;

// The record editor: the name, one row per field of the group (a control by field type), the
// comment, the expiry settings and the auto-fill items. In its default-values mode it edits a
// group's default values, default expiry and default auto-fill instead (no name row).
class TfrmEditRecord : public QDialog {
    Q_OBJECT
public:
    enum TMode { emRecord, emDefaults };

    struct TSetup {
        TMode Mode = emRecord;
        bool IsNew = false;
        // The entry as it starts (record mode: the record with its group's types; defaults
        // mode: Fields holds the group's default values).
        TPasswordEntry Entry;
        TRecordFields FieldNames; // the group's field names
        // Record mode: the name check of OK (empty: accepted, else a language key of the
        // editor's section).
        std::function<QString(const QByteArray& name)> CheckName;
        // The content of a stored attachment (extracting a file the edit did not change).
        std::function<QByteArray(const QByteArray& fileName, const QByteArray& id, bool& found)> ReadAttachment;
    };

    TfrmEditRecord(TEditorContext& context, const TSetup& setup, QWidget* parent = nullptr);

    // The edited entry (after OK; LastChanged already follows the "last changed" rule).
    TPasswordEntry Entry() const { return FResult; }
    const TAttachedFiles& Files() const { return FFiles; }
    bool KeepLastChanged() const;

    // One row of the field list.
    struct TFieldRow {
        std::uint8_t Type = 0;
        QLabel* Label = nullptr;
        QLineEdit* Edit = nullptr;         // every type but IP address (the File name box too)
        TStealthEdit* Password = nullptr;  // Password and Additional password (Edit is the same box)
        TIpAddressEdit* Address = nullptr; // IP address
        QByteArray StoredValue;            // the value when the editor opened
        QByteArray FileValue;              // File: name + marker + id, or empty
        QList<QWidget*> Buttons;
    };
    const TFieldRow& Row(int index) const { return FRows[size_t(index)]; }
    int RowCount() const { return int(FRows.size()); }

    // Public for tests: the buttons of the file rows.
    void AttachFileTo(int index);
    void ExtractFileOf(int index);
    void RemoveFileOf(int index);

    QTabWidget* pgcEditRecord;
    QLineEdit* edtRecordName;
    QGroupBox* grpFields;
    QPlainTextEdit* memComment;
    QRadioButton* rbNeverExpire;
    QRadioButton* rbExpirePeriod;
    QSpinBox* spnExpirePeriod;
    QRadioButton* rbExpireDate;
    QDateEdit* dtpExpireDate;
    QLabel* lblLastChanged;
    QCheckBox* chkDontWriteDate;
    QTreeWidget* lvwAutoFill;
    QPushButton* btnAddAutoFill;
    QPushButton* btnEditAutoFill;
    QPushButton* btnRemoveAutoFill;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    QWidget* BuildRecordPage();
    QWidget* BuildExpirePage();
    QWidget* BuildAutoFillPage();
    void AddFieldRow(QWidget* page, QGridLayout* grid, int index);
    QToolButton* MacroButton(QWidget* parent, QLineEdit* edit);
    void ShowKeyboard(TStealthEdit* edit);
    void GeneratePassword(TStealthEdit* edit);
    // Fills `edit` with a password of stored generator category `number`.
    void GenerateFromCategory(TStealthEdit* edit, int number);
    void TakeGenerated(TStealthEdit* edit, const QString& password);
    void TakeBrowserUrl(QLineEdit* edit);
    void ChooseCommandLine(QLineEdit* edit);
    void RefreshAutoFillList();
    void EditAutoFillItem(int index); // -1: a new item
    void OkClicked();
    QByteArray ValueOf(int index) const;

    TEditorContext& FContext;
    TSetup FSetup;
    std::vector<TFieldRow> FRows;
    TAttachedFiles FFiles;
    QList<TAutoFillItem> FItems;
    TPasswordEntry FResult;
};

} // namespace kv
