// The window tests run inside one application object, without a display
// unless one is asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/gui/vexmora_application.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vexmora::VexmoraApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
