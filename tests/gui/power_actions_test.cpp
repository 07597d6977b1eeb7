// The after-conversion power actions reach the session manager over D-Bus:
// a private bus with a stand-in logind records what it is asked.
#include <QFile>
#include <QTest>

#include "app/gui/main_actions.h"
#include "tests/gui/dbus_test_bus.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

class PowerActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Bus.Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(Bus.StartService(QStringLiteral(VEXMORA_LOGIN1_STAND_IN),
                                 {Requests, QStringLiteral("refuse-hibernate")}, QStringLiteral("org.freedesktop.login1")));
    Logind = std::make_unique<LogindPowerActions>(Bus.Connection());
    Setup.Power = Logind.get();
    OpenWindow();
    AddFiles({QString::fromStdString(MakeFlv("a.flv", 2.0)), QString::fromStdString(MakeFlv("b.flv", 2.0))});
    ASSERT_EQ(Captions().size(), 2);
  }
  void TearDown() override {
    Window.reset();
    Logind.reset();
  }

  QStringList Recorded() const {
    QFile file(Requests);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  // Runs the list with the after-conversion item `item` chosen in the menu;
  // checks that nothing reached the bus while the run went on.
  void RunWith(QAction* item) {
    item->trigger();
    Window->Actions().start->trigger();
    ASSERT_TRUE(Core->Converting());
    bool askedDuringRun = false;
    ASSERT_TRUE(WaitFor([&] {
      if (Core->Converting() && !Recorded().isEmpty()) askedDuringRun = true;
      return !Core->Busy();
    }));
    EXPECT_FALSE(askedDuringRun);
    // The answer travels over the bus; give it time to arrive, and any second one too.
    QTest::qWait(700);
  }

  TestBus Bus;
  QString Requests = QString::fromStdString(Folder.File("requests.log"));
  std::unique_ptr<LogindPowerActions> Logind;
};

TEST_F(PowerActionsTest, ShutDownAsksLogindOnceAfterTheRun) {
  RunWith(Window->Actions().afterDone[acShutDown]);
  EXPECT_EQ(Recorded(), QStringList{"PowerOff interactive"});
}

TEST_F(PowerActionsTest, NoActionAsksNothing) {
  RunWith(Window->Actions().afterDone[acNoAction]);
  EXPECT_TRUE(Recorded().isEmpty());
}

TEST_F(PowerActionsTest, StandBySuspends) {
  RunWith(Window->Actions().afterDone[acStandBy]);
  EXPECT_EQ(Recorded(), QStringList{"Suspend interactive"});
}

TEST_F(PowerActionsTest, ARefusalIsShownWithLogindsReason) {
  RunWith(Window->Actions().afterDone[acHibernate]);
  EXPECT_TRUE(Recorded().isEmpty());
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back().Kind, TMessageKind::Error);
  EXPECT_EQ(Messages.back().Text, "Sleep verb \"hibernate\" not supported");
}

}  // namespace
}  // namespace vexmora::test
