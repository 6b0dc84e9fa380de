/*
 * Ties the class name "View" to a function template instance that constructs the view.
 */
#include "app/view/ViewClasses.h"

#include "app/view/View.h"
#include "core/base/ClassTable.h"

void InstallViewClasses()
{
    ClassTable::Install("View", CreateInstance<View>);
}
