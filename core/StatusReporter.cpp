/*
 * Holds the shared reporter pointer, initially null, and the empty reporter bodies.
 */
#include "core/StatusReporter.h"

StatusReporter* statusReporter = nullptr;

StatusReporter::~StatusReporter() {}

void NullStatusReporter::report(const String&, int) {}
