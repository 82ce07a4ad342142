// Processor features the platform chooses its correction library by.
#ifndef KESTRUM_CPUFEATURES_H
#define KESTRUM_CPUFEATURES_H

// True when the processor (and the system) supports AVX.
bool cpuHasAVX();

#endif
