#include "MenuKey.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <memory>

void OpenFirstMenuWithF10(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    auto* key = new QShortcut(QKeySequence(Qt::Key_F10), window);
    // Where the keyboard was before F10; it goes back there once no menu is open.
    auto returnTo = std::make_shared<QPointer<QWidget>>();
    QObject::connect(key, &QShortcut::activated, bar, [bar, returnTo] {
        const QList<QAction*> menus = bar->actions();
        if (menus.isEmpty()) return;
        if (QWidget* focus = QApplication::focusWidget(); focus != bar) *returnTo = focus;
        bar->setFocus(Qt::MenuBarFocusReason);
        bar->setActiveAction(menus.first());
    });
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        if (menu == nullptr) continue;
        // Moving to the next menu hides this one first: wait until the
        // next is shown before deciding that none is open.
        QObject::connect(menu, &QMenu::aboutToHide, bar, [bar, returnTo] {
            QTimer::singleShot(0, bar, [bar, returnTo] {
                if (QApplication::activePopupWidget() != nullptr) return;
                if (bar->hasFocus() && *returnTo)
                    (*returnTo)->setFocus(Qt::MenuBarFocusReason);
                else if (bar->hasFocus())
                    bar->clearFocus();
                *returnTo = nullptr;
            });
        });
    }
}
