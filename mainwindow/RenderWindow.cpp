// sonabel_render OUTPUT_DIR [FILE...]: draws the window as it starts, then
// after opening each FILE, into OUTPUT_DIR/0-start.png, 1-<name>.png, ...
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.
#include "MainForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

#include <cstdio>
#include <filesystem>

namespace {

class ChosenFile final : public FileDialog {
public:
    std::filesystem::path ShowOpen() override { return name; }
    std::filesystem::path ShowSave() override { return {}; }
    std::filesystem::path name;
};

bool Save(MainForm& window, const QString& path)
{
    // Handles events still pending from show or OpenClick, so that their effects are in the
    // picture.
    QApplication::processEvents();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: sonabel_render OUTPUT_DIR [FILE...]\n");
        return 2;
    }
    const QDir output(arguments[1]);
    auto dialog = std::make_unique<ChosenFile>();
    ChosenFile* chosen = dialog.get();
    MainForm window(std::move(dialog));
    window.show();
    bool ok = Save(window, output.filePath(QStringLiteral("0-start.png")));
    for (int i = 2; i < arguments.size(); ++i) {
        chosen->name = std::filesystem::absolute(argv[i]);  // its bytes, whatever their encoding
        window.OpenClick();
        ok = Save(window,
                  output.filePath(QStringLiteral("%1-%2.png").arg(i - 1).arg(QFileInfo(arguments[i]).baseName())))
             && ok;
    }
    return ok ? 0 : 1;
}
