// What a paint shows: the background, the lamps and the prompt for the link's states, white
// texts on black, and a paint that neither piles up pictures nor feeds itself.
#include <QEvent>

#include "gui/qt/qt_window_fixture.h"
#include "presenter/layout.h"

namespace korvane::testing {
namespace {

// Sets the link states or control texts directly, makes the window paint, and reads the result
// from the pixels of Screen() or from the controls. The constants hold the two prompts, the lamp
// colours and the points where the lamps are sampled. The later tests count instead: pictures
// loaded over many paints, and paint events that arrive after one change. Colours are compared
// exactly for the lamps and the background, and with a tolerance for text.
const QString kConnect = QStringLiteral(
    "Connect USB cable to computer and charger.  When 'USB Connection' indicator is Yellow, "
    "press +/- on charger simultaneously to connect");
const QString kReady = QStringLiteral("Ready to update.  Please select update file");
const QColor kLit(220, 251, 10);
const QColor kUnlit(58, 58, 58);
// The lamps are 26 by 24 pixels, so half of that is added to each corner: the centres are (69,
// 255) and (69, 279).
const QPoint kUsbLampCentre(56 + 13, 243 + 12);
const QPoint kChargerLampCentre(56 + 13, 267 + 12);

// An event filter sees the events of the object it is installed on, so paints of the child
// controls are not counted.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the window; true would swallow the paint.
    return false;
  }
};

TEST_F(QtWindowTest, LampsAndPromptFollowTheStates) {
  struct Case {
    std::int32_t usb, charger;
    QColor usbLamp, chargerLamp;
    QString prompt;
  };
  // A lamp is lit at state 2, and charger state 1 leaves it dark. The prompt follows the charger
  // alone: 0/2 reads ready with the USB lamp unlit. The last row repeats the first to show that
  // the lamps go out again.
  const Case cases[] = {
      {0, 0, kUnlit, kUnlit, kConnect}, {2, 1, kLit, kUnlit, kConnect}, {2, 2, kLit, kLit, kReady},
      {2, 0, kLit, kUnlit, kConnect},   {0, 2, kUnlit, kLit, kReady},   {0, 0, kUnlit, kUnlit, kConnect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.usb << "/" << c.charger);
    Dlg().monitor.usbState = static_cast<UsbState>(c.usb);
    Dlg().monitor.chargerState = static_cast<ChargerState>(c.charger);
    const QImage shown = Screen();
    EXPECT_EQ(QColor(shown.pixel(kUsbLampCentre)), c.usbLamp);
    EXPECT_EQ(QColor(shown.pixel(kChargerLampCentre)), c.chargerLamp);
    EXPECT_EQ(Label(kMessageLine)->text(), c.prompt);
  }
}

TEST_F(QtWindowTest, TheFirstPaintReplacesTheTemplateText) {
  DesktopWindow fresh(device, clock, inventory);
  EXPECT_EQ(fresh.Widget().Controls().Label(kMessageLine)->text(), QStringLiteral("静态"));
  fresh.Start();
  // Stops the ticks, so that no later one can change the link state before the prompt is checked.
  fresh.Host().KillTimer(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.Widget()));
  // repaint() paints before it returns, unlike update(), so the text can be checked at once.
  fresh.Widget().repaint();
  EXPECT_EQ(fresh.Widget().Controls().Label(kMessageLine)->text(), kConnect);
}

TEST_F(QtWindowTest, InvalidatingTheIndicatorAreaRepaintsTheLamps) {
  Screen();
  Dlg().monitor.usbState = UsbState::Up;
  Dlg().monitor.chargerState = ChargerState::Ready;
  Host().InvalidateRect(Dlg().indicatorArea, false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Widget().Controls().Lamp(kChargerLamp) == LampPicture::Lit; }, 2000));
  EXPECT_EQ(Widget().Controls().Lamp(kUsbLamp), LampPicture::Lit);
}

TEST_F(QtWindowTest, BackgroundShowsWhereNoControlDraws) {
  const QImage shown = Screen();
  QImage background(QStringLiteral(":/korvane/bitmaps/background.bmp"));
  background = background.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(background.size(), QSize(600, 450));
  int compared = 0;
  // Every third pixel both ways gives 200 x 150 = 30000 samples before the controls are left out.
  for (int y = 0; y < 450; y += 3) {
    for (int x = 0; x < 600; x += 3) {
      bool underControl = false;
      for (const ControlPlacement& p : kControlPlacements) {
        if (QRect(p.x, p.y, p.width, p.height).contains(x, y)) underControl = true;
      }
      if (underControl) continue;
      ASSERT_EQ(shown.pixel(x, y), background.pixel(x, y)) << x << "," << y;
      ++compared;
    }
  }
  // Keeps the test from passing because nearly every sample was skipped.
  EXPECT_GT(compared, 20000);
}

TEST_F(QtWindowTest, TextsAreWhiteOnBlack) {
  // The progress text is visible in this mode only, and a hidden control would leave no white
  // pixels to count.
  Dlg().SetUiMode(UiMode::Busy);
  Host().SetControlText(kVersionText, u"V 1.05-C");
  Host().SetControlText(kProgressText, u"Transferring...42%");
  const QImage shown = Screen();
  for (int id : {kVersionText, kMessageLine, kProgressText}) {
    SCOPED_TRACE(id);
    const QRect area = Control(id)->geometry() & QRect(0, 0, 600, 450);
    int white = 0;
    int coloured = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c(shown.pixel(x, y));
        if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++white;
        // Inside the boxes: grey levels only, from black to white.
        if (y < 276 && (std::abs(c.red() - c.green()) > 8 || std::abs(c.green() - c.blue()) > 8)) ++coloured;
      }
    }
    EXPECT_GT(white, 10);
    EXPECT_EQ(coloured, 0);
  }
}

TEST_F(QtWindowTest, PicturesAreLoadedOnceHoweverOftenTheWindowPaints) {
  const int loaded = Widget().Pictures().LoadCount();
  for (int i = 0; i < 1000; ++i) {
    // The two remainders run through the four combinations of lit and unlit lamps and repeat after
    // six paints.
    Dlg().monitor.usbState = (i % 2 == 1) ? UsbState::Up : UsbState::Down;
    Dlg().monitor.chargerState = (i % 3 == 0) ? ChargerState::Ready : ChargerState::Unknown;
    // update() would merge requests into fewer paints; repaint() makes it a real thousand.
    Widget().repaint();
  }
  EXPECT_EQ(Widget().Pictures().LoadCount(), loaded);
}

TEST_F(QtWindowTest, APaintDoesNotCauseFurtherPaints) {
  PaintCounter counter;
  Widget().installEventFilter(&counter);
  // The state in which one paint writes the message line twice with different texts.
  Dlg().monitor.usbState = UsbState::Down;
  Dlg().monitor.chargerState = ChargerState::Ready;
  Widget().update();
  QTest::qWait(200);
  // By now the paints caused by the change should be over. If painting asked for another paint,
  // the count would keep growing during the next 300 ms.
  const int afterChange = counter.paints;
  QTest::qWait(300);
  EXPECT_EQ(counter.paints, afterChange);
  EXPECT_LE(afterChange, 3);
  Widget().removeEventFilter(&counter);
}

}  // namespace
}  // namespace korvane::testing
