// One complete check of the PC: the probes under four progress steps, the verdict, the report,
// and the final update of the status record.
#pragma once

void runScan();
