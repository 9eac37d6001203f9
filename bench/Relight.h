#pragma once
// The bake of a generated level walking each ray once against walking it for each pass, its peak
// memory, and how long a relight takes after a light edit.

// Bakes the generated rooms level of `sectors` sectors (seed 1, default settings) and prints the
// four lines of `veltrane-bench --relight`. Each figure is the best of two runs.
void ReportRelight(int sectors);
