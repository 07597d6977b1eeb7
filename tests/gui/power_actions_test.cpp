// The after-conversion power actions reach the session manager over D-Bus:
// a private bus with a stand-in logind records what it is asked. Before it
// is asked, a countdown with Cancel is shown (its seconds made short here).
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/gui/desktop_actions.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/power_countdown.h"
#include "profiles/language_texts.h"
#include "tests/gui/dbus_test_bus.h"
#include "tests/gui/window_test_support.h"

#include <QTableView>

namespace vexmora::test {
namespace {

using namespace std::chrono_literals;

TEST(PowerTexts, EachActionSaysWhatWillHappenAndWhatFailed) {
  const struct {
    TPowerAction Action;
    const char* Caption;
    const char* Countdown;
    const char* Failure;
  } cases[] = {
      {TPowerAction::PowerOff, "Shutdown", "The computer will shut down in 30 seconds.", "The shut-down failed: no"},
      {TPowerAction::Hibernate, "Hibernate", "The computer will hibernate in 30 seconds.", "Hibernating failed: no"},
      {TPowerAction::Suspend, "Standby", "The computer will stand by in 30 seconds.", "Standing by failed: no"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(PowerActionCaption(test.Action), test.Caption);
    EXPECT_EQ(PowerCountdownText(test.Action, 30), test.Countdown);
    EXPECT_EQ(PowerFailureText(test.Action, "no"), test.Failure);
  }
}

class PowerActionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Bus.Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(Bus.StartService(QStringLiteral(VEXMORA_LOGIN1_STAND_IN),
                                 {Requests, QStringLiteral("refuse-hibernate")}, QStringLiteral("org.freedesktop.login1")));
    Logind = std::make_unique<LogindPowerActions>(Bus.Connection());
    Setup.Power = Logind.get();
    OpenWindow();
    // Thirty seconds of 40 ms: long enough to be seen, short for a test.
    Window->Desktop().CountdownTick = 40ms;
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

  // Chooses the after-conversion item `index` in the Actions menu and starts
  // the run with Ctrl+Return; `onCountdown` gets the countdown when it shows.
  // Checks that nothing reached the bus while the run went on.
  void RunWith(int index, const std::function<void(PowerCountdown&)>& onCountdown = {}) {
    ChooseFromMenuBar({"menuActions", "menuAfterConversionDone"}, Window->Actions().afterDone[index]);
    ASSERT_TRUE(Window->Actions().afterDone[index]->isChecked());
    ActivateWindow();
    QTest::keyClick(Window->findChild<QTableView*>(QStringLiteral("lvFiles")), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Core->Converting());
    bool askedDuringRun = false;
    ASSERT_TRUE(WaitFor([&] {
      if (Core->Converting() && !Recorded().isEmpty()) askedDuringRun = true;
      if (auto* countdown = qobject_cast<PowerCountdown*>(QApplication::activeModalWidget());
          countdown != nullptr && Countdowns.empty()) {
        Countdowns << countdown->lblCountdown->text();
        if (onCountdown) onCountdown(*countdown);
      }
      return !Core->Busy();
    }));
    EXPECT_FALSE(askedDuringRun);
  }

  // Waits out what is left of the countdown and the bus's answer, plus a
  // margin for a second request that must not come.
  void WaitPastTheCountdown() {
    const auto countdown = Window->Desktop().CountdownTick * Window->Desktop().CountdownSeconds;
    WaitFor([] { return QApplication::activeModalWidget() == nullptr; });
    QTest::qWait(static_cast<int>(countdown.count()) + 700);
  }

  QStringList ErrorTexts() const {
    QStringList texts;
    for (const TShownMessage& message : Messages)
      if (message.Kind == TMessageKind::Error) texts << message.Text;
    return texts;
  }

  TestBus Bus;
  QString Requests = QString::fromStdString(Folder.File("requests.log"));
  std::unique_ptr<LogindPowerActions> Logind;
  QStringList Countdowns;
};

TEST_F(PowerActionsTest, ShutDownCountsDownThenAsksLogindOnce) {
  RunWith(acShutDown);
  WaitPastTheCountdown();
  ASSERT_EQ(Countdowns.size(), 1);
  EXPECT_TRUE(Countdowns[0].startsWith("The computer will shut down in ")) << Countdowns[0].toStdString();
  EXPECT_EQ(Recorded(), QStringList{"PowerOff interactive"});
}

TEST_F(PowerActionsTest, CancelInTheCountdownKeepsTheComputerOn) {
  for (const int action : {acStandBy, acHibernate}) {
    Countdowns.clear();
    RunWith(action, [](PowerCountdown& countdown) {
      EXPECT_TRUE(countdown.btnCancel->hasFocus() || countdown.btnCancel->isDefault());
      QTest::keyClick(&countdown, Qt::Key_Return);  // Cancel is the default button
    });
    WaitPastTheCountdown();
    ASSERT_EQ(Countdowns.size(), 1);
    EXPECT_TRUE(Recorded().isEmpty());
    EXPECT_TRUE(ErrorTexts().isEmpty()) << ErrorTexts().join(" | ").toStdString();
  }
}

TEST_F(PowerActionsTest, NoActionAsksNothing) {
  RunWith(acNoAction);
  WaitPastTheCountdown();
  EXPECT_TRUE(Countdowns.isEmpty());
  EXPECT_TRUE(Recorded().isEmpty());
}

TEST_F(PowerActionsTest, StandBySuspends) {
  RunWith(acStandBy);
  WaitPastTheCountdown();
  EXPECT_TRUE(Countdowns.value(0).startsWith("The computer will stand by in "));
  EXPECT_EQ(Recorded(), QStringList{"Suspend interactive"});
}

TEST_F(PowerActionsTest, ARefusalSaysTheActionFailedWithLogindsReason) {
  RunWith(acHibernate);
  ASSERT_TRUE(WaitFor([this] { return !ErrorTexts().isEmpty(); }, 10000));
  EXPECT_TRUE(Recorded().isEmpty());
  EXPECT_EQ(ErrorTexts(), QStringList{"Hibernating failed: Sleep verb \"hibernate\" not supported"});
}

}  // namespace
}  // namespace vexmora::test
