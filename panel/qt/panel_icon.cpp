/*
 * Builds the panel window's icon from an XPM image compiled into the program.
 */
#include "panel/qt/panel_icon.h"

#include <QPixmap>

#include "resources/sonvik_icon.xpm"

namespace sonvik::qt {

QIcon MakePanelIcon() {
    return QIcon(QPixmap(sonvik_icon_xpm));
}

}  // namespace sonvik::qt
