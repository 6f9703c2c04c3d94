/*
 * Drives a real MainForm the way a user would, with keystrokes, drags and dialog answers, and
 * reads back what the window shows. Qt Test calls initTestCase once and then init and cleanup
 * around each test, so no window or folder carries over. Helpers that answer modal windows work
 * from timers and must be set up before the action that opens the window, since that action may
 * not return until the window closes.
 */
#include "WindowTesting.h"

#include "FileNameLabel.h"
#include "ToolkitSettings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

namespace windowtesting {

MessageCatcher::MessageCatcher()
{
    timer_.setInterval(10);
    // Polling works even while a modal box blocks the test, because the box's own event loop still
    // fires the timer. The connection ends with timer_, so the captured this cannot outlive the
    // catcher.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
                text = box->text();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();  // a question is answered はい
                else
                    box->accept();
                // One catcher answers one round only; a later box needs a new MessageCatcher.
                timer_.stop();
            }
        }
    });
    timer_.start();
}

PopupWatcher::PopupWatcher()
{
    QApplication::instance()->installEventFilter(this);
}

bool PopupWatcher::eventFilter(QObject* object, QEvent* event)
{
    // A view embedded in another window is not counted. Once set, seen stays true until the test
    // resets it.
    if (event->type() == QEvent::Show)
        if (auto* view = qobject_cast<QAbstractItemView*>(object); view != nullptr && view->isWindow()) seen = true;
    // False passes the event on, so watching changes nothing.
    return false;
}

QString Fixture(const char* name)
{
    return QString::fromUtf8(SONABEL_FIXTURES) + u'/' + QString::fromLatin1(name);
}

QString PathOf(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::filesystem::path ToPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void AnswerFileDialog(const QString& name, bool* typed)
{
    // Runs at the next turn of the event loop, normally the dialog's own. The name is copied, but
    // the target of typed must still exist by then.
    QTimer::singleShot(0, [name, typed] {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr || shown->objectName() != QStringLiteral("CommonDialog1")) return;
        auto* nameField = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name.isEmpty() || nameField == nullptr
            || !QTest::qWaitFor([&] { return QApplication::focusWidget() == nameField; })) {
            // Closing also when focus never arrives ends the dialog's loop, so the test fails
            // instead of hanging.
            shown->close();
            return;
        }
        QTest::keyClicks(nameField, name);
        if (typed != nullptr) *typed = true;
        QTest::keyClick(nameField, Qt::Key_Return);
    });
}

QStringList Snapshot(const MainForm& form)
{
    QStringList state{form.FileNameText->text(),
                      QString::number(form.VersionCombo->currentIndex()),
                      QString::number(form.GenreCombo->currentIndex()),
                      form.CommentText3->toPlainText(),
                      QString::number(form.ID3v1Frame->isHidden()),
                      QString::number(form.ID3v2Frame->isHidden()),
                      QString::number(form.TrackText->isEnabled())};
    // Pairing name with text shows which box changed when two snapshots differ.
    for (const QLineEdit* box : form.centralWidget()->findChildren<QLineEdit*>())
        state << box->objectName() + '=' + box->text();
    return state;
}

std::unique_ptr<QMimeData> UriList(const QByteArrayList& uris)
{
    auto data = std::make_unique<QMimeData>();
    // Every URI ends in CRLF, the last included: a and b give "a\r\nb\r\n".
    data->setData(QStringLiteral("text/uri-list"), uris.join("\r\n") + "\r\n");
    data->setText(QString::fromUtf8(uris.join('\n')));  // what a box would paste
    return data;
}

QByteArray FileUri(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded();
}

bool DragAndDrop(QWidget* target, const QMimeData& data)
{
    const QPointF at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused drag gets no drop event, so false can mean refusal at either stage.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();  // the file opens once the drop is over
    return drop.isAccepted();
}

QString SpokenName(QObject* control)
{
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
    if (spoken->role() == QAccessible::ComboBox) {
        const auto labels = spoken->relations(QAccessible::Label);
        if (labels.isEmpty()) return {};
        return labels.first().first->text(QAccessible::Name);
    }
    return spoken->text(QAccessible::Name);
}

void WindowTest::OpenFile(const QString& path)
{
    // Set first, because trigger() runs the handler at once and ShowOpen reads chosen.
    dialog->chosen = path;
    form->Open->trigger();
}

QString WindowTest::Write(const char* name, const testfiles::Bytes& content)
{
    return PathOf(folder->Write(name, content));
}

void WindowTest::initTestCase()
{
    KeepNoToolkitSettings();  // as the program does
    // The design's layout, at its 12 pixels whatever the screen's font
    // resolution; larger text is TextSizeTest's.
    QFont design = QApplication::font();
    design.setPixelSize(12);
    QApplication::setFont(design);
}

void WindowTest::init()
{
    auto fake = std::make_unique<FakeFileDialog>();
    // Keeps a borrowed pointer before ownership moves to the form; it must not be used after form
    // is reset.
    dialog = fake.get();
    form = std::make_unique<MainForm>(std::move(fake));
    folder = std::make_unique<testfiles::TempFolder>();
}

void WindowTest::cleanup()
{
    // The window goes before the folder holding the files it may have opened.
    form.reset();
    folder.reset();
}

}  // namespace windowtesting
