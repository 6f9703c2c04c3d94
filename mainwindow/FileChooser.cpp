#include "FileChooser.h"

#include "FileDrop.h"
#include "FolderListing.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <system_error>

namespace {

bool IsFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Where the dialog starts: the working folder, as the toolkit's would.
std::filesystem::path StartingFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? PathOf(QDir::homePath()) : folder;
}

// The stored name in `folder` of a typed name: its own bytes where a file
// has them, else the name listed there that reads so.
std::filesystem::path NameIn(const std::filesystem::path& folder, const QString& typed)
{
    const std::filesystem::path own = PathOf(typed);
    if (Exists(folder / own)) return own;
    for (const FolderEntry& entry : ListFolder(folder, true))
        if (entry.shownName == typed) return entry.path.filename();
    return own;
}

bool IsReturn(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

FileChooser::FileChooser(QWidget* parent)
    : QDialog(parent),
      folder_(StartingFolder()),
      model_(new FolderModel(this)),
      watcher_(new QFileSystemWatcher(this)),
      upButton_(new QPushButton(this)),
      folderText_(new QLabel(this)),
      places_(new QListWidget(this)),
      files_(new QTreeView(this)),
      nameField_(new QLineEdit(this)),
      acceptButton_(new QPushButton(this)),
      cancelButton_(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setObjectName(QStringLiteral("CommonDialog1"));
    setSizeGripEnabled(true);

    upButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    upButton_->setText(QStringLiteral("上へ"));
    upButton_->setAccessibleName(QStringLiteral("親フォルダーへ"));
    upButton_->setToolTip(QStringLiteral("親フォルダーへ (Alt+↑)"));
    upButton_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    auto* folderCaption = new QLabel(QStringLiteral("フォルダー:"), this);
    folderText_->setTextFormat(Qt::PlainText);
    folderText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    places_->setObjectName(QStringLiteral("placesList"));
    places_->setAccessibleName(QStringLiteral("場所"));
    places_->installEventFilter(this);

    files_->setObjectName(QStringLiteral("fileList"));
    files_->setAccessibleName(QStringLiteral("ファイルの一覧"));
    files_->setModel(model_);
    files_->setRootIsDecorated(false);
    files_->setItemsExpandable(false);
    files_->setUniformRowHeights(true);
    files_->setAllColumnsShowFocus(true);
    files_->setSortingEnabled(true);
    files_->sortByColumn(0, Qt::AscendingOrder);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The name takes the room that the other columns leave, and each of
    // them is as wide as its widest text, so none is cut short.
    files_->header()->setStretchLastSection(false);
    files_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    files_->installEventFilter(this);

    // The toolkit drops the shortcut's ampersand from a caption's spoken name
    // only once the caption has its box, and a reader keeps the name it was
    // told as the text was set: Orca 48 said "ファイル名(&N):".
    auto* nameCaption = new QLabel(this);
    nameCaption->setBuddy(nameField_);
    nameCaption->setText(QStringLiteral("ファイル名(&N):"));
    nameField_->setObjectName(QStringLiteral("fileNameEdit"));
    auto* completer = new QCompleter(model_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    nameField_->setCompleter(completer);
    acceptButton_->setDefault(true);

    auto* layout = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(upButton_);
    top->addWidget(folderCaption);
    top->addWidget(folderText_, 1);
    layout->addLayout(top, 0, 0, 1, 3);
    auto* lists = new QHBoxLayout;
    lists->addWidget(places_);
    lists->addWidget(files_, 1);
    layout->addLayout(lists, 1, 0, 1, 3);
    layout->addWidget(nameCaption, 2, 0);
    layout->addWidget(nameField_, 2, 1);
    layout->addWidget(acceptButton_, 2, 2);
    layout->addWidget(cancelButton_, 3, 2);
    QWidget* const order[] = {upButton_, places_, files_, nameField_, acceptButton_, cancelButton_};
    for (std::size_t at = 1; at < std::size(order); ++at) setTabOrder(order[at - 1], order[at]);
    // Room for the columns at their widths, and for a long name besides.
    resize(fontMetrics().height() * QSize(52, 30));

    connect(upButton_, &QPushButton::clicked, this, [this] { Enter(folder_.parent_path(), folder_); });
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Enter(item->data(Qt::UserRole).toByteArray().toStdString()); });
    connect(files_, &QTreeView::activated, this, &FileChooser::EnterOrChoose);
    connect(files_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& row) {
        // A file picked in the list is named in the field, as typed.
        if (row.isValid() && files_->selectionModel()->isSelected(row) && !model_->Entry(row).folder)
            nameField_->setText(model_->Entry(row).shownName);
    });
    connect(acceptButton_, &QPushButton::clicked, this, &FileChooser::ChooseTyped);
    connect(cancelButton_, &QPushButton::clicked, this, &FileChooser::reject);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileChooser::ListAgain);
    auto* showHidden = new QAction(this);
    showHidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(showHidden, &QAction::triggered, this, [this] {
        hidden_ = !hidden_;
        ListAgain();
    });
    addAction(showHidden);
}

std::filesystem::path FileChooser::Choose(Purpose purpose)
{
    purpose_ = purpose;
    setWindowTitle(purpose == Purpose::Open ? QStringLiteral("開く") : QStringLiteral("名前を付けて保存"));
    acceptButton_->setText(purpose == Purpose::Open ? QStringLiteral("開く(&O)") : QStringLiteral("保存(&S)"));
    chosen_.clear();
    nameField_->clear();
    ShowPlaces();
    // Listed anew: it follows nothing while hidden.
    Enter(IsFolder(folder_) ? folder_ : StartingFolder());
    nameField_->setFocus(Qt::OtherFocusReason);
    return exec() == Accepted ? chosen_ : std::filesystem::path();
}

void FileChooser::PrepareShowing()
{
    ShowPlaces();
    Enter(folder_);
    static_cast<void>(grab());
    create();
}

void FileChooser::done(int result)
{
    // The completion list is a window of its own, which Return can leave on
    // screen; closed after the dialog, it would hand the keyboard to the
    // hidden dialog rather than to the window.
    if (QWidget* list = nameField_->completer()->popup(); list->isVisible()) list->hide();
    QDialog::done(result);
}

bool FileChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Return acts on the current item at once; the dialog would take it
    // for its default button.
    if (watched == files_ && IsReturn(event)) {
        if (files_->currentIndex().isValid()) EnterOrChoose(files_->currentIndex());
        return true;
    }
    if (watched == files_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        upButton_->click();
        return true;
    }
    if (watched == places_ && IsReturn(event)) {
        if (QListWidgetItem* place = places_->currentItem())
            Enter(place->data(Qt::UserRole).toByteArray().toStdString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FileChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Follow(true);
}

void FileChooser::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    Follow(false);
}

// Both by value: either may be the folder that this replaces.
void FileChooser::Enter(std::filesystem::path folder, std::filesystem::path current)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    folder_ = error ? folder : real;
    model_->Show(ListFolder(folder_, hidden_));
    folderText_->setText(ReadableName(folder_));
    files_->setAccessibleDescription(ReadableName(folder_));
    upButton_->setEnabled(folder_ != folder_.root_path());
    files_->scrollToTop();
    // In a list that has the keyboard, the folder left when going up, else
    // the first entry, so that a reader speaks where the keys now are. Not
    // elsewhere: the toolkit tells a reader of a list's new current entry
    // as of the focus moved there, the keyboard or not.
    if (files_->hasFocus() && model_->rowCount() > 0) {
        const int row = current.empty() ? -1 : model_->RowOf(ReadableName(current.filename()));
        files_->setCurrentIndex(model_->index(std::max(row, 0), 0));
    }
    Follow(isVisible());
}

void FileChooser::ListAgain()
{
    const QModelIndex current = files_->currentIndex();
    const std::filesystem::path currentPath = current.isValid() ? model_->Entry(current).path : std::filesystem::path();
    const QString typed = nameField_->text();
    Enter(folder_, currentPath);
    nameField_->setText(typed);
}

void FileChooser::Follow(bool follow)
{
    // Shown, the folder is followed; hidden, nothing is, since nobody looks.
    // A folder whose path the toolkit cannot name is listed, not followed.
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    const QByteArray bytes = QByteArray::fromStdString(folder_.native());
    const QString named = QFile::decodeName(bytes);
    if (follow && QFile::encodeName(named) == bytes) watcher_->addPath(named);
}

void FileChooser::EnterOrChoose(const QModelIndex& index)
{
    if (!index.isValid()) return;
    const FolderEntry& entry = model_->Entry(index);
    if (entry.folder)
        Enter(entry.path);
    else
        ChooseFile(entry.path);
}

void FileChooser::ChooseTyped()
{
    const QString typed = nameField_->text();
    if (typed.isEmpty()) {
        EnterOrChoose(files_->currentIndex());
        return;
    }
    const std::filesystem::path path = Resolve(typed);
    if (IsFolder(path)) {
        Enter(path);
        nameField_->clear();
    } else if (purpose_ == Purpose::Open && !Exists(path)) {
        Warn(QStringLiteral("「%1」というファイルはありません。").arg(typed));
    } else if (purpose_ == Purpose::Save && !IsFolder(path.parent_path())) {
        Warn(QStringLiteral("「%1」というフォルダーはありません。").arg(ReadableName(path.parent_path())));
    } else {
        ChooseFile(path);
    }
}

void FileChooser::ChooseFile(const std::filesystem::path& path)
{
    chosen_ = path;
    accept();
}

void FileChooser::Warn(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    nameField_->setFocus(Qt::OtherFocusReason);
}

void FileChooser::ShowPlaces()
{
    places_->clear();
    for (const Place& place : Places()) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), place.name, places_);
        item->setData(Qt::UserRole, QByteArray::fromStdString(place.path.native()));
        item->setToolTip(ReadableName(place.path));
        if (place.path == folder_) places_->setCurrentItem(item);
    }
    // A reader has a place to speak as the list takes the keyboard.
    if (places_->currentItem() == nullptr) places_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    places_->setFixedWidth(std::min(places_->sizeHintForColumn(0), fontMetrics().height() * 12)
                           + 2 * places_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// A typed name or path, relative to the folder shown or the home folder
// (~), as the stored names it reads as.
std::filesystem::path FileChooser::Resolve(const QString& typed) const
{
    std::filesystem::path path = folder_;
    QString rest = typed;
    if (rest == u'~' || rest.startsWith(QStringLiteral("~/"))) {
        path = PathOf(QDir::homePath());
        rest.remove(0, 1);
    } else if (rest.startsWith(u'/')) {
        path = "/";
    }
    for (const QString& name : rest.split(u'/', Qt::SkipEmptyParts)) path /= NameIn(path, name);
    return path;
}
