#pragma once

// Targets that measure fonts need a QGuiApplication; one offscreen
// application serves the whole run.
#include <QGuiApplication>

#include <cstdlib>

inline void EnsureOffscreenApp()
{
    static QGuiApplication *app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// Fontconfig keeps a cache for the life of the process that LeakSanitizer
// would report at exit; it is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
