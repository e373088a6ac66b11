#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kv {

// The folder comment: a multi-line box of at most 50 000 characters.
class TfrmFolderComment : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFolderComment(const QString& comment, QWidget* parent = nullptr);
    QString Comment() const;

private:
    QPlainTextEdit* FEdit;
};

} // namespace kv
