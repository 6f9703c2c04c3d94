#include "CommandLine.h"
#include "MainForm.h"
#include "StartUpMessages.h"
#include "ToolkitSettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

int main(int argc, char* argv[])
{
    // Before the application object: help, the version and a mistake on
    // the command line need no display.
    const CommandLine commandLine = ReadCommandLine(argc, argv);
    if (commandLine.exitStatus) return *commandLine.exitStatus;
    KeepTheDesktopFromRemembering();
    auto startUp = std::make_unique<StartUpMessages>();
    // The toolkit takes none of the arguments for options of its own: they
    // have been read, and a file's name is not one.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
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
    if (commandLine.file) window.OpenNamedFile(*commandLine.file);
    return application.exec();
}
