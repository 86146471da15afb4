#include "platform/ui/ImagePickerController.h"

#include "platform/PhotoLibrary.h"
#include "platform/PictureLoader.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/PhotoIconProvider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSplitter>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

ImagePickerController::ImagePickerController(QObject *parent) : ViewController(QString(), parent)
{}

ImagePickerController::~ImagePickerController()
{
    if (m_loader && m_loader->isLoading())
        QApplication::restoreOverrideCursor();
}

ImagePickerControllerDelegate *ImagePickerController::delegate() const
{
    return m_delegate.get();
}

void ImagePickerController::setDelegate(ImagePickerControllerDelegate *delegate)
{
    m_delegate = delegate;
}

QString ImagePickerController::directory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    if (!s_lastFolder.isEmpty() && QFileInfo(s_lastFolder).isDir())
        return s_lastFolder;
    return PhotoLibrary::picturesFolder();
}

QString ImagePickerController::lastFolder()
{
    return s_lastFolder;
}

void ImagePickerController::setLastFolder(const QString &folder)
{
    s_lastFolder = folder;
}

QList<QUrl> ImagePickerController::places()
{
    QList<QUrl> urls;
    auto add = [&urls](const QString &path) {
        const QUrl url = QUrl::fromLocalFile(path);
        if (!path.isEmpty() && QFileInfo(path).isDir() && !urls.contains(url))
            urls.append(url);
    };
    add(QDir::homePath());
    add(PhotoLibrary::picturesFolder());
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::PicturesLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation})
        add(QStandardPaths::writableLocation(location));
    add(PhotoLibrary::folder());
    add(s_lastFolder);
    return urls;
}

void ImagePickerController::setDirectory(const QString &folder)
{
    m_directory = folder;
    if (m_fileDialog)
        m_fileDialog->setDirectory(directory());
}

QString ImagePickerController::nameFilter()
{
    QStringList patterns;
    for (const char *suffix : {"png", "jpg", "jpeg", "gif", "bmp"}) {
        const QString lower = QString::fromLatin1(suffix);
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    return QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString ImagePickerController::messageForFailure(ImageDecoder::Failure failure)
{
    switch (failure) {
    case ImageDecoder::Failure::None:
        return {};
    case ImageDecoder::Failure::Unreadable:
        return QStringLiteral("无法读取这个文件。");
    case ImageDecoder::Failure::NotAPicture:
        return QStringLiteral("这个文件不是可以使用的图片（只能使用 PNG、JPEG、GIF 或 BMP 图片）。");
    case ImageDecoder::Failure::TooLarge:
        return QStringLiteral("这张图片太大了，无法使用。请选一张小一些的图片。");
    case ImageDecoder::Failure::Damaged:
        return QStringLiteral("这张图片已损坏，无法打开。");
    case ImageDecoder::Failure::Incomplete:
        return QStringLiteral("这张图片不完整，无法使用。文件可能没有完整复制或下载，请换一张图片。");
    }
    return {};
}

void ImagePickerController::loadView()
{
    auto *root = new QWidget;
    root->resize(screen().bounds().toSize());
    root->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);

    // The dialog lives inside the screen rather than in a window of its own: it is the screen.
    auto *dialog = new QFileDialog(root, QStringLiteral("照片"), directory(), nameFilter());
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::List);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("位置"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("文件名"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("类型"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("选取"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    dialog->setAccessibleName(QStringLiteral("选取照片"));
    dialog->setSizeGripEnabled(false);
    dialog->setMinimumSize(0, 0);
    // Thumbnails, gathered beside the window by the dialog's own file thread.
    // One provider for every picker, never freed: the dialog's file thread may still ask it for
    // an icon while a closed picker is being deleted.
    static PhotoIconProvider *const iconProvider = new PhotoIconProvider;
    dialog->setIconProvider(iconProvider);
    // The user's places, in a narrow column beside the files: the phone-wide screen gives the
    // photos the most room.
    dialog->setSidebarUrls(places());
    if (auto *sidebar = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar"))) {
        sidebar->setAccessibleName(QStringLiteral("位置"));
        sidebar->setMinimumWidth(0);
        sidebar->setTextElideMode(Qt::ElideRight);
        // Small icons leave the narrow column's width to the places' names.
        sidebar->setIconSize(QSize(16, 16));
    }
    if (auto *split = dialog->findChild<QSplitter *>(QStringLiteral("splitter"))) {
        split->setAccessibleName(QStringLiteral("照片"));
        split->setSizes({kPlacesWidth, int(screen().bounds().width()) - kPlacesWidth});
        for (int i = 1; i < split->count(); ++i)
            split->handle(i)->setAccessibleName(QStringLiteral("调整位置栏宽度"));
    }
    // The path box gets the width of the top row: no view switches (the list shows thumbnails),
    // no new folders in a read-only picker, and the single type needs no row of its own.
    for (const char *name : {"listModeButton", "detailModeButton", "newFolderButton",
                             "forwardButton", "lookInLabel", "fileTypeLabel", "fileTypeCombo"})
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name)))
            widget->hide();
    if (auto *lookIn = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        lookIn->setMinimumWidth(0);
        lookIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (auto *buttons = dialog->findChild<QWidget *>(QStringLiteral("buttonBox")))
        buttons->setAccessibleName(QStringLiteral("选择或取消"));
    for (const char *name : {"listView", "treeView"})
        if (auto *files = dialog->findChild<QAbstractItemView *>(QLatin1String(name))) {
            files->setAccessibleName(QStringLiteral("照片列表"));
            files->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
        }
    layout->addWidget(dialog);
    connect(dialog, &QDialog::finished, this, &ImagePickerController::dialogFinished);
    m_fileDialog = dialog;
    setView(root);
    dialog->show();
}

void ImagePickerController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!m_fileDialog)
        return;
    // Photos may have arrived since the picker was last open.
    m_fileDialog->setDirectory(directory());
    m_fileDialog->show();
}

void ImagePickerController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_fileDialog)
        return;
    // The keyboard starts in the list of files: the arrows choose, Return picks.
    if (auto *files = m_fileDialog->findChild<QAbstractItemView *>(QStringLiteral("listView")))
        files->setFocus();
    else
        m_fileDialog->setFocus();
}

void ImagePickerController::dialogFinished(int result)
{
    if (result != QDialog::Accepted) {
        cancel();
        return;
    }
    const QStringList files = m_fileDialog ? m_fileDialog->selectedFiles() : QStringList();
    if (files.isEmpty() || !pickFileInBackground(files.constFirst())) {
        // Still the picker's turn: the dialog closed itself on the choice.
        if (m_fileDialog)
            m_fileDialog->show();
    }
}

Result<QImage, ImageDecoder::Failure> ImagePickerController::readPicture(const QString &path)
{
    // The user chose this path: a link they chose is followed to the file it names.
    const QString target = QFileInfo(path).canonicalFilePath();
    return ImageDecoder::readFile(target.isEmpty() ? path : target);
}

bool ImagePickerController::pickFile(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const Result<QImage, ImageDecoder::Failure> picture = readPicture(path);
    if (!picture.ok()) {
        refuse(path, picture.kind(), picture.error());
        return false;
    }
    // The next picker opens where this photo was found.
    s_lastFolder = QFileInfo(target.isEmpty() ? path : target).absolutePath();
    if (ImagePickerControllerDelegate *d = delegate())
        d->imagePickerController(this, *picture, QVariantMap());
    return true;
}

bool ImagePickerController::pickFileInBackground(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString file = target.isEmpty() ? path : target;
    if (!m_loader) {
        m_loader = new PictureLoader(this);
        connect(m_loader, &PictureLoader::preview, this, [this](const QImage &standIn) {
            if (ImagePickerControllerDelegate *d = delegate())
                d->imagePickerController(this, standIn, {{PreviewKey, true}});
        });
        connect(m_loader, &PictureLoader::loaded, this, [this](const QImage &picture) {
            QApplication::restoreOverrideCursor();
            if (ImagePickerControllerDelegate *d = delegate())
                d->imagePickerController(this, picture, QVariantMap());
        });
        connect(m_loader, &PictureLoader::failed, this,
                [this](ImageDecoder::Failure failure, const QString &error) {
                    QApplication::restoreOverrideCursor();
                    refuse(m_loadingPath, failure, error);
                    // The choice is the user's again.
                    if (m_fileDialog)
                        m_fileDialog->show();
                });
    }
    if (m_loader->isLoading())
        QApplication::restoreOverrideCursor();
    const Result<QImage, ImageDecoder::Failure> picture = m_loader->load(file);
    if (!picture.ok()) {
        refuse(path, picture.kind(), picture.error());
        return false;
    }
    // The next picker opens where this photo was found.
    s_lastFolder = QFileInfo(file).absolutePath();
    if (picture->isNull()) {
        // A large photo: it decodes beside the window, which stays usable; the pointer says so.
        m_loadingPath = path;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        return true;
    }
    if (ImagePickerControllerDelegate *d = delegate())
        d->imagePickerController(this, *picture, QVariantMap());
    return true;
}

void ImagePickerController::refuse(const QString &path, ImageDecoder::Failure failure,
                                   const QString &error)
{
    // A completion list left open by typing the name would cover the message.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
    qWarning("photo picker: cannot use %s: %s", qPrintable(path), qPrintable(error));
    auto *alert =
        new ActionSheet(messageForFailure(failure), nullptr, QString(), QStringLiteral("确定"));
    alert->showInView(view());
}

void ImagePickerController::cancel()
{
    if (ImagePickerControllerDelegate *d = delegate())
        d->imagePickerControllerDidCancel(this);
}
