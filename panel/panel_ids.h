// The panel's resource numbers and size, for the core and the Windows resource scripts alike;
// plain preprocessor definitions, so that the resource compiler reads them too.
#pragma once

#define SONVIK_DIALOG_TEMPLATE_ID 102
#define SONVIK_ICON_ID 128
// The client area, in dialog units.
#define SONVIK_DIALOG_WIDTH 320
#define SONVIK_DIALOG_HEIGHT 458
