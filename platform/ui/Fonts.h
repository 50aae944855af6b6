#pragma once

// Makes "Tahoma" an exact font match by registering the regular face of fonts-wine with the application's
// font database (fontconfig does not know it); bold is drawn by emboldening it. Idempotent; needs the GUI
// application object.
void registerTahoma();
