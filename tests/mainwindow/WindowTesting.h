// What the window tests share: a window with a stand-in file dialog and a
// fresh folder for each test, and helpers that act as a user would.
#pragma once

#include "FileDialog.h"
#include "MainForm.h"
#include "TestFiles.h"

#include <QByteArrayList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <memory>

class QWidget;

namespace windowtesting {

// A path's bytes, as the toolkit encodes file names.
std::filesystem::path ToPath(const QString& path);

// Reports the name a test has chosen, and counts how often it was shown.
class FakeFileDialog final : public FileDialog {
public:
    std::filesystem::path ShowOpen() override
    {
        ++opens;
        return ToPath(chosen);
    }
    std::filesystem::path ShowSave() override
    {
        ++saves;
        return ToPath(chosen);
    }
    QString chosen;
    int opens = 0, saves = 0;
};

// Closes the next message box once it is shown, keeping its text.
class MessageCatcher {
public:
    MessageCatcher();
    QString text;

private:
    QTimer timer_;
};

// Notes whether a list popped up as a window of its own.
class PopupWatcher final : public QObject {
public:
    PopupWatcher();
    bool seen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

QString Fixture(const char* name);
QString PathOf(const std::filesystem::path& path);

// Answers the file dialog as a user would, once it is shown:
// types `name` into its name field and presses Return, or with an empty
// name cancels it. Tells through `typed` whether the name was typed.
void AnswerFileDialog(const QString& name, bool* typed = nullptr);

// Everything a user can see of the window, to tell that nothing changed.
QStringList Snapshot(const MainForm& form);

// A drag as a file manager starts it: a raw text/uri-list.
std::unique_ptr<QMimeData> UriList(const QByteArrayList& uris);
QByteArray FileUri(const QString& path);

// Drags `data` onto `target` and drops it there, as the toolkit delivers a
// drop; tells whether the drag was welcome.
bool DragAndDrop(QWidget* target, const QMimeData& data);

// What a screen reader announces a control as. On Linux a list's own name
// is its current item; the list is announced by the label it is tied to.
QString SpokenName(QObject* control);

// Each test starts with a window of its own whose file dialog is a
// FakeFileDialog, and a fresh folder for the files it writes.
class WindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<MainForm> form;
    FakeFileDialog* dialog = nullptr;
    std::unique_ptr<testfiles::TempFolder> folder;

    void OpenFile(const QString& path);
    QString Write(const char* name, const testfiles::Bytes& content);

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

}  // namespace windowtesting
