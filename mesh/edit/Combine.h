#pragma once

class InnerShape;

// For a shape instance listed for combining: a temporary mesh taken from the
// InnerShape pool holding a copy of the master's mesh placed where the
// instance shows it; null for any other shape. The shapes layer installs it;
// while it is null an instance contributes nothing.
extern InnerShape* (*combineInstanceCopy)(InnerShape* instance);
