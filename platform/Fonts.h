#pragma once

// Makes "Tahoma" an exact font match by registering the fonts-wine files with the application's font
// database (fontconfig does not know them). Idempotent; needs the GUI application object.
void registerTahoma();
