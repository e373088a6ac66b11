#pragma once

// A check that a dialog's protected fields each have their on-screen keyboard button.

#include "gui/widgets/StealthEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace kvtest {

// Every keyboard button of `form` ("btnShowVirtualKB"), in order, sits on the same row as the
// field of `fields` at its place, and opens the on-screen keyboard on that field: its "q" key
// (key 14 of the English layout) and Enter type there and nowhere else.
inline void ExpectKeyboardButtonsTypeInto(QWidget& form, const QList<kv::TStealthEdit*>& fields) {
    if (!form.isVisible())
        form.show();
    const QList<QToolButton*> buttons = form.findChildren<QToolButton*>(QStringLiteral("btnShowVirtualKB"));
    ASSERT_EQ(buttons.size(), fields.size());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(fields[i]->objectName().toStdString());
        for (kv::TStealthEdit* field : fields)
            field->Clear();
        const QRect field(fields[i]->mapTo(&form, QPoint(0, 0)), fields[i]->size());
        const QRect button(buttons[i]->mapTo(&form, QPoint(0, 0)), buttons[i]->size());
        EXPECT_TRUE(button.center().y() >= field.top() && button.center().y() <= field.bottom()) << "beside its field";
        EXPECT_GT(button.left(), field.left());
        bool typed = false;
        QTimer::singleShot(0, [&typed] {
            QWidget* keyboard = QApplication::activeModalWidget();
            ASSERT_NE(keyboard, nullptr);
            auto* key = keyboard->findChild<QPushButton*>(QStringLiteral("btnKey14"));
            auto* enter = keyboard->findChild<QPushButton*>(QStringLiteral("btnEnter"));
            ASSERT_TRUE(key && enter);
            key->click();
            enter->click();
            typed = true;
        });
        buttons[i]->click();
        EXPECT_TRUE(typed);
        for (kv::TStealthEdit* other : fields)
            EXPECT_EQ(other->Pass(), other == fields[i] ? QStringLiteral("q") : QString())
                << other->objectName().toStdString();
    }
}

} // namespace kvtest
