/*
 * Holds the out-of-line destructor through which sources are deleted as FileSource.
 */
#include "core/io/FileSource.h"

FileSource::~FileSource() = default;
