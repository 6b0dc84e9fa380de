/*
 * Gives the interface's virtual destructor its one definition outside the header.
 */
#include "app/base/MainFrame.h"

MainFrame::~MainFrame() = default;
