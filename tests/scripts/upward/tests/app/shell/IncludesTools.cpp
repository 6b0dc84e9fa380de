// A test of the shell follows the shell, which never includes a tool.
#include "tools/select/SelectTool.h"
