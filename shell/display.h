#pragma once

#include <QString>

#include <functional>
#include <memory>

class QApplication;

// Creates the QApplication. Without a usable display Qt would abort with a
// core dump and advice to reinstall; Kestrith says in one line what is wrong
// and ends with status 1 instead.
std::unique_ptr<QApplication> openDisplay(int &argc, char **argv);
