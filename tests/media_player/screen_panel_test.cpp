// The preview screen: black with its logo while idle, pictures from another thread, the logo
// again after a clear, and a real player drawing into it.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <thread>
#include <vector>

#include "media/player.h"
#include "player_test_support.h"
#include "preview/screen_panel.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

using velmora::media::VideoPicture;
using velmora::preview::ScreenPanel;

namespace {

// A solid picture of one colour, as the player hands it over: 0xffRRGGBB words.
std::vector<uint32_t> solid(int width, int height, QColor colour) {
    // QColor::rgb() packs the colour as 0xffRRGGBB, the layout the player hands over; the count is
    // taken in size_t so width times height is not multiplied in int.
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, QColor(colour).rgb());
}

// Allows a difference below 48 in each of red, green and blue, the same margin as near() in the
// support header, so scaling and colour conversion of a real clip still match; alpha is not
// compared.
bool close_to(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
           std::abs(a.blue() - b.blue()) < 48;
}

// Counts the pixels that are not black.
int lit_pixels(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel not equal to opaque black counts, including one that differs from black
            // only in alpha.
            if (image.pixelColor(x, y) != QColor(Qt::black)) {
                ++lit;
            }
        }
    }
    return lit;
}

}  // namespace

class ScreenPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void idleShowsTheLogoOnBlack() {
        ScreenPanel panel;
        panel.resize(200, 124);
        panel.show();
        // Pins the object name the panel gives itself.
        QCOMPARE(panel.objectName(), QString("Panel6"));
        const QImage shot = panel.grab().toImage();
        // Points two pixels in from the top-left and bottom-right corners of the 200 x 124 panel
        // must stay black, so the logo sits inside the frame.
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(197, 121), QColor(Qt::black));
        QVERIFY(lit_pixels(shot) > 200);  // the logo
        QVERIFY(!panel.showing_picture());
    }

    // present() and clear() are called from other threads; joining each thread first means the
    // call has returned before the GUI thread looks at the panel.
    void pictureFromAnotherThreadIsPaintedAndClearBringsBackTheLogo() {
        ScreenPanel panel;
        panel.resize(200, 124);
        panel.show();
        const QImage idle = panel.grab().toImage();
        const std::vector<uint32_t> green = solid(200, 124, QColor(0, 200, 0));
        std::thread player_thread([&] {
            panel.present(
                VideoPicture{reinterpret_cast<const uint8_t*>(green.data()), 200, 124, 200 * 4});
        });
        player_thread.join();
        // QTRY_VERIFY spins the event loop until the condition holds or its timeout passes, so
        // work the panel hands to the GUI thread gets to run.
        QTRY_VERIFY(panel.showing_picture());
        QCoreApplication::processEvents();
        const QImage shown = panel.grab().toImage();
        QVERIFY(close_to(shown.pixelColor(100, 62), QColor(0, 200, 0)));
        // The picture is exactly the panel's size, so even a pixel one in from the corner is
        // painted with no bar.
        QVERIFY(close_to(shown.pixelColor(1, 1), QColor(0, 200, 0)));

        std::thread stop_thread([&] { panel.clear(); });
        stop_thread.join();
        QCoreApplication::processEvents();
        QVERIFY(!panel.showing_picture());
        // After a clear, the grab must equal the idle one pixel for pixel, logo included.
        QCOMPARE(panel.grab().toImage(), idle);
    }

    void aPlayerDrawsItsVideoIntoThePanel() {
        velmora::testing::TempDir dir;
        const std::string clip = dir.file("colours.mp4");
        QVERIFY(velmora::media::testing::make_colour_clip(clip));
        ScreenPanel panel;
        panel.resize(200, 124);
        panel.show();
        velmora::media::testing::UiQueue ui;
        {
            velmora::media::Player player(ui.poster());
            // Makes the player scale its pictures to the panel's 200 x 124, which the size check
            // below relies on.
            player.OnFileOpen = [&](int64_t, int, int, int& width, int& height) {
                width = panel.width();
                height = panel.height();
            };
            QVERIFY(player.Open(clip, &panel, velmora::media::OpenStart::paused));
            QVERIFY(ui.pump_until([&] { return !player.IsOpening(); }, std::chrono::seconds(10)));
            QVERIFY(player.IsOpen());
            QVERIFY(player.WaitForFirstPicture(std::chrono::seconds(5)));
            QTRY_VERIFY(panel.showing_picture());
            QCOMPARE(panel.picture().size(), QSize(200, 124));
            QCoreApplication::processEvents();
            const QImage shot = panel.grab().toImage();
            QVERIFY(close_to(shot.pixelColor(100, 62), QColor(255, 0, 0)));
            // The 320 x 240 clip scaled to fit 124 rows is about 165 wide, leaving bars of about
            // 17 columns at each side, so column 5 falls in a bar.
            QCOMPARE(shot.pixelColor(5, 62), QColor(Qt::black));  // letterbox bar
            player.Stop(velmora::media::StopMode::wait_for_stop);
            QVERIFY(!panel.showing_picture());
        }
        // Runs whatever the player posted while stopping and being destroyed; the handlers run
        // after the player is gone.
        ui.pump();
    }
};

QTEST_MAIN(ScreenPanelTest)
#include "screen_panel_test.moc"
