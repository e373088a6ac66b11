/*
 * A dialog that edits a folder comment capped at kMaxCommentLength characters: the initial text is
 * cut to the cap, and any edit past it is cut back in the textChanged handler.
 */
#include "gui/tree/FolderCommentDialog.h"

#include "core/settings/Language.h"
#include "core/tree/RecordModel.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv {

TfrmFolderComment::TfrmFolderComment(const QString& comment, QWidget* parent)
    : QDialog(parent), FEdit(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("frmFolderComment"));
    setWindowTitle(GetText(QStringLiteral("Global"), QStringLiteral("strComment")));
    FEdit->setObjectName(QStringLiteral("memComment"));
    FEdit->setPlainText(comment.left(kMaxCommentLength));
    // The limit counts characters; text pasted past it is cut.
    connect(FEdit, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = FEdit->toPlainText();
        // setPlainText emits textChanged again; the second time the text is within the limit, so
        // it stops. The cursor is moved to the end because setPlainText resets it.
        if (text.size() > kMaxCommentLength) {
            FEdit->setPlainText(text.left(kMaxCommentLength));
            FEdit->moveCursor(QTextCursor::End);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FEdit);
    layout->addWidget(buttons);
    resize(420, 300);
}

QString TfrmFolderComment::Comment() const {
    return FEdit->toPlainText();
}

} // namespace kv
