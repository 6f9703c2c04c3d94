#include "MainForm.h"
#include "StartUpMessages.h"
#include "ToolkitSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

int main(int argc, char* argv[])
{
    KeepTheDesktopFromRemembering();
    auto startUp = std::make_unique<StartUpMessages>();
    QApplication application(argc, argv);
    startUp.reset();
    KeepNoToolkitSettings();
    // Ties the window to its desktop entry and icon on Wayland.
    QApplication::setDesktopFileName(QStringLiteral(SONABEL_APP_ID));
    // The interface is Japanese whatever the locale, and so are the
    // toolkit's own texts: the file dialog, message box buttons, menus of
    // the text boxes.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    MainForm window;
    window.show();
    return application.exec();
}
