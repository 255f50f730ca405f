#include "shell/MainWindow.h"

platform::WindowHandle MainWindow;
platform::WindowHandle OpenDialogWindows[DialogTemplateCount];
