#include "gui/widgets/TranslateForm.h"

#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <cstdlib>
#include <utility>

namespace kv {
namespace {

std::function<void()>& FatalHook() {
    static std::function<void()> hook = [] { std::exit(1); };
    return hook;
}

// Shows the fixed error (no language file is there to translate it) and ends the program.
void FailNoLanguage() {
    QXDialogs::Error(QStringLiteral("Cannot load the default language file!"));
    if (FatalHook())
        FatalHook()();
}

// The tab widget and index when `widget` is a page of a QTabWidget (its pages sit in the
// tab widget's own stacked widget).
std::pair<QTabWidget*, int> TabPageOf(QWidget* widget) {
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs ? tabs->indexOf(widget) : -1;
    return {index >= 0 ? tabs : nullptr, index};
}

// Sets `text` as the visible text of `object` by its kind. False for kinds without a caption.
bool ApplyText(QObject* object, const QString& text, const QHash<QWidget*, QLabel*>& labels, bool apply) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (apply)
            action->setText(text);
        return true;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        if (apply)
            menu->setTitle(text);
        return true;
    }
    if (const auto [tabs, index] = TabPageOf(widget); tabs) {
        if (apply)
            tabs->setTabText(index, text);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (apply)
            label->setText(text);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (apply)
            button->setText(text);
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (apply)
            group->setTitle(text);
        return true;
    }
    // A labelled edit: the caption belongs to its label.
    if (QLabel* label = labels.value(widget)) {
        if (apply)
            label->setText(text);
        return true;
    }
    return false;
}

} // namespace

std::function<void()> SetLanguageFatalHook(std::function<void()> hook) {
    return std::exchange(FatalHook(), std::move(hook));
}

void TranslateForm(QWidget* form) {
    TranslateForm(form, *Language());
}

void TranslateForm(QWidget* form, TLanguage& language) {
    if (!form)
        return;
    QString current = language.CurrentLanguage();
    if (!language.FileExists(current)) {
        language.SetCurrentLanguage(TLanguage::EnglishFile);
        current = TLanguage::EnglishFile;
        if (!language.FileExists(current))
            return FailNoLanguage();
    }

    const QString section = form->objectName();
    QHash<QWidget*, QLabel*> labels;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy())
            labels.insert(label->buddy(), label);
    }

    // findChildren walks depth first in the order the children were added: creation order.
    const bool currentIsDefault = current.compare(language.DefaultLanguage(), Qt::CaseInsensitive) == 0;
    QList<QObject*> missing;
    for (QObject* object : form->findChildren<QObject*>()) {
        const QString name = object->objectName();
        // Qt names the inner parts of its composite widgets "qt_…"; they are not ours.
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || !ApplyText(object, {}, labels, false))
            continue;
        const QString text = language.ReadFromFile(current, section, name);
        if (text != TLanguage::ErrorMarker)
            ApplyText(object, text, labels, true);
        else if (!currentIsDefault)
            missing.append(object);
    }

    if (!missing.isEmpty()) {
        QString fallback = language.DefaultLanguage();
        if (!language.FileExists(fallback)) {
            language.SetDefaultLanguage(TLanguage::EnglishFile);
            fallback = TLanguage::EnglishFile;
            if (!language.FileExists(fallback))
                return FailNoLanguage();
        }
        for (QObject* object : std::as_const(missing)) {
            const QString text = language.ReadFromFile(fallback, section, object->objectName());
            if (text != TLanguage::ErrorMarker)
                ApplyText(object, text, labels, true);
        }
    }

    const QString caption = language.GetText(section, QStringLiteral("strFormCaption"));
    if (caption != TLanguage::ErrorMarker)
        form->setWindowTitle(caption);
}

} // namespace kv
