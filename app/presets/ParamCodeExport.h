// Source text that reproduces a parameter stack through the correction library's C interface:
// one assignment per library parameter field, in a C/C++ form and a C#/.NET form.
#ifndef KESTRUM_PARAMCODEEXPORT_H
#define KESTRUM_PARAMCODEEXPORT_H

#include <QString>

class QLMVParams;

// The stack must hold four layers and four masks; it is not changed. `csharp` chooses the
// C#/.NET form, otherwise the C/C++ form is written.
QString getAPIStringV10(QLMVParams* stack, bool csharp);

#endif
