#pragma once
// A QApplication for one test fixture: made before the fixture's widgets and gone after them, so
// that every test starts without widgets, fonts or clipboard state left by another. QApplication
// keeps references to argc and argv, so they live beside it.

#include <QApplication>

struct TestApplication {
    int argc = 1;
    char name[8] = "test";
    char *argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};
