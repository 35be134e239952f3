/*
 * Holds the one out-of-line body of the window interface, its destructor.
 */
#include "scene/ZarnWindow.h"

ZarnWindow::~ZarnWindow() = default;
