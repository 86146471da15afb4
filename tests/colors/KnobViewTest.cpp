#include "colors/KnobView.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>

// A knob told again and again to glide where it is already gliding (a slider dragged slowly
// gives the wheel the same knob position at every move) still arrives when its glide ends; it
// does not start over and crawl behind the finger.
TEST(KnobView, RepeatingTheSameTargetDoesNotRestartTheGlide)
{
    QWidget parent;
    parent.resize(200, 200);
    QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    KnobView knob(picture, &parent);
    knob.move(0, 0);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const QPoint target(150, 120);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < KnobView::kAnimationMs + 150) {
        knob.moveOrigin(target, true);
        QTest::qWait(8);
    }
    EXPECT_EQ(knob.pos(), target);
    EXPECT_EQ(knob.targetOrigin(), target);

    // A new target still glides there, and a move without a glide lands at once.
    knob.moveOrigin({10, 10}, true);
    EXPECT_EQ(knob.pos(), target);
    EXPECT_TRUE(QTest::qWaitFor([&] { return knob.pos() == QPoint(10, 10); }, 2000));
    knob.moveOrigin({40, 50}, false);
    EXPECT_EQ(knob.pos(), QPoint(40, 50));
}
