#pragma once

// The group and profile boxes every window shows over its own profile lists:
// filled from the lists, with the format icons the program provides.

#include <QIcon>
#include <functional>

class QComboBox;

namespace vexmora {

class TProfileLists;

// The icon of a format picture index.
using TFormatIcons = std::function<QIcon(int imageIndex)>;

// Fills both boxes and selects what the lists select, without change signals.
void ShowProfileLists(QComboBox& groups, QComboBox& profiles, const TProfileLists& lists,
                      const TFormatIcons& icons);
// Refills the profile box only.
void ShowProfiles(QComboBox& profiles, const TProfileLists& lists, const TFormatIcons& icons);

}  // namespace vexmora
