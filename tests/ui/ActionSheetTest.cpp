/*
 * Checks ActionSheet's keyboard handling for several button sets: where the focus starts after
 * showInView, whether button 0 gets the destructive role, and which index Return, Space or Escape
 * emits through clickedButtonAtIndex. Each case uses a fresh active window, and a QPointer shows
 * whether the sheet went away after answering.
 */
#include "platform/ui/ActionSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The keyboard's first answer to a sheet is never a loss: it starts on the cancel button, and a
// sheet that only tells something has one plain button that Escape gives too.
TEST(ActionSheetKeys, TheFocusStartsOnCancelAndALoneButtonIsAPlainAcknowledgement)
{
    const struct {
        const char *what;
        QString cancel;
        QString destructive;
        QStringList others;
        Qt::Key key;
        int expectedAnswer; // -1: the key gives no answer
        // True when the sheet's single button is given as either the destructive or the cancel
        // title.
        bool lone;
    } cases[] = {
        {"delete, Return", "取消", "删除", {}, Qt::Key_Return, 1, false},
        {"delete, Space", "取消", "删除", {}, Qt::Key_Space, 1, false},
        {"edit, Return", "取消", {}, {"编辑"}, Qt::Key_Return, 1, false},
        {"share, Escape", "取消", {}, {"保存到相簿", "Email给朋友"}, Qt::Key_Escape, 2, false},
        {"message as destructive, Escape", {}, "确定", {}, Qt::Key_Escape, 0, true},
        {"message as destructive, Return", {}, "确定", {}, Qt::Key_Return, 0, true},
        {"message as cancel, Escape", "确定", {}, {}, Qt::Key_Escape, 0, true},
        {"two answers, no cancel, Escape", {}, "删除", {"保留"}, Qt::Key_Escape, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(320, 480);
        window.show();
        window.activateWindow();
        // Key clicks go to the active window's focus widget, so the window must be active before
        // the sheet is shown.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *sheet =
            new ActionSheet(QStringLiteral("?"), nullptr, c.cancel, c.destructive, c.others);
        QPointer<ActionSheet> guard(sheet);
        int answer = -1;
        QObject::connect(sheet, &ActionSheet::clickedButtonAtIndex, [&](int i) { answer = i; });
        sheet->showInView(&window);
        QCoreApplication::processEvents();

        // In the share case the two others sit at 0 and 1 and cancel at 2, which is why Escape
        // there expects 2.
        const int start = c.cancel.isEmpty() ? 0 : sheet->cancelButtonIndex();
        EXPECT_EQ(QApplication::focusWidget(), sheet->buttonAtIndex(start));
        if (c.lone)
            EXPECT_NE(sheet->buttonAtIndex(0)->property("role").toString(),
                      QStringLiteral("destructive"))
                << "a lone button is never drawn as a destructive one";
        else if (sheet->destructiveButtonIndex() >= 0)
            EXPECT_EQ(sheet->buttonAtIndex(0)->property("role").toString(),
                      QStringLiteral("destructive"));

        QTest::keyClick(window.windowHandle(), c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(answer, c.expectedAnswer);
        // An answered sheet may be deleted later, hence the wait. An unanswered one must still be
        // visible.
        if (c.expectedAnswer >= 0)
            EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
        else
            EXPECT_TRUE(guard && guard->isVisible()) << "the sheet waits for an answer";
    }
}

} // namespace
