#pragma once

// The program's pictures, drawn from the SVG files of its resource at the
// size the windows use them, sharp at any screen density.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace vexmora::artwork {

// Resource names (without folder and extension) and their design sizes.
inline constexpr const char* AppIcon = "app_icon";         // ICOimage
inline constexpr const char* Splash = "splash";            // QDimage
inline constexpr const char* Banner = "banner";            // HFimage
inline constexpr const char* AddButton = "add";            // ADDimage
inline constexpr const char* EditButton = "edit";          // EDITimage
inline constexpr const char* OptionsButton = "options";    // OPTimage
inline constexpr const char* StartNormal = "start_normal";    // Start1image
inline constexpr const char* StartHover = "start_hover";      // Start2image
inline constexpr const char* StartPressed = "start_pressed";  // Start3image
inline constexpr const char* LogoStandard = "logo_standard";  // FGimage
inline constexpr const char* LogoWizard = "logo_wizard";      // FG1image
inline constexpr const char* RunStandard = "run_standard";    // RMSimage
inline constexpr const char* RunWizard = "run_wizard";        // RMWimage

inline constexpr QSize ButtonPictureSize{59, 56};
inline constexpr QSize StartPictureSize{85, 82};
inline constexpr int FormatIconCount = 22;

// The picture at `size` logical pixels (its own size when empty), rendered
// for the screen's device pixel ratio. A null pixmap for an unknown name.
QPixmap Picture(const QString& name, QSize size = {});
// The banner at `size`: its backdrop stretched to the width, its brand (the
// logo and name) at its own size against the right edge.
QPixmap WideBanner(QSize size);
// The picture's own size.
QSize PictureSize(const QString& name);
// An icon that renders the SVG afresh for every size asked.
QIcon Icon(const QString& name);
// The icon of the format picture list (profile boxes); index outside the
// list gives the user-defined icon.
QIcon FormatIcon(int index);

}  // namespace vexmora::artwork
