/*
 * Rebuilds the group and profile boxes from a TProfileLists. Items are added in list order, so the
 * lists' indices serve directly as box indices.
 */
#include "app/gui/editors/controls/profile_boxes.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "profiles/profile_lists.h"
#include "app/gui/editors/controls/qt_text.h"

namespace vexmora {

namespace {

// Calling an empty std::function would throw, so missing icons become a null icon.
QIcon IconOf(const TFormatIcons& icons, int imageIndex) { return icons ? icons(imageIndex) : QIcon(); }

}  // namespace

void ShowProfileLists(QComboBox& groups, QComboBox& profiles, const TProfileLists& lists,
                      const TFormatIcons& icons) {
  // Clearing and refilling move the current index; blocked signals keep listeners from reacting to
  // a half-filled box. ShowProfiles blocks its own box.
  const QSignalBlocker blocker(&groups);
  groups.clear();
  for (const TProfileGroupItem& group : lists.Groups())
    groups.addItem(IconOf(icons, group.ImageIndex), ToQString(group.Caption));
  groups.setCurrentIndex(lists.GroupIndex());
  ShowProfiles(profiles, lists, icons);
}

void ShowProfiles(QComboBox& profiles, const TProfileLists& lists, const TFormatIcons& icons) {
  const QSignalBlocker blocker(&profiles);
  profiles.clear();
  for (const TProfileItem& profile : lists.Profiles())
    profiles.addItem(IconOf(icons, profile.ImageIndex), ToQString(profile.Title));
  profiles.setCurrentIndex(lists.ProfileIndex());
}

}  // namespace vexmora
