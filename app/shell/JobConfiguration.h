// The batch-job record that start-up hands to the main window; start-up leaves it default.
#ifndef KESTRUM_JOBCONFIGURATION_H
#define KESTRUM_JOBCONFIGURATION_H

struct JobConfiguration {};

#endif
