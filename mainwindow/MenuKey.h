// F10 opens a window's first menu, as it does in the desktop's other
// programs, and the menu bar holds the keyboard while its menus are open,
// as it does after Alt. Otherwise the toolkit hands the keyboard back to
// the window's box for a moment whenever the user moves from one menu to
// the next, and a screen reader speaks that box in place of the new menu.
#pragma once

class QMainWindow;

void OpenFirstMenuWithF10(QMainWindow* window);
