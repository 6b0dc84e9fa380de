/*
 * Defines the destructor out of line, with no work of its own.
 */
#include "core/FileSource.h"

FileSource::~FileSource() = default;
