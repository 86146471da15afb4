#pragma once

#include "gallery/GalleryScreen.h"
#include "gallery/GalleryViewDelegate.h"
#include "platform/ui/WeakDelegate.h"
#include "session/PaintingDelegate.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class GestureClock;
class PaintingCell;
class PictureDragSource;
class Keyring;
class UserDefaults;
class QScrollArea;
class QVBoxLayout;

// The gallery list: every painting of the gallery as a grid of thumbnails (4 a row in portrait,
// 6 in landscape), oldest first, with the count below; a thumbnail opens the detail screen.
// The index is read again each time the list appears.
class GalleryViewController : public GalleryScreen, public GalleryViewDelegate {
    Q_OBJECT
public:
    static constexpr int kFooterHeight = 60;
    static constexpr int kCountLabelWidth = 90;
    // Narrower than the 7 points right of the last thumbnail, so that it covers none of them.
    static constexpr int kScrollBarWidth = 6;

    // The gallery kept in documentsPath. Its pictures' drags time a finger's hold by `clock`,
    // which must outlive the controller.
    GalleryViewController(const QString &documentsPath, GestureClock &clock,
                          QObject *parent = nullptr);

    // The painting screen that an entry edited again goes back to.
    void setPaintingViewController(PaintingDelegate *painting) { m_painting = painting; }
    PaintingDelegate *paintingViewController() const { return m_painting.get(); }
    // The settings and keyring the detail's mail composer works with; no mail without them.
    void setMailSettings(UserDefaults *settings, Keyring *keyring)
    {
        m_mailSettings = settings;
        m_keyring = keyring;
    }

    // The index as last read; nothing while no index file was ever found.
    std::optional<QStringList> galleryArray() const { return m_galleryArray; }
    int columns() const { return m_columns; }
    int screenWidth() const { return m_screenWidth; }
    QLabel *lbPaintingCount() const { return m_lbPaintingCount; }
    QScrollArea *tableView() const { return m_tableView; }
    QWidget *footerView() const { return m_footerView; }

    int numberOfRows() const;
    PaintingCell *cellForRow(int row) const;
    // Drags the thumbnails' paintings out of the app.
    PictureDragSource *dragSource();

    void initColumns();
    void loadGalleryArray();
    void loadFooterView();
    void reloadData();

    void loadPainting(int name) override;

    void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                          double duration) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setColumnsForOrientation(InterfaceOrientation orientation);
    void placeCountLabel();
    void showFarRowsSlice();
    QLabel *countLabel();
    QString countText() const;

    std::optional<QStringList> m_galleryArray;
    int m_columns = 4;
    int m_screenWidth = 320;
    QPointer<QLabel> m_lbPaintingCount;
    struct CountFit;
    std::shared_ptr<CountFit> m_countFit;
    QScrollArea *m_tableView = nullptr;
    QWidget *m_rowsView = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_footerView = nullptr;
    QList<PaintingCell *> m_cells;
    // New rows out of the first screen, kept hidden (their place held) until a slice shows them.
    static constexpr int kFarRowsPerSlice = 4;
    QList<QPointer<PaintingCell>> m_farRowsToShow;
    WeakDelegate<PaintingDelegate> m_painting;
    UserDefaults *m_mailSettings = nullptr;
    QString m_documentsPath;
    GestureClock *m_clock;
    Keyring *m_keyring = nullptr;
    PictureDragSource *m_dragSource = nullptr;
};
