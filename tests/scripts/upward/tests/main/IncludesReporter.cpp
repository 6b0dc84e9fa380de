// The tests of the program are held to its rank: the small programs beside it are not part of it.
#include "reporter/ProblemReportDialog.h"
