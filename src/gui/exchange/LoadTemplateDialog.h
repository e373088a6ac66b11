#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QUrl;

namespace kv {

// "Add record from template": the template file (chosen with Browse, never typed) and a link to
// where templates can be downloaded. OK needs a file.
class TfrmLoadTemplate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoadTemplate(std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    QString FileName() const;

    // The chosen template file; empty when the dialog was cancelled.
    static QString Run(const std::function<void(const QUrl&)>& openUrl, QWidget* parent);

    QLineEdit* edtFileName;
    QPushButton* btnBrowse;
    QLabel* lblDownloadTemplate;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void BrowseClicked();
    void OkClicked();

    std::function<void(const QUrl&)> FOpenUrl;
};

} // namespace kv
