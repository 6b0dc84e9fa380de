// The tests of the program as its entry puts it together stand where the entry stands: the shell and the tools.
#include "app/shell/AppWin.h"
#include "tests/support/TestClass.h"
#include "tools/select/SelectTool.h"
